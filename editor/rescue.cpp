#include "editor/rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "editor/edit_state.h"
#include "editor/file_layer.h"
#include "editor/line_store.h"

std::string write_rescue_file() {
    // The highest non-blank line, wherever last_line stands.
    const int last = last_text_line();
    if (last == 0) return {};

    // A taken name (a file left by an earlier process of the same id) is
    // never written over: the next suffix is tried instead.
    constexpr int kMaxTries = 100;
    const long pid = static_cast<long>(::getpid());
    char name[64];
    int fd = -1;
    for (int k = 1; k <= kMaxTries && fd < 0; ++k) {
        if (k == 1) {
            std::snprintf(name, sizeof name, "vtxed-rescue-%ld.src", pid);
        } else {
            std::snprintf(name, sizeof name, "vtxed-rescue-%ld-%d.src", pid, k);
        }
        fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return {};
    }
    if (fd < 0) return {};
    bool ok = true;
    for (int n = 1; n <= last && ok; ++n) ok = write_all(fd, line_slot(n), LINE_TEXT);
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(name);
        return {};
    }
    return name;
}

std::string rescue_on_quit() { return document_changed() ? write_rescue_file() : std::string(); }
