#include "screenlib/window_stack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/text_console.h"
#include "screenlib/data_path.h"

WindowStack g_window_stack{};

namespace {
const char kPlaceholder[] = "*";

// The length field can announce at most 65535 bytes, so no byte past that is
// ever read: the two buffers stop there even for a longer file.
constexpr size_t MAX_WINDOW_FILE = 0xFFFF;

bool rect_on_screen(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= SCREEN_COLS && top >= 1 && top <= bottom && bottom <= SCREEN_ROWS;
}

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) close(fd);
    }
};

// Files that disagree with themselves or with the screen (shorter than the
// header, a length field below 6, a rectangle off the screen or turned
// inside out, a rectangle whose cells need more bytes than the file has) are
// neither drawn nor pushed: their buffers are released and the result is
// WINDOW_NO_FILE, the file cannot be used as a window. An empty file keeps
// its own result, WINDOW_NO_MEMORY.
int16_t open_top(const char* name) {
    if (g_window_stack.depth >= MAX_WINDOWS) return WINDOW_STACK_FULL;
    if (name == nullptr || std::strlen(name) > static_cast<size_t>(WINDOW_NAME_MAX)) return WINDOW_NO_FILE;
    FileCloser file{open_data_file(name)};
    if (file.fd < 0) return WINDOW_NO_FILE;

    struct stat st;
    if (fstat(file.fd, &st) != 0) return WINDOW_NO_FILE;
    const size_t length = std::min(static_cast<size_t>(st.st_size), MAX_WINDOW_FILE);
    if (length == 0) return WINDOW_NO_MEMORY;
    ScreenBuffer cells = alloc_screen_buffer(length);
    if (!cells) return WINDOW_NO_MEMORY;
    ScreenBuffer background = alloc_screen_buffer(length);
    if (!background) return WINDOW_NO_MEMORY;

    uint8_t header[WINDOW_HEADER] = {};
    if (length < static_cast<size_t>(WINDOW_HEADER) ||
        read_up_to(file.fd, header, sizeof header) < sizeof header)
        return WINDOW_NO_FILE;
    const int left = header[0], top = header[1], right = header[2], bottom = header[3];
    const size_t announced = static_cast<size_t>(header[4]) | static_cast<size_t>(header[5]) << 8;
    if (announced < static_cast<size_t>(WINDOW_HEADER)) return WINDOW_NO_FILE;
    if (!rect_on_screen(left, top, right, bottom)) return WINDOW_NO_FILE;
    const size_t cell_bytes = static_cast<size_t>(right - left + 1) * static_cast<size_t>(bottom - top + 1) * 2;
    if (cell_bytes > length) return WINDOW_NO_FILE;

    // Fewer cell bytes than the rectangle has (a short length field, or a file
    // that ends early) leave the rest zero: character 0 on attribute 0.
    read_up_to(file.fd, cells.get(), std::min(announced - WINDOW_HEADER, length));
    close(file.fd);
    file.fd = -1;

    WindowEntry& e = g_window_stack.entries[g_window_stack.depth];
    if (!save_rect(left, top, right, bottom, background.get())) return WINDOW_NO_FILE;
    restore_rect(left, top, right, bottom, cells.get());
    e.left = static_cast<uint8_t>(left);
    e.top = static_cast<uint8_t>(top);
    e.right = static_cast<uint8_t>(right);
    e.bottom = static_cast<uint8_t>(bottom);
    e.background = std::move(background);
    e.cells = std::move(cells);
    ++g_window_stack.depth;
    return WINDOW_OK;
}

int16_t close_top() {
    if (g_window_stack.depth == 0) return WINDOW_OK;
    WindowEntry& e = g_window_stack.entries[g_window_stack.depth - 1];
    restore_rect(e.left, e.top, e.right, e.bottom, e.background.get());
    e.background.reset();
    e.cells.reset();
    --g_window_stack.depth;
    return WINDOW_OK;
}
}  // namespace

int16_t window_stack(const char* name, uint8_t operation) {
    switch (operation) {
        case WINDOW_OPEN: return open_top(name);
        case WINDOW_CLOSE: return close_top();
        case WINDOW_CLOSE_ALL: {
            const int n = g_window_stack.depth;
            for (int i = 0; i < n; ++i) close_top();
            return WINDOW_OK;
        }
        default: return WINDOW_OK;
    }
}

int16_t open_window(const char* name) {
    if (name == nullptr || std::strlen(name) > static_cast<size_t>(WINDOW_NAME_MAX)) return WINDOW_NO_FILE;
    char field[WINDOW_NAME_MAX + 1] = {};
    std::memcpy(field, name, std::strlen(name));
    return window_stack(field, WINDOW_OPEN);
}

int16_t close_window() { return window_stack(kPlaceholder, WINDOW_CLOSE); }
int16_t close_all_windows() { return window_stack(kPlaceholder, WINDOW_CLOSE_ALL); }

void draw_open_windows() {
    for (int i = 0; i < g_window_stack.depth; ++i) {
        const WindowEntry& e = g_window_stack.entries[i];
        restore_rect(e.left, e.top, e.right, e.bottom, e.cells.get());
    }
}

void reset_window_stack() {
    for (WindowEntry& e : g_window_stack.entries) e = WindowEntry{};
    g_window_stack.depth = 0;
}
