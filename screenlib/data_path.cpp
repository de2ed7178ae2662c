/*
 * Opens a file by name, trying the name itself before the directories of one shared list. The list
 * is built on first use and replaced in place by the two setters. A reading loop then collects the
 * bytes from the descriptor.
 */
#include "screenlib/data_path.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "console/file_write.h"

namespace {
std::vector<std::string> default_dirs() {
    std::vector<std::string> dirs;
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        if (char* slash = std::strrchr(exe, '/')) {
            *slash = '\0';
            // For "/vtxed" the cut leaves an empty string, which stands for the root.
            const std::string dir = exe[0] != '\0' ? exe : "/";
            dirs.push_back(dir);
            // An installed tree moved as a whole: bin/vtxed beside share/vtxed.
            dirs.push_back(dir + "/../share/vtxed");
        }
    }
#ifdef VTXED_DATA_DIR
    if (std::find(dirs.begin(), dirs.end(), VTXED_DATA_DIR) == dirs.end()) dirs.emplace_back(VTXED_DATA_DIR);
#endif
    return dirs;
}

std::vector<std::string>& dirs_ref() {
    static std::vector<std::string> dirs = default_dirs();
    return dirs;
}
}  // namespace

int open_data_file(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    int fd = open_regular_file(name);
    if (fd >= 0 || std::strchr(name, '/') != nullptr) return fd;
    for (const std::string& dir : dirs_ref()) {
        char path[PATH_MAX];
        const int len = std::snprintf(path, sizeof path, "%s/%s", dir.c_str(), name);
        // A path cut short could name another file, so that directory is skipped.
        if (len < 0 || static_cast<size_t>(len) >= sizeof path) continue;
        fd = open_regular_file(path);
        if (fd >= 0) return fd;
    }
    return -1;
}

size_t read_up_to(int fd, uint8_t* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        // A signal that arrives before any byte is no failure; the read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

const std::vector<std::string>& data_dirs() { return dirs_ref(); }

void set_data_dirs(std::vector<std::string> dirs) { dirs_ref() = std::move(dirs); }

void reset_data_dirs() { dirs_ref() = default_dirs(); }
