// Undo and redo: every command that changes the document, undone and redone
// through the command loop, gives back the document, the cursor, the window,
// the document end and the marks as they were; the changed mark follows; the
// history stays inside its memory bound.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "editor/commands.h"
#include "editor/document_file.h"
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
        // document bring their file along, and the file what "unchanged" means.
        bool changed_undone = false, changed_redone = true;
    } cases[] = {
        {"typing on one line is one step", "AB|CD", 1, 2, 0, 0, "xyz", "ABXYZ|CD", 1},
        {"spaces typed over blanks keep the line's step", "AB|CD", 1, 3, 0, 0, " le monde", "AB  LE MONDE|CD", 1},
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
        {"Alt-F10 (new document)", "P|Q|R", 3, 4, 1, 2, scan(113), "", 1, false, false},
        {"F9 (load)", "P|Q|R", 2, 1, 0, 0, scan(67) + "two\r", "EFFACE|CR||", 1, false, false},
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
    // Each refusal says why until the next key.
    const auto said = [] {
        std::string row = cp437_to_utf8(screen_text(MESSAGE_ROW, MESSAGE_COL, 40));
        return row.erase(row.find_last_not_of(' ') + 1);
    };
    undo_step();
    EXPECT_EQ(said(), " Rien \u00e0 annuler");
    redo_step();
    EXPECT_EQ(said(), " Rien \u00e0 r\u00e9tablir");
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
    EXPECT_LE(history_bytes(), HISTORY_COUNTED_BYTES);
    const size_t depth = history_undo_depth();
    EXPECT_LT(depth, static_cast<size_t>(kRounds));
    EXPECT_GT(depth, 50u);
    while (history_undo_depth() > 0) undo_step();
    // The oldest step kept is undone: the document as the round before it left it.
    EXPECT_EQ(line_text(1).substr(0, 4), std::string("R") + std::to_string(kRounds - static_cast<int>(depth)) + " ");
    EXPECT_EQ(line_text(LAST_SLOT).substr(0, 4), line_text(1).substr(0, 4));
}

