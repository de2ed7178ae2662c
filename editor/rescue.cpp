#include "editor/rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "editor/file_layer.h"
#include "editor/line_store.h"

namespace {
bool line_blank(int n) {
    for (int i = 0; i < LINE_TEXT; ++i)
        if (line_char(n, i) != ' ') return false;
    return true;
}
}  // namespace

std::string write_rescue_file() {
    // The highest non-blank line, wherever last_line stands: text typed on the
    // line under the cursor without Enter is kept too.
    int last = 0;
    for (int n = LAST_SLOT; n >= 1; --n)
        if (!line_blank(n)) {
            last = n;
            break;
        }
    if (last == 0) return {};

    const std::string name = "vtxed-rescue-" + std::to_string(::getpid()) + ".src";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return {};
    bool ok = true;
    for (int n = 1; n <= last && ok; ++n) ok = write_all(fd, line_slot(n), LINE_TEXT);
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}
