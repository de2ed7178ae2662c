// A long random session of movement, typing, Enter and the line and block
// commands. After every step the two invariants of the edit state hold and
// every counter stays inside the store; every line or block command either
// gives exactly what its steps give on an unbounded store, or, when those
// steps would leave slots 0..999, is refused with one beep and changes nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/window.h"
#include "support/editor_fixture.h"

namespace {

using Text = std::array<unsigned char, LINE_TEXT>;

// The steps of the line and block commands, run on a copy of the store that
// notes any slot they would address outside 0..999.
struct Model {
    std::vector<Text> slot;
    int last, line, start, end;
    bool outside = false;

    Text read(int n) {
        if (n < 0 || n > LAST_SLOT) {
            outside = true;
            return Text{};
        }
        return slot[static_cast<size_t>(n)];
    }
    void write(int n, const Text& t) {
        if (n < 0 || n > LAST_SLOT) {
            outside = true;
            return;
        }
        slot[static_cast<size_t>(n)] = t;
    }
    static Text blank() {
        Text t;
        t.fill(' ');
        return t;
    }
    int open_gap(int p) {
        ++last;
        for (int i = last; i > p; --i) write(i, read(i - 1));
        return std::min(p, last);
    }
    void close_gap(int q) {
        --last;
        for (int i = q; i <= last; ++i) write(i, read(i + 1));
        write(std::max(q, last + 1), blank());
    }
    void copy_phase() {
        int k = end;
        while (k >= start) {
            if (line < end) {
                ++start;
                ++end;
                ++k;
            }
            const int s = open_gap(line);
            write(s, read(k));
            --k;
        }
    }
    void delete_phase() {
        for (int k = start; k <= end; ++k) close_gap(start);
    }
    // Whether the result lies inside what the editor can hold.
    bool in_bounds() const {
        return !outside && last <= LAST_SLOT && last >= std::numeric_limits<int16_t>::min() && start <= LAST_SLOT &&
               end <= LAST_SLOT;
    }
};

Model snapshot() {
    Model m;
    m.slot.resize(MAX_LINES);
    for (int n = 0; n < MAX_LINES; ++n) std::memcpy(m.slot[static_cast<size_t>(n)].data(), line_slot(n), LINE_TEXT);
    m.last = g_edit.last_line;
    m.line = g_edit.current_line;
    m.start = g_edit.block_start;
    m.end = g_edit.block_end;
    return m;
}

enum Op {
    OP_TYPE, OP_ENTER, OP_BACKSPACE, OP_UP, OP_DOWN, OP_LEFT, OP_RIGHT, OP_PGUP, OP_PGDN,
    OP_F1, OP_F2, OP_F3, OP_F4, OP_ALT_F4, OP_ALT_F5, OP_ALT_F6, OP_ALT_F10, OP_COUNT
};
// Relative frequency of each step, in the order of Op. The session alternates
// phases that mostly grow the document (up to a full store) with phases that
// mostly shrink it (down below line 0).
constexpr int kGrow[OP_COUNT] = {150, 70, 15, 40, 40, 20, 20, 10, 40, 12, 12, 80, 10, 5, 25, 2, 0};
constexpr int kShrink[OP_COUNT] = {150, 20, 15, 40, 40, 20, 20, 20, 10, 12, 12, 10, 90, 5, 2, 12, 1};
constexpr int kPhaseSteps = 2500;

Op pick_op(std::mt19937& rng, const int (&weight)[OP_COUNT]) {
    int total = 0;
    for (int w : weight) total += w;
    int pick = static_cast<int>(rng() % static_cast<unsigned>(total));
    int op = 0;
    while (pick >= weight[op]) pick -= weight[op++];
    return static_cast<Op>(op);
}

int scan_of(Op op) {
    switch (op) {
        case OP_UP: return SCAN_UP;
        case OP_DOWN: return SCAN_DOWN;
        case OP_LEFT: return SCAN_LEFT;
        case OP_RIGHT: return SCAN_RIGHT;
        case OP_PGUP: return SCAN_PGUP;
        case OP_PGDN: return SCAN_PGDN;
        case OP_F1: return SCAN_F1;
        case OP_F2: return SCAN_F2;
        case OP_F3: return SCAN_F3;
        case OP_F4: return SCAN_F4;
        case OP_ALT_F4: return SCAN_ALT_F4;
        case OP_ALT_F5: return SCAN_ALT_F5;
        case OP_ALT_F6: return SCAN_ALT_F6;
        case OP_ALT_F10: return SCAN_ALT_F10;
        default: return 0;
    }
}

// Runs the steps of a line or block command on the model.
void run_on_model(Op op, Model& m) {
    switch (op) {
        case OP_F1: m.start = m.line; break;
        case OP_F2: m.end = m.line; break;
        case OP_F3: m.write(m.open_gap(m.line), Model::blank()); break;
        case OP_F4: m.close_gap(m.line); break;
        case OP_ALT_F4:
            m.copy_phase();
            m.delete_phase();
            m.start = m.end = 0;
            break;
        case OP_ALT_F5: m.copy_phase(); break;
        case OP_ALT_F6:
            m.delete_phase();
            m.start = m.end = 0;
            break;
        case OP_ALT_F10:
            for (int n = 1; n < MAX_LINES; ++n) m.write(n, Model::blank());
            m.line = 1;
            m.last = 0;
            break;
        default: break;
    }
}

bool is_line_command(Op op) { return op >= OP_F1; }

// Positions 25..29 of a slot.
using Tail = std::array<unsigned char, LINE_WIDTH - LINE_TEXT>;
Tail tail_of(int n) {
    Tail t;
    std::memcpy(t.data(), line_slot(n) + LINE_TEXT, t.size());
    return t;
}

TEST_F(EditorTest, RandomSessionKeepsStateInsideTheStore) {
    constexpr int kSteps = 20000;
    const std::string typed = "ABEFPOS \"x12";
    std::mt19937 rng(20240611u);
    blank_document();
    int refused_high = 0, refused_low = 0, accepted = 0, max_last = 0, min_last = 0;
    for (int step = 0; step < kSteps; ++step) {
        const Op op = pick_op(rng, (step / kPhaseSteps) % 2 == 0 ? kGrow : kShrink);
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));

