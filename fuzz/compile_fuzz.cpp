// compile_line over an arbitrary line store. The input's first byte places
// the repeat state's start line (as an earlier start marker would have); the
// rest is the text of slots 0, 1, 2 ... 25 bytes each (slot 0 too, which the
// block commands can fill). Every line compiled returns with current_line at
// its own line, and End's page pass runs to its end, puts the cursor back and
// shows the seconds of what it sent. Each of them sends exactly the codes
// count_page_pass finds beforehand, or nothing when that passes the limits,
// which are lowered here so that both sides are reached in a few codes.
#include <cstdint>
#include <cstring>

#include "compiler/line_rules.h"
#include "compiler/page_count.h"
#include "console/text_console.h"
#include "editor/screen_view.h"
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
constexpr uint64_t kCodeLimit = 1 << 16;
constexpr uint64_t kLineLimit = 1 << 16;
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

    g_page_limits = PageLimits{kCodeLimit, kLineLimit};
    for (int n = 1; n <= g_edit.last_line; ++n) {
        show_edit_line(n, 0);
        const PageCount count = count_page_pass(g_lines, g_repeat, n, n);
        const uint64_t before = codes_sent_total();
        compile_line();
        FUZZ_CHECK(g_edit.current_line == n);
        FUZZ_CHECK(codes_sent_total() - before == (count.over == PageOver::none ? count.codes : 0));
    }

    // End with the cursor somewhere in the window.
    place_edit_cursor(WINDOW_LEFT + data[0] % 31, WINDOW_TOP + data[0] % WINDOW_ROWS, g_edit.top_line);
    const EditState before = g_edit;
    const uint64_t sent_before = codes_sent_total();
    const PageCount count = count_page_pass(g_lines, g_repeat, 1, g_edit.last_line);
    estimate_time();
    draw_screen();
    FUZZ_CHECK(g_edit.cursor_col == before.cursor_col && g_edit.cursor_row == before.cursor_row);
    FUZZ_CHECK(g_edit.current_line == before.current_line && g_edit.top_line == before.top_line);
    FUZZ_CHECK(g_edit.last_line == before.last_line);
    const uint64_t sent = codes_sent_total() - sent_before;
    g_page_limits = PageLimits{};
    if (count.over != PageOver::none) {
        FUZZ_CHECK(sent == 0);
        for (int i = 0; i < SECONDS_WIDTH; ++i) FUZZ_CHECK(char_at(SECONDS_ROW, SECONDS_COL + i) == ' ');
        return 0;
    }
    FUZZ_CHECK(sent == count.codes);
    const uint64_t seconds = sent / 120;
    char want[24];
    const int len = std::snprintf(want, sizeof want, "%llu s", static_cast<unsigned long long>(seconds));
    for (int i = 0; i < len; ++i) FUZZ_CHECK(char_at(SECONDS_ROW, SECONDS_COL + i) == static_cast<uint8_t>(want[i]));
    return 0;
}
