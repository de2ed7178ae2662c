// Undo and redo: every command that changes the document, undone and redone
// through the command loop, gives back the document, the cursor, the window,
// the document end and the marks as they were; the changed mark follows; the
// history stays inside its memory bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/history.h"
#include "editor/status_row.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"

namespace {

using namespace std::string_literals;

std::string scan(int s) { return std::string(1, '\0') + static_cast<char>(s); }
const std::string UNDO = scan(22), REDO = scan(18);

// Everything a step puts back.
struct State {
    std::string doc;
    int col, row, top, last, start, end;
    bool operator==(const State&) const = default;
};

class HistoryTest : public EditorTest {
protected:
    void run(const std::string& keys) {
        g_edit.quit_requested = false;
        headless_push_keys(keys);
        command_loop();
    }
    // Lines 1.. as their text without trailing spaces, joined by '|', up to
    // the document end or the last line of text, whichever lies further.
    static std::string doc() {
        const int last = std::max<int>(g_edit.last_line, last_text_line());
        std::string out;
        for (int n = 1; n <= last; ++n) {
            std::string t(reinterpret_cast<const char*>(line_slot(n)), LINE_WIDTH);
            t.erase(t.find_last_not_of(' ') + 1);
            out += (n > 1 ? "|" : "") + t;
        }
        return out;
    }
    static void expect_window_shows_the_document() {
        for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r) {
            const int n = g_edit.top_line + r - WINDOW_TOP;
            EXPECT_EQ(screen_text(r, WINDOW_LEFT, LINE_WIDTH),
                      std::string(reinterpret_cast<const char*>(line_slot(n)), LINE_WIDTH))
                << "row " << r;
        }
    }
    static State state() {
        return {doc(), g_edit.cursor_col, g_edit.cursor_row, g_edit.top_line, g_edit.last_line,
                g_edit.block_start, g_edit.block_end};
    }
    // A page as loaded: lines from '|'-separated text, the cursor at (line,
    // pos), nothing to undo, unchanged.
    static void page(const std::string& text, int line, int pos, int start = 0, int end = 0) {
        program_start();
        int n = 1;
        for (size_t at = 0;; ++n) {
            const size_t bar = text.find('|', at);
            set_line(n, text.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        g_edit.last_line = static_cast<int16_t>(text.empty() ? 0 : n);
        g_edit.block_start = static_cast<int16_t>(start);
        g_edit.block_end = static_cast<int16_t>(end);
        place_edit_cursor(WINDOW_LEFT + pos, WINDOW_TOP + line - 1, 1);
        note_document_unchanged();
        reset_history();
    }
};

TEST_F(HistoryTest, EveryCommandIsUndoneAndRedone) {
    TempCwd cwd("vtxed-history");
    std::ofstream("two.src", std::ios::binary) << "EFFACE                   CR                       ";
    const std::string INS = scan(82), DEL = scan(83), F3 = scan(61), F4 = scan(62), DOWN = scan(80);
    struct Case {
        const char* what;
        const char* page;
        int line, pos, start, end;
        std::string keys;
        const char* after;
        size_t steps;  // steps recorded
        // The changed mark after the undo and after the redo: a load and a new
        // document set what "unchanged" means, and undo does not take that back.
        bool changed_undone = false, changed_redone = true;
    } cases[] = {
        {"typing on one line is one step", "AB|CD", 1, 2, 0, 0, "xyz", "ABXYZ|CD", 1},
        {"typing on two lines is two", "AB|CD", 1, 2, 0, 0, "x" + DOWN + "y", "ABX|CD Y", 2},
        {"typing in insert mode", "AB|CD", 1, 0, 0, 0, INS + "x", "XAB|CD", 1},
        {"Ctrl-V and a raw byte", "AB|CD", 1, 2, 0, 0, "\x16\x03", "AB\x03|CD", 1},
        {"typing past the document end", "AB", 3, 0, 0, 0, "q", "AB||Q", 1},
        {"Backspace", "AB|CD", 1, 2, 0, 0, "\b", "A|CD", 1},
        {"Delete", "AB|CD", 2, 0, 0, 0, DEL, "AB|D", 1},
        {"F3", "P|Q|R", 2, 3, 0, 0, F3, "P||Q|R", 1},
        {"F4", "P|Q|R", 2, 3, 0, 0, F4, "P|R", 1},
        {"Alt-F4 (move)", "P|Q|R|S|T|U|V", 6, 0, 2, 3, scan(107), "P|S|T|Q|R|U|V", 1},
        {"Alt-F5 (copy)", "P|Q|R|S|T|U|V", 6, 0, 2, 3, scan(108), "P|Q|R|S|T|Q|R|U|V", 1},
        {"Alt-F6 (delete block)", "P|Q|R|S|T|U|V", 6, 0, 2, 3, scan(109), "P|S|T|U|V", 1},
        {"Alt-F10 (new document)", "P|Q|R", 3, 4, 1, 2, scan(113), "", 1, true, false},
        {"F9 (load)", "P|Q|R", 2, 1, 0, 0, scan(67) + "two\r", "EFFACE|CR||", 1, true, false},
        {"a prompt cancelled records nothing", "P|Q", 2, 0, 0, 0, scan(67) + "two\x1b" + "x", "P|X", 1},
        // The painter writes its lines straight into the store: the dispatch
        // records them as one step all the same.
        {"F8 (the painter's lines)", "EFFACE|CR", 2, 0, 0, 0, scan(66) + "+\r", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_headless_editor();
        page(c.page, c.line, c.pos, c.start, c.end);
        const State before = state();
        run(c.keys);
        const State after = state();
        if (c.after != nullptr) {
            EXPECT_EQ(after.doc, c.after);
        } else {
            EXPECT_NE(after.doc, c.page);
        }
        ASSERT_EQ(history_undo_depth(), c.steps);
        const size_t sent_before = sent().size();
        headless_clear_beeps();
        for (size_t i = 0; i < c.steps; ++i) run(UNDO);
        EXPECT_EQ(state(), before) << "after undo: " << doc();
        EXPECT_EQ(document_changed(), c.changed_undone);
        expect_window_shows_the_document();
        for (size_t i = 0; i < c.steps; ++i) run(REDO);
        EXPECT_EQ(state(), after) << "after redo: " << doc();
        EXPECT_EQ(document_changed(), c.changed_redone);
        expect_window_shows_the_document();
        EXPECT_EQ(headless_pending_keys(), 0);
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_EQ(sent().size(), sent_before) << "undo and redo send nothing";
    }
}

TEST_F(HistoryTest, NothingToUndoOrRedoBeepsAndCommandsThatChangeNothingRecordNothing) {
    page("P|Q", 1, 0);
    // Enter (three beeps: P is no keyword), F1, Down, Right, F10 cancelled.
    run(std::string("\r") + scan(59) + scan(80) + scan(77) + scan(68) + "\x1b");
    EXPECT_EQ(history_undo_depth(), 0u);
    headless_clear_beeps();
    const State s = state();
    run(UNDO + REDO);
    EXPECT_EQ(headless_beeps(), 2);
    EXPECT_EQ(state(), s);
}

TEST_F(HistoryTest, ANewChangeAfterAnUndoDropsWhatCouldBeRedone) {
    page("AB|CD", 1, 0);
    run(std::string("x") + scan(80) + "y");
    run(UNDO + UNDO);
    EXPECT_EQ(history_redo_depth(), 2u);
    run("z");
    EXPECT_EQ(history_redo_depth(), 0u);
    headless_clear_beeps();
    run(REDO);
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(doc(), "ZB|CD");
    run(UNDO);
    EXPECT_EQ(doc(), "AB|CD");
}

TEST_F(HistoryTest, TheChangedMarkFollowsUndoBackToTheSavedPage) {
    TempCwd cwd("vtxed-history");
    page("AB", 1, 2);
    const auto marked = [] {
        update_status_row();
        return status_row_text().find("* ") != std::string::npos;
    };
    run("c");
    EXPECT_TRUE(marked());
    run(UNDO);
    EXPECT_FALSE(marked()) << "back to the page as it was loaded";
    run(REDO);
    EXPECT_TRUE(marked());
    run(scan(68) + "p\r");  // saved as p.src, holding ABC
    EXPECT_FALSE(marked());
    run(UNDO);
    EXPECT_TRUE(marked()) << "AB is not what p.src holds";
    EXPECT_TRUE(document_changed());
    run(REDO);
    EXPECT_FALSE(marked());
}

TEST_F(HistoryTest, MemoryStaysInsideItsBoundAndTheOldestStepsGo) {
    page("", 1, 0);
    // Steps that each rewrite all 999 lines: some 60 KB apiece.
    constexpr int kRounds = 120;
    for (int round = 1; round <= kRounds; ++round) {
        history_step_begin(StepKind::COMMAND);
        char text[8];
        std::snprintf(text, sizeof text, "R%d", round);
        for (int n = 1; n <= LAST_SLOT; ++n) set_line(n, text);
        g_edit.last_line = LAST_SLOT;
        history_step_end();
    }
    EXPECT_LE(history_bytes(), HISTORY_BYTES);
    const size_t depth = history_undo_depth();
    EXPECT_LT(depth, static_cast<size_t>(kRounds));
    EXPECT_GT(depth, 50u);
    while (history_undo_depth() > 0) undo_step();
    // The oldest step kept is undone: the document as the round before it left it.
    EXPECT_EQ(line_text(1).substr(0, 4), std::string("R") + std::to_string(kRounds - static_cast<int>(depth)) + " ");
    EXPECT_EQ(line_text(LAST_SLOT).substr(0, 4), line_text(1).substr(0, 4));
}

}  // namespace
