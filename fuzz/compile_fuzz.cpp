// compile_line over an arbitrary line store. The input's first byte places
// the repeat state's start line (as an earlier start marker would have); the
// rest is the text of slots 0, 1, 2 ... 25 bytes each (slot 0 too, which the
// block commands can fill). Every line compiled returns with current_line at
// its own line, and End's page pass runs to its end, puts the cursor back and
// shows the seconds of what it sent.
#include <cstdint>
#include <cstring>

#include "compiler/line_rules.h"
#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/compile_line.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "fuzz/fuzz_check.h"
#include "output/page_commands.h"

namespace {
// Enough lines for repeats inside repeats; few enough that a pass of 2277
// repetitions stays quick.
constexpr int kMaxSlots = 40;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz_reset_editor();
    blank_document();
    const size_t text = size - 1;
    const int slots = static_cast<int>(std::min<size_t>((text + LINE_TEXT - 1) / LINE_TEXT, kMaxSlots));
    for (int n = 0; n < slots; ++n) {
        const size_t from = static_cast<size_t>(n) * LINE_TEXT;
        std::memcpy(line_slot(n), data + 1 + from, std::min<size_t>(LINE_TEXT, text - from));
    }
    // A start marker sets the start line to its line + 1, so 0 .. slots.
    g_repeat.loop_start_line = static_cast<int16_t>(data[0] % (slots + 1));
    g_edit.last_line = static_cast<int16_t>(slots > 0 ? slots - 1 : 0);

    for (int n = 1; n <= g_edit.last_line; ++n) {
        g_edit.current_line = static_cast<int16_t>(n);
        compile_line();
        FUZZ_CHECK(g_edit.current_line == n);
    }

    // End with the cursor somewhere in the window.
    g_edit.cursor_row = static_cast<int16_t>(WINDOW_TOP + data[0] % WINDOW_ROWS);
    g_edit.cursor_col = static_cast<int16_t>(WINDOW_LEFT + data[0] % 31);
    g_edit.line_pos = static_cast<int16_t>(g_edit.cursor_col - WINDOW_LEFT);
    g_edit.current_line = static_cast<int16_t>(g_edit.top_line + g_edit.cursor_row - WINDOW_TOP);
    const EditState before = g_edit;
    const uint64_t sent_before = codes_sent_total();
    estimate_time();
    FUZZ_CHECK(g_edit.cursor_col == before.cursor_col && g_edit.cursor_row == before.cursor_row);
    FUZZ_CHECK(g_edit.current_line == before.current_line && g_edit.top_line == before.top_line);
    FUZZ_CHECK(g_edit.last_line == before.last_line);
    const uint64_t seconds = (codes_sent_total() - sent_before) / 120;
    char want[24];
    const int len = std::snprintf(want, sizeof want, "%llu s", static_cast<unsigned long long>(seconds));
    for (int i = 0; i < len; ++i) FUZZ_CHECK(char_at(SECONDS_ROW, SECONDS_COL + i) == static_cast<uint8_t>(want[i]));
    return 0;
}
