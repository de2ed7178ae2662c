#include "console/screen_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/terminal_mode.h"
#include "console/text_console.h"

namespace {
std::string g_path;               // empty: no dump asked for
uint8_t g_written[SCREEN_BYTES];  // what the file holds
bool g_written_known = false;

// The cell buffer into the dump file, replaced atomically: a temporary file
// in the same directory, then rename.
bool write_dump(std::string& error) {
    const std::string tmp = g_path + ".tmp." + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write the screen dump '" + g_path + "': " + std::strerror(errno);
        return false;
    }
    const bool written = write_all(fd, reinterpret_cast<const char*>(g_console.cells), SCREEN_BYTES);
    const int write_errno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(tmp.c_str(), g_path.c_str()) != 0) {
        error = "cannot write the screen dump '" + g_path + "': " + std::strerror(written ? errno : write_errno);
        unlink(tmp.c_str());
        return false;
    }
    std::memcpy(g_written, g_console.cells, SCREEN_BYTES);
    g_written_known = true;
    return true;
}
}  // namespace

bool screen_dump_start(std::string& error) {
    const char* path = std::getenv("VTXED_SCREEN_DUMP");
    g_path = path != nullptr ? path : "";
    g_written_known = false;
    return g_path.empty() || write_dump(error);
}

void screen_dump_update() {
    if (g_path.empty()) return;
    if (g_written_known && std::memcmp(g_written, g_console.cells, SCREEN_BYTES) == 0) return;
    std::string ignored;
    write_dump(ignored);
}
