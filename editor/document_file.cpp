#include "editor/document_file.h"

#include <sys/stat.h>

#include <cstring>
#include <map>

#include "editor/edit_state.h"
#include "editor/line_store.h"

namespace {
std::shared_ptr<DocumentFile> g_file = std::make_shared<DocumentFile>();
// The record of every path loaded or saved that something still refers to.
std::map<std::string, std::weak_ptr<DocumentFile>> g_known;
unsigned g_generation = 0;

// Positions 0..24 of lines 1..L of the store, L its last line with text.
std::vector<unsigned char> store_text() {
    const int last = last_text_line();
    std::vector<unsigned char> text(static_cast<size_t>(last) * LINE_TEXT);
    for (int n = 1; n <= last; ++n)
        std::memcpy(text.data() + static_cast<size_t>(n - 1) * LINE_TEXT, g_lines.slot[n], LINE_TEXT);
    return text;
}

FileIdentity identity_of(const struct stat& st) { return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

bool same_file(const FileIdentity& id, const struct stat& st) {
    return id.known && st.st_dev == id.dev && st.st_ino == id.ino;
}

// The record of `path`: the one already known, else a new one.
std::shared_ptr<DocumentFile> record_of(const std::string& path) {
    for (auto it = g_known.begin(); it != g_known.end();)
        it = it->second.expired() ? g_known.erase(it) : std::next(it);
    if (auto it = g_known.find(path); it != g_known.end()) return it->second.lock();
    auto file = std::make_shared<DocumentFile>();
    file->path = path;
    g_known[path] = file;
    return file;
}
}  // namespace

DocumentFileRef current_document_file() { return g_file; }

void restore_document_file(DocumentFileRef file) {
    if (file == nullptr || file == g_file) return;
    g_file = std::move(file);
    ++g_generation;
}

size_t document_file_bytes(const DocumentFile& file) {
    return sizeof(DocumentFile) + file.name.capacity() + file.path.capacity() + file.text.capacity();
}

void bind_document_file(const std::string& name, const std::string& path, const struct stat* st, bool text_known) {
    g_file = record_of(path);
    g_file->name = name;
    g_file->identity = st != nullptr ? identity_of(*st) : FileIdentity{};
    g_file->text_known = text_known;
    g_file->text = text_known ? store_text() : std::vector<unsigned char>{};
    g_edit.document_changed = !text_known;
    ++g_generation;
}

void bind_no_document_file() {
    std::vector<unsigned char> text = store_text();
    g_edit.document_changed = false;
    if (g_file->name.empty() && g_file->path.empty() && g_file->text_known && g_file->text == text) return;
    g_file = std::make_shared<DocumentFile>();
    g_file->text = std::move(text);
    ++g_generation;
}

void note_document_file_identity(const struct stat& st) {
    g_file->identity = identity_of(st);
    ++g_generation;
}

const char* document_file_name() { return g_file->name.c_str(); }

bool is_document_file(const std::string& path, const struct stat& st) {
    return g_file->identity.known && (path == g_file->path || same_file(g_file->identity, st));
}

bool document_file_changed_on_disk(const std::string& path, const struct stat& st) {
    const FileIdentity& id = g_file->identity;
    if (!is_document_file(path, st)) return false;
    return !same_file(id, st) || st.st_size != id.size || st.st_mtim.tv_sec != id.mtime.tv_sec ||
           st.st_mtim.tv_nsec != id.mtime.tv_nsec;
}

bool document_text_as_saved() {
    if (!g_file->text_known) return false;
    const std::vector<unsigned char>& text = g_file->text;
    const size_t lines = text.size() / LINE_TEXT;
    for (size_t n = 1; n < MAX_LINES; ++n) {
        const unsigned char* slot = g_lines.slot[n];
        if (n <= lines) {
            if (std::memcmp(slot, text.data() + (n - 1) * LINE_TEXT, LINE_TEXT) != 0) return false;
        } else if (!line_blank(static_cast<int>(n))) {
            return false;
        }
    }
    return true;
}

void note_document_text_saved() {
    g_file->text_known = true;
    g_file->text = store_text();
    g_edit.document_changed = false;
    ++g_generation;
}

unsigned document_file_generation() { return g_generation; }

void reset_document_file() {
    g_known.clear();
    g_file = std::make_shared<DocumentFile>();
    g_file->text = store_text();
    ++g_generation;
}