        const Model before = snapshot();
        const EditState edit_before = g_edit;
        std::vector<Tail> tails;
        if (is_line_command(op))
            for (int n = 0; n < MAX_LINES; ++n) tails.push_back(tail_of(n));
        headless_clear_beeps();

        switch (op) {
            case OP_TYPE: type_char(typed[rng() % typed.size()]); break;
            case OP_ENTER: enter_line(); break;
            case OP_BACKSPACE:
                if (g_edit.line_pos > 0) backspace();
                break;
            default: dispatch_scan(scan_of(op)); break;
        }

        // The invariants and the ranges that keep every access inside the store.
        ASSERT_EQ(g_edit.line_pos, g_edit.cursor_col - WINDOW_LEFT);
        ASSERT_EQ(g_edit.current_line, g_edit.top_line + g_edit.cursor_row - WINDOW_TOP);
        ASSERT_GE(g_edit.cursor_row, WINDOW_TOP);
        ASSERT_LE(g_edit.cursor_row, WINDOW_BOTTOM);
        ASSERT_GE(g_edit.cursor_col, WINDOW_LEFT);
        ASSERT_LE(g_edit.cursor_col, CURSOR_COL_MAX);
        ASSERT_GE(g_edit.top_line, 1);
        ASSERT_LE(g_edit.current_line, LAST_SLOT);
        ASSERT_LE(g_edit.last_line, LAST_SLOT);
        ASSERT_GE(g_edit.block_start, 0);
        ASSERT_LE(g_edit.block_start, LAST_SLOT);
        ASSERT_GE(g_edit.block_end, 0);
        ASSERT_LE(g_edit.block_end, LAST_SLOT);
        max_last = std::max(max_last, static_cast<int>(g_edit.last_line));
        min_last = std::min(min_last, static_cast<int>(g_edit.last_line));

        if (!is_line_command(op)) {
            if (op != OP_TYPE && op != OP_BACKSPACE) {
                // Movement and Enter never write the store.
                const Model after = snapshot();
                ASSERT_TRUE(after.slot == before.slot);
            }
            continue;
        }

        Model want = before;
        run_on_model(op, want);
        const Model got = snapshot();
        if (!want.in_bounds()) {
            ++(before.last > 0 ? refused_high : refused_low);
            ASSERT_EQ(headless_beeps(), 1);
            ASSERT_TRUE(got.slot == before.slot);
            ASSERT_EQ(got.last, before.last);
            ASSERT_EQ(got.start, before.start);
            ASSERT_EQ(got.end, before.end);
            ASSERT_EQ(g_edit.cursor_row, edit_before.cursor_row);
            ASSERT_EQ(g_edit.cursor_col, edit_before.cursor_col);
            continue;
        }
        ++accepted;
        ASSERT_EQ(headless_beeps(), 0);
        ASSERT_TRUE(got.slot == want.slot);
        ASSERT_EQ(got.last, want.last);
        ASSERT_EQ(got.line, want.line);
        ASSERT_EQ(got.start, want.start);
        ASSERT_EQ(got.end, want.end);
        for (int n = 0; n < MAX_LINES; ++n) {
            // Positions 25..29 stay with their slot; the new document blanks
            // them in slots 1..999.
            Tail want_tail = tails[static_cast<size_t>(n)];
            if (op == OP_ALT_F10 && n > 0) want_tail.fill(' ');
            ASSERT_TRUE(tail_of(n) == want_tail) << "slot " << n;
        }
        if (op != OP_ALT_F10) {
            ASSERT_EQ(g_edit.cursor_row, edit_before.cursor_row);
            ASSERT_EQ(g_edit.cursor_col, edit_before.cursor_col);
            ASSERT_EQ(g_edit.top_line, edit_before.top_line);
        }
    }
    // The session reached both ends of the store and both outcomes.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused_high, 10);
    EXPECT_GT(refused_low, 10);
    EXPECT_EQ(max_last, LAST_SLOT);
    EXPECT_LT(min_last, -1);
}

}  // namespace