// The file a step changes comes back with its lines: a load, a new document
// and a save under another name are undone and redone with the name, what
// the file held and its state on disk, so the `*`, the name F10 offers and
// the question it asks stay true.
class HistoryFileTest : public HistoryTest {
protected:
    TempCwd cwd{"vtxed-history-file"};
    static std::string record(const std::string& text) { return (text + std::string(LINE_TEXT, ' ')).substr(0, LINE_TEXT); }
    static void write_file(const char* name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
    static std::string read_file(const char* name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The file part of the status row ("s1.src*").
    static std::string label() {
        update_status_row();
        const std::string row = status_row_text();
        const size_t start = row.find("col ");
        const size_t name = row.find("  ", start) + 2;
        return row.substr(name, row.find(" \xE2\x94\x82", name) - name);
    }
    static std::string message() { return cp437_to_utf8(screen_text(MESSAGE_ROW, MESSAGE_COL, 46)); }
    void SetUp() override {
        HistoryTest::SetUp();
        console_set_window_size(80, 26);
        program_start();
        write_file("s1.src", record("EFFACE") + record("CR"));
        write_file("titre.src", record("\"TITRE"));
    }
    void TearDown() override { console_set_window_size(0, 0); }
};

TEST_F(HistoryFileTest, UndoOfALoadBringsBackTheFileThePageBelongsTo) {
    const std::string F9 = scan(67), F10 = scan(68);
    run(F9 + "s1\r" + F9 + "titre\r");
    EXPECT_EQ(label(), "titre.src");
    run(UNDO);
    EXPECT_EQ(doc(), "EFFACE|CR||");
    EXPECT_EQ(label(), "s1.src") << "s1's lines, as s1.src holds them";
    EXPECT_EQ(std::string(document_file_name()), "s1.src");
    // F10 offers s1.src, and Enter O writes s1's lines back over it, not
    // over titre.src.
    headless_push_keys(F10 + "\r");
    g_edit.quit_requested = false;
    headless_push_keys("O");
    command_loop();
    EXPECT_EQ(read_file("titre.src"), record("\"TITRE"));
    EXPECT_EQ(read_file("s1.src"), record("EFFACE") + record("CR"));
    run(REDO);
    EXPECT_EQ(label(), "titre.src");
    EXPECT_EQ(doc(), "\"TITRE||");
    run(UNDO + UNDO);
    EXPECT_EQ(label(), "(sans nom)") << "the blank page the session started with";
}

TEST_F(HistoryFileTest, UndoOfANewDocumentBringsBackItsFile) {
    write_file("s1b.src", record("CR") + record("EFFACE"));
    run(scan(67) + "s1b\r" + scan(113));
    EXPECT_EQ(label(), "(sans nom)");
    run(UNDO);
    EXPECT_EQ(doc(), "CR|EFFACE||");
    EXPECT_EQ(label(), "s1b.src");
    EXPECT_EQ(std::string(document_file_name()), "s1b.src") << "what F10 offers";
    run(REDO);
    EXPECT_EQ(label(), "(sans nom)");
    // A new document of a blank page without a file changes nothing.
    const size_t depth = history_undo_depth();
    run(scan(113));
    EXPECT_EQ(history_undo_depth(), depth);
}

TEST_F(HistoryFileTest, ASaveUnderAnotherNameIsAStepAndASaveUnderTheSameNameIsNot) {
    run(scan(67) + "s1\r" + "X");
    run(scan(68) + "autre\r");
    EXPECT_EQ(label(), "autre.src");
    const size_t depth = history_undo_depth();
    EXPECT_EQ(depth, 3u) << "the load, the typing, the save as autre.src";
    run(UNDO);
    EXPECT_EQ(doc(), "XFFACE|CR||") << "the save changed no line";
    EXPECT_EQ(label(), "s1.src*") << "s1.src does not hold the X";
    run(REDO);
    EXPECT_EQ(label(), "autre.src");
    // Saved again under its own name: no step, and undo finds the file as it
    // now is.
    run(scan(68) + "\rO");
    EXPECT_EQ(history_undo_depth(), depth);
    run(UNDO + UNDO);
    EXPECT_EQ(label(), "s1.src");
    EXPECT_EQ(doc(), "EFFACE|CR||");
}

TEST_F(HistoryFileTest, WhatIsLastKnownOfAFileHoldsForEveryStepThatNamesIt) {
    // s1 saved with its X after the load: undone past the load and redone,
    // the page is s1 as loaded, which s1.src no longer holds.
    run(scan(67) + "s1\r" + "X" + scan(68) + "\rO");
    EXPECT_EQ(read_file("s1.src"), record("XFFACE") + record("CR"));
    run(UNDO);
    EXPECT_EQ(label(), "s1.src*");
    run(UNDO);
    EXPECT_EQ(label(), "(sans nom)");
    run(REDO);
    EXPECT_EQ(label(), "s1.src*");
    run(REDO);
    EXPECT_EQ(label(), "s1.src");
    // Another program changes s1.src; titre is loaded, then undone: F10 on
    // s1.src still asks whether to overwrite a file changed since it was read.
    write_file("s1.src", record("AUTRE"));
    run(scan(67) + "titre\r" + UNDO);
    EXPECT_EQ(label(), "s1.src");
    struct stat st{};
    ASSERT_EQ(stat("s1.src", &st), 0);
    EXPECT_TRUE(document_file_changed_on_disk("s1.src", st)) << "the question F10 asks: changed since it was read";
    ASSERT_EQ(stat("titre.src", &st), 0);
    EXPECT_FALSE(is_document_file("titre.src", st));
    run(REDO);
    EXPECT_TRUE(is_document_file("titre.src", st));
    EXPECT_FALSE(document_file_changed_on_disk("titre.src", st));
}

}  // namespace
