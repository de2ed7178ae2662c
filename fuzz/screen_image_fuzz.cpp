// The screen-image loader on a file of arbitrary bytes: any file loads, the
// image shown is the file's first 4000 bytes with zeros after a short file,
// the cache counts it, and freeing it empties the cache again.
#include <cstdint>
#include <cstring>

#include "console/text_console.h"
#include "fuzz/fuzz_check.h"
#include "screenlib/screen_cache.h"
#include "screenlib/screen_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_input(data, size);
    fuzz_reset_editor();
    reset_screen_library();
    const char* name = fuzz_input_path().c_str();

    FUZZ_CHECK(load_screen(name) == 1);
    FUZZ_CHECK(count_screens() == 1);
    FUZZ_CHECK(show_screen(name) == 1);
    for (size_t i = 0; i < static_cast<size_t>(SCREEN_BYTES); ++i)
        FUZZ_CHECK(g_console.cells[i] == (i < size ? data[i] : 0));
    // Shown again after the screen changed: the image is held, not re-read.
    std::memset(g_console.cells, 0x55, SCREEN_BYTES);
    FUZZ_CHECK(load_show_screen(name) == 1);
    FUZZ_CHECK(count_screens() == 2);
    for (size_t i = 0; i < static_cast<size_t>(SCREEN_BYTES); ++i)
        FUZZ_CHECK(g_console.cells[i] == (i < size ? data[i] : 0));
    FUZZ_CHECK(free_screen(name) == 1 && free_screen(name) == 1 && free_screen(name) == 0);
    FUZZ_CHECK(count_screens() == 0);
    return 0;
}
