#include "editor/name_completion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "console/cp437.h"
#include "console/text_console.h"

namespace {
bool ends_with_src(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".src") == 0;
}

size_t common_length(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}
}  // namespace

NameCompletion complete_name(std::string_view typed, const std::vector<std::string>& names) {
    std::vector<const std::string*> all;
    std::vector<const std::string*> src;
    const bool hidden_too = !typed.empty() && typed[0] == '.';
    for (const std::string& name : names) {
        if (name.size() < typed.size() || name.compare(0, typed.size(), typed) != 0) continue;
        if (!hidden_too && !name.empty() && name[0] == '.') continue;
        // A name without a full stop cannot be given at the prompt: it would
        // get ".src" added. Completing to it would name another file.
        if (name.find('.') == std::string::npos) continue;
        all.push_back(&name);
        if (ends_with_src(name)) src.push_back(&name);
    }
    const std::vector<const std::string*>& candidates = src.empty() ? all : src;
    NameCompletion out{std::string(typed), static_cast<int>(candidates.size())};
    if (candidates.empty()) return out;
    std::string common = *candidates[0];
    for (const std::string* c : candidates) common.resize(common_length(common, *c));
    // The common beginning always holds the typed text, which every candidate starts with.
    out.text = common;
    return out;
}

std::vector<std::string> current_directory_files() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (dir == nullptr) return names;
    while (const dirent* e = readdir(dir)) {
        struct stat st{};
        if (stat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string pc = cp437_from_utf8(e->d_name);
        if (cp437_to_utf8(pc) != e->d_name) continue;  // a name the screen cannot show as it is
        names.push_back(std::move(pc));
    }
    closedir(dir);
    return names;
}

void complete_name_at_prompt(char* buffer, size_t& len, size_t capacity) {
    const NameCompletion c = complete_name(std::string_view(buffer, len), current_directory_files());
    if (c.text.size() + 1 > capacity) {
        beep();
        return;
    }
    std::memcpy(buffer, c.text.data(), c.text.size());
    len = c.text.size();
    buffer[len] = '\0';
    if (c.matches != 1) beep();
}
