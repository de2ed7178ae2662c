// The window-file opener on a file of arbitrary bytes. A well-formed header
// (rectangle on the screen, length field of 6 or more, cells within the file)
// opens the window: the rectangle shows the cells the length field announces
// and the file holds, zero after them, and nothing outside it changes. Any
// other file leaves the screen and the stack as they were. Closing puts the
// screen back exactly, also after the same window opened twice.
#include <cstdint>
#include <cstring>

#include "console/text_console.h"
#include "fuzz/fuzz_check.h"
#include "screenlib/screen_library.h"
#include "screenlib/window_stack.h"

namespace {
uint8_t g_before[SCREEN_BYTES];

bool screen_as_before() { return std::memcmp(g_console.cells, g_before, SCREEN_BYTES) == 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_input(data, size);
    fuzz_reset_editor();
    reset_screen_library();
    for (int i = 0; i < SCREEN_BYTES; ++i) g_console.cells[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memcpy(g_before, g_console.cells, SCREEN_BYTES);
    const char* name = fuzz_input_path().c_str();

    const int16_t result = open_window(name);
    if (size == 0) FUZZ_CHECK(result == WINDOW_NO_MEMORY);
    const int left = size > 0 ? data[0] : 0, top = size > 1 ? data[1] : 0;
    const int right = size > 2 ? data[2] : 0, bottom = size > 3 ? data[3] : 0;
    const size_t announced = size >= 6 ? static_cast<size_t>(data[4] | data[5] << 8) : 0;
    const bool on_screen = left >= 1 && left <= right && right <= SCREEN_COLS && top >= 1 && top <= bottom &&
                           bottom <= SCREEN_ROWS;
    const size_t cell_bytes = on_screen ? static_cast<size_t>((right - left + 1) * (bottom - top + 1) * 2) : 0;
    const bool well_formed = size >= 6 && announced >= 6 && on_screen && 6 + cell_bytes <= size;
    if (well_formed) FUZZ_CHECK(result == WINDOW_OK);

    if (result != WINDOW_OK) {
        FUZZ_CHECK(g_window_stack.depth == 0);
        FUZZ_CHECK(screen_as_before());
        return 0;
    }
    FUZZ_CHECK(on_screen && announced >= 6 && g_window_stack.depth == 1);
    size_t i = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            const bool inside = r + 1 >= top && r + 1 <= bottom && c + 1 >= left && c + 1 <= right;
            for (int b = 0; b < 2; ++b) {
                const size_t at = static_cast<size_t>((r * SCREEN_COLS + c) * 2 + b);
                if (!inside) {
                    FUZZ_CHECK(g_console.cells[at] == g_before[at]);
                    continue;
                }
                const uint8_t want = (i < announced - 6 && 6 + i < size) ? data[6 + i] : 0;
                FUZZ_CHECK(g_console.cells[at] == want);
                ++i;
            }
        }
    FUZZ_CHECK(i == cell_bytes);
    FUZZ_CHECK(open_window(name) == WINDOW_OK && g_window_stack.depth == 2);
    FUZZ_CHECK(close_window() == WINDOW_OK && g_window_stack.depth == 1);
    FUZZ_CHECK(close_all_windows() == WINDOW_OK && g_window_stack.depth == 0);
    FUZZ_CHECK(screen_as_before());
    return 0;
}
