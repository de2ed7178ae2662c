/*
 * Ties file paths to the pages open in the editor, so that work on a service sees those pages as
 * they are being edited. Paths are matched by their text, as folder and file name, after one
 * shared split. A caller can take the lines of an open page, or go to a page, which is loaded into
 * a new one when no open page matches.
 */
#include "editor/service_here.h"

#include <unistd.h>

#include "console/cp437.h"
#include "console/file_write.h"
#include "console/text_console.h"
#include "editor/document_file.h"
#include "editor/history.h"
#include "editor/message_row.h"
#include "editor/open_pages.h"
#include "editor/service/service_model.h"
#include "editor/source_file.h"

namespace {
// "dir/x.src" as its folder and file name ("." for none).
void split_path(const std::string& path, std::string& dir, std::string& file) {
    const size_t slash = path.rfind('/');
    // A file in the root keeps the slash as its folder: "/x.src" gives "/" and "x.src".
    dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    file = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The open page whose file is `path` (folder and name compared), -1 for none.
int open_page_of(const std::string& path) {
    std::string dir, file;
    split_path(path, dir, file);
    for (int i = 0; i < g_pages.count; ++i) {
        const DocumentFileRef f = i == g_pages.current ? current_document_file() : g_pages.page[i].file;
        if (f == nullptr || f->path.empty()) continue;
        std::string dir_i, file_i;
        split_path(f->path, dir_i, file_i);
        if (dir_i == dir && file_i == file) return i;
    }
    return -1;
}
}  // namespace

bool current_service_page(std::string& dir, std::string& name) {
    std::string file;
    split_path(current_document_file()->path, dir, file);
    // The size test refuses a bare ".src", which would leave an empty page name.
    if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".src") != 0) return false;
    name = file.substr(0, file.size() - 4);
    return service_page_name_ok(name);
}

bool open_page_lines(const std::string& path, LineStore& doc, int& last) {
    const int i = open_page_of(path);
    if (i < 0) return false;
    doc = page_lines(i);
    last = page_edit(i).last_line;
    return true;
}

bool go_to_page_file(const std::string& given) {
    // A page of the current folder is named as F9 would name it.
    const std::string path = given.compare(0, 2, "./") == 0 ? given.substr(2) : given;
    const int i = open_page_of(path);
    if (i >= 0) {
        switch_to_page(i);
        return true;
    }
    // Opened here as a test: an unreadable file or a full page table ends the command before a
    // blank page is made.
    const int fd = open_regular_file(path.c_str());
    if (fd < 0 || g_pages.count >= MAX_OPEN_PAGES) {
        if (fd >= 0) ::close(fd);
        beep();
        show_failure_message(fd < 0 ? " Erreur en lecture" : " 16 pages ouvertes au plus");
        return false;
    }
    ::close(fd);
    // The blank page comes first because the load replaces the current document; the load does not
    // redraw, so the page is shown last.
    open_blank_page();
    load_named_source(path.c_str(), cp437_from_utf8(path).c_str());
    reset_history();
    show_page_on_terminal();
    return true;
}
