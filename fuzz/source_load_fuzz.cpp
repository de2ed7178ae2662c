// F9 on a source file of arbitrary bytes: the file fills lines 1, 2 ... with
// its 25-byte records, an incomplete last record the first positions of its
// line, last_line ends at records + 2 (at most 999), nothing past slot 999 is
// touched, and positions 25..29 and slot 0 keep what they held.
#include <cstdint>
#include <cstring>
#include <string>

#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "editor/window.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_input(data, size);

    fuzz_reset_editor();
    blank_document();
    // Slot 0 and positions 25..29 hold something of their own beforehand.
    std::memset(line_slot(0), 'Z', LINE_WIDTH);
    for (int n = 1; n <= LAST_SLOT; ++n) std::memset(line_slot(n) + LINE_TEXT, 'T', LINE_WIDTH - LINE_TEXT);
    headless_push_keys(fuzz_input_path());
    headless_push_keys("\r");
    load_source_file();
    redraw_window();
    FUZZ_CHECK(headless_pending_keys() == 0);

    const size_t records = size / LINE_TEXT;
    const size_t kept = std::min<size_t>(size, static_cast<size_t>(LAST_SLOT) * LINE_TEXT);
    const int want_last = static_cast<int>(std::min<size_t>(records + 2, LAST_SLOT));
    FUZZ_CHECK(g_edit.last_line == want_last);
    // One beep says the file held more than lines 1..999 take.
    FUZZ_CHECK(headless_beeps() == (size > kept ? 1 : 0));
    for (int n = 1; n <= LAST_SLOT; ++n) {
        const unsigned char* s = line_slot(n);
        for (int i = 0; i < LINE_TEXT; ++i) {
            const size_t at = static_cast<size_t>(n - 1) * LINE_TEXT + static_cast<size_t>(i);
            FUZZ_CHECK(s[i] == (at < kept ? data[at] : ' '));
        }
        // Loading fills all 30 positions with spaces before reading.
        for (int i = LINE_TEXT; i < LINE_WIDTH; ++i) FUZZ_CHECK(s[i] == ' ');
    }
    for (int i = 0; i < LINE_WIDTH; ++i) FUZZ_CHECK(line_slot(0)[i] == 'Z');
    FUZZ_CHECK(g_edit.current_line == 1 && g_edit.top_line == 1 && g_edit.cursor_row == WINDOW_TOP);
    // The window shows lines 1..15 as loaded.
    for (int r = 0; r < WINDOW_ROWS; ++r)
        for (int i = 0; i < LINE_TEXT; ++i) FUZZ_CHECK(char_at(WINDOW_TOP + r, WINDOW_LEFT + i) == line_char(1 + r, i));
    return 0;
}
