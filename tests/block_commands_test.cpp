// Line and block commands: the worked results on P Q R S T U V, the cases
// whose results look odd but follow from the steps, and the bounds of the store.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "editor/commands.h"
#include "editor/window.h"
#include "editor/screen_view.h"
#include "support/editor_fixture.h"

namespace {

class BlockCommandsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
        set_line(0, std::string(LINE_TEXT, 'Z'));
    }

    // Lines 1.. hold `letters`, each letter filling all 25 positions; a '_'
    // stands for a blank line. last_line is the count of letters.
    static void load(const std::string& letters) {
        for (size_t i = 0; i < letters.size(); ++i)
            set_line(static_cast<int>(i) + 1, letters[i] == '_' ? "" : std::string(LINE_TEXT, letters[i]));
        g_edit.last_line = static_cast<int16_t>(letters.size());
    }

    // One character per line: its letter, '_' for a blank line, '?' for
    // anything else.
    static char letter(int n) {
        const std::string t = line_text(n);
        if (t == std::string(LINE_TEXT, ' ')) return '_';
        if (t == std::string(LINE_TEXT, t[0])) return t[0];
        return '?';
    }
    static std::string letters(int from, int to) {
        std::string out;
        for (int n = from; n <= to; ++n) out.push_back(letter(n));
        return out;
    }

    // Cursor on line n (n <= 15) with the window at line 1, at column `col`.
    static void cursor_on(int n, int col = 52) {
        place_edit_cursor(col, WINDOW_TOP + n - 1, 1);
    }

    static void marks(int start, int end) {
        g_edit.block_start = static_cast<int16_t>(start);
        g_edit.block_end = static_cast<int16_t>(end);
    }

    // Writes '#' with attribute 0 over the window's text cells: the frame is
    // drawn from the document whatever the cells held.
    static void scribble_window() {
        for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r)
            for (int c = WINDOW_LEFT; c < WINDOW_LEFT + LINE_TEXT; ++c) {
                put_char_at(r, c, '#');
                put_attr_at(r, c, 0);
            }
    }

    // The frame's window shows every line from top_line with the marked
    // lines in ATTR_MARKED.
    static void expect_window_repainted() {
        for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r) {
            const int n = g_edit.top_line + r - WINDOW_TOP;
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(screen_text(r, WINDOW_LEFT, LINE_TEXT), line_text(n));
            const bool marked = g_edit.block_start <= n && n <= g_edit.block_end;
            for (int c = WINDOW_LEFT; c < WINDOW_LEFT + LINE_TEXT; ++c)
                ASSERT_EQ(attr_at(r, c), marked ? ATTR_MARKED : ATTR_TEXT) << "col " << c;
        }
    }

    static bool row_marked(int r) {
        draw_screen();
        return attr_at(r, WINDOW_LEFT) == ATTR_MARKED;
    }
};

struct WorkedCase {
    const char* name;
    void (*command)();
    int start, end;    // marks before
    int line;          // current_line
    const char* after; // lines 1..last_line after
    int last_after;
    int start_after, end_after;
    bool refused;      // one beep, nothing changed, no repaint
};

const WorkedCase kWorked[] = {
    {"insert_line", insert_line, 2, 5, 3, "PQ_RSTUV", 8, 2, 5, false},
    {"delete_line", delete_line, 6, 1, 3, "PQSTUV", 6, 6, 1, false},
    {"move 2..3 to 6", move_block, 2, 3, 6, "PSTQRUV", 7, 0, 0, false},
    {"move 4..5 to 2", move_block, 4, 5, 2, "PSTQRUV", 7, 0, 0, false},
    {"move 3..5 to its first line", move_block, 3, 5, 3, "PQRSTUV", 7, 0, 0, false},
    {"move one-line block to itself", move_block, 3, 3, 3, "PQRSTUV", 7, 0, 0, false},
    {"move 2..4 to inside", move_block, 2, 4, 3, "PQRSTUV", 7, 2, 4, true},
    {"move 2..3 to its last line", move_block, 2, 3, 3, "PQRSTUV", 7, 2, 3, true},
    {"move 2..4 to its last line", move_block, 2, 4, 4, "PQRSTUV", 7, 2, 4, true},
    {"move 2..3 to the line after it", move_block, 2, 3, 4, "PQRSTUV", 7, 0, 0, false},
    {"copy 2..3 to 6", copy_block, 2, 3, 6, "PQRSTQRUV", 9, 2, 3, false},
    {"copy 4..5 to 2", copy_block, 4, 5, 2, "PSTQRSTUV", 9, 6, 7, false},
    {"copy 3..5 to its first line", copy_block, 3, 5, 3, "PQRSTRSTUV", 10, 6, 8, false},
    {"copy 2..4 to inside", copy_block, 2, 4, 3, "PQQRSRSTUV", 10, 3, 5, false},
    {"copy 2..5 to inside", copy_block, 2, 5, 4, "PQRQRSTSTUV", 11, 4, 7, false},
    {"copy 2..3 to its last line", copy_block, 2, 3, 3, "PQQRRSTUV", 9, 2, 3, false},
    {"delete 2..3", delete_block, 2, 3, 6, "PSTUV", 5, 0, 0, false},
    // No block marked: a mark at 0.
    {"copy 0..0", copy_block, 0, 0, 3, "PQRSTUV", 7, 0, 0, true},
    {"move 0..0", move_block, 0, 0, 3, "PQRSTUV", 7, 0, 0, true},
    {"delete 0..0", delete_block, 0, 0, 2, "PQRSTUV", 7, 0, 0, true},
    {"copy 0..2 to 5", copy_block, 0, 2, 5, "PQRSTUV", 7, 0, 2, true},
    {"move 3..0", move_block, 3, 0, 5, "PQRSTUV", 7, 3, 0, true},
    {"delete 0..3", delete_block, 0, 3, 5, "PQRSTUV", 7, 0, 3, true},
    // Both marks set, the start below the end: an empty block.
    {"move 5..2", move_block, 5, 2, 4, "PQRSTUV", 7, 0, 0, false},
    {"delete 5..2", delete_block, 5, 2, 1, "PQRSTUV", 7, 0, 0, false},
    {"copy 5..2", copy_block, 5, 2, 6, "PQRSTUV", 7, 5, 2, false},
};

TEST_F(BlockCommandsTest, WorkedResultsOnSevenLines) {
    for (const WorkedCase& c : kWorked) {
        SCOPED_TRACE(c.name);
        reset_headless_editor();
        blank_document();
        set_line(0, std::string(LINE_TEXT, 'Z'));
        load("PQRSTUV");
        marks(c.start, c.end);
        cursor_on(c.line);
        scribble_window();

        c.command();

        EXPECT_EQ(g_edit.last_line, c.last_after);
        EXPECT_EQ(letters(1, c.last_after), c.after);
        EXPECT_EQ(letter(0), 'Z') << "slot 0 is never touched";
        // Slots past the end are blank, those that a removal vacated included.
        EXPECT_EQ(letters(c.last_after + 1, 20), std::string(static_cast<size_t>(20 - c.last_after), '_'));
        EXPECT_EQ(g_edit.block_start, c.start_after);
        EXPECT_EQ(g_edit.block_end, c.end_after);
        // The cursor stays where it stood, but for a block deletion that
        // left it past the document end: it goes to the last line left.
        const int line = c.command == delete_block ? std::min(c.line, std::max(c.last_after, 1)) : c.line;
        EXPECT_EQ(g_edit.current_line, line);
        EXPECT_EQ(g_edit.top_line, 1);
        EXPECT_EQ(g_edit.cursor_row, WINDOW_TOP + line - 1);
        EXPECT_EQ(g_edit.cursor_col, 52);
        EXPECT_EQ(g_edit.line_pos, 5);
        expect_window_repainted();
        if (c.refused) {
            EXPECT_EQ(headless_beeps(), 1);
            EXPECT_FALSE(document_changed());
        } else {
            EXPECT_EQ(headless_beeps(), 0);
            // Marked changed exactly when the lines are no longer as loaded.
            EXPECT_EQ(document_changed(), std::string(c.after) != "PQRSTUV" || c.last_after != 7);
        }
        EXPECT_TRUE(sent().empty());
    }
}

// F3 and F4 mark the document changed (the status row's mark, Escape's
// rescue file) when they move or remove text, and not when every line from
// the cursor on is blank: a blank line inserted or deleted at the end of the
// page changes nothing a save writes.
TEST_F(BlockCommandsTest, LineCommandsMarkTheDocumentChangedOnlyWhenTextMoves) {
    struct Case {
        const char* what;
        void (*command)();
        const char* page;  // lines 1..last_line
        int line;
        bool changed;
    } cases[] = {
        {"F3 above text", insert_line, "PQRS", 3, true},
        {"F4 on text", delete_line, "PQRS", 3, true},
        {"F4 on a blank line above text", delete_line, "PQ_S", 3, true},
        {"F3 on the last line of text", insert_line, "PQRS", 4, true},
        {"F3 on the trailing blank lines", insert_line, "PQRS__", 5, false},
        {"F4 on the trailing blank lines", delete_line, "PQRS__", 6, false},
        {"F3 past the end", insert_line, "PQRS", 6, false},
        {"F4 past the end", delete_line, "PQRS", 6, false},
        {"F4 on a new document", delete_line, "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_headless_editor();
        blank_document();
        load(c.page);
        cursor_on(c.line);
        c.command();
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_EQ(document_changed(), c.changed);
    }
}

TEST_F(BlockCommandsTest, KeysReachTheCommands) {
    load("PQRSTUV");
    cursor_on(2);
    headless_push_scan(SCAN_F1);   // start 2
    headless_push_scan(SCAN_DOWN);
    headless_push_scan(SCAN_F2);   // end 3
    headless_push_scan(SCAN_DOWN);
    headless_push_scan(SCAN_DOWN);
    headless_push_scan(SCAN_ALT_F5);  // copy above line 5
    command_loop();
    EXPECT_EQ(letters(1, g_edit.last_line), "PQRSQRTUV");
    EXPECT_EQ(g_edit.block_start, 2);
    EXPECT_EQ(g_edit.block_end, 3);

    g_edit.quit_requested = false;
    headless_push_scan(SCAN_ALT_F6);  // delete 2..3
    headless_push_scan(SCAN_F3);      // blank line at 5
    headless_push_scan(SCAN_F4);      // and gone again
    headless_push_scan(SCAN_F4);      // T goes
    command_loop();
    EXPECT_EQ(letters(1, g_edit.last_line), "PSQRUV");
    EXPECT_EQ(g_edit.block_start, 0);
    EXPECT_EQ(g_edit.block_end, 0);
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(BlockCommandsTest, EmptyDocumentLineCommands) {
    cursor_on(1, WINDOW_LEFT);
    set_line(1, "junk");
    g_edit.last_line = 0;
    insert_line();
    EXPECT_EQ(g_edit.last_line, 1);
    EXPECT_EQ(letter(1), '_');

    // F4 in a new document removes no document line: last_line stays 0, and
    // the insertion after it blanks line 1, not the hidden slot 0.
    reset_headless_editor();
    blank_document();
    set_line(0, std::string(LINE_TEXT, 'Z'));
    delete_line();
    EXPECT_EQ(g_edit.last_line, 0);
    EXPECT_EQ(letter(1), '_');
    delete_line();
    EXPECT_EQ(g_edit.last_line, 0);
    insert_line();
    EXPECT_EQ(g_edit.last_line, 1);
    EXPECT_EQ(letter(0), 'Z');
    EXPECT_EQ(letter(1), '_');
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(BlockCommandsTest, DeleteLineBelowTheEndKeepsTheDocumentEnd) {
    load("PQRST");
    cursor_on(5);
    delete_line();
    EXPECT_EQ(letters(1, 5), "PQRS_");
    EXPECT_EQ(g_edit.last_line, 4);
    delete_line();  // line 5 is already past the end: nothing to remove
    EXPECT_EQ(g_edit.last_line, 4);
    EXPECT_EQ(letters(1, 5), "PQRS_");
    insert_line();  // gap slot min(5, 5)
    EXPECT_EQ(g_edit.last_line, 5);
    EXPECT_EQ(letters(1, 5), "PQRS_");
    // Far below the end, many times over: S stays inside the document.
    cursor_on(12);
    for (int k = 0; k < 8; ++k) delete_line();
    EXPECT_EQ(g_edit.last_line, 5);
    EXPECT_EQ(letters(1, 5), "PQRS_");
}

TEST_F(BlockCommandsTest, BlockCopiedBelowTheEnd) {
    struct Case {
        const char* name;
        void (*command)();
        int line;
        const char* after;
        int last_after;
    };
    const Case cases[] = {
        {"copy two below the end", copy_block, 7, "PQRSTQR", 7},
        {"move two below the end", move_block, 7, "PSTQR", 5},
        {"copy far below the end", copy_block, 14, "PQRSTQR", 7},
        {"move far below the end", move_block, 14, "PSTQR", 5},
        {"copy one below the end", copy_block, 6, "PQRSTQR", 7},
        {"move one below the end", move_block, 6, "PSTQR", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_headless_editor();
        blank_document();
        load("PQRST");
        marks(2, 3);
        cursor_on(c.line);
        c.command();
        EXPECT_EQ(g_edit.last_line, c.last_after);
        EXPECT_EQ(letters(1, c.last_after), c.after);
        EXPECT_EQ(letters(c.last_after + 1, 15), std::string(static_cast<size_t>(15 - c.last_after), '_'));
    }
}

TEST_F(BlockCommandsTest, BlockReachingPastTheEndTakesOnlyDocumentLines) {
    struct Case {
        const char* name;
        void (*command)();
        int start, end, line;
        const char* after;
        int last_after;
        int start_after, end_after;
    };
    const Case cases[] = {
        {"delete a block wholly below the end", delete_block, 5, 6, 2, "PQR", 3, 0, 0},
        {"delete a block across the end", delete_block, 2, 6, 1, "P", 1, 0, 0},
        {"copy a block across the end", copy_block, 3, 8, 1, "RPQR", 4, 4, 9},
        {"move a block across the end", move_block, 2, 8, 1, "QRP", 3, 0, 0},
        {"copy a block wholly below the end", copy_block, 5, 6, 2, "PQR", 3, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_headless_editor();
        blank_document();
        load("PQR");
        marks(c.start, c.end);
        cursor_on(c.line);
        c.command();
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_EQ(g_edit.last_line, c.last_after);
        EXPECT_EQ(letters(1, c.last_after), c.after);
        EXPECT_EQ(letters(c.last_after + 1, 12), std::string(static_cast<size_t>(12 - c.last_after), '_'));
        EXPECT_EQ(g_edit.block_start, c.start_after);
        EXPECT_EQ(g_edit.block_end, c.end_after);
    }
}

// Alt-F6 of the lines down to the last one: the cursor that stood on them
// goes to the last line left, shown in the window, where Up and Down work.
TEST_F(BlockCommandsTest, DeletingTheLastLinesTakesTheCursorToTheLastLineLeft) {
    struct Case {
        int start, end, line, top;
        int line_after;
    } cases[] = {
        {30, 60, 60, 46, 29},  // the window held only deleted lines
        {30, 60, 45, 31, 29},
        {1, 60, 40, 30, 1},    // every line: line 1 of an empty page
        {30, 60, 20, 10, 20},  // above the block: the cursor stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " at " + std::to_string(c.line));
        reset_headless_editor();
        blank_document();
        for (int n = 1; n <= 60; ++n) set_line(n, "line " + std::to_string(n));
        g_edit.last_line = 60;
        marks(c.start, c.end);
        place_edit_cursor(52, WINDOW_TOP + c.line - c.top, c.top);
        delete_block();
        EXPECT_EQ(g_edit.current_line, c.line_after);
        EXPECT_EQ(g_edit.line_pos, 5);
        EXPECT_LE(g_edit.top_line, c.line_after);
        EXPECT_GE(g_edit.top_line + WINDOW_ROWS - 1, c.line_after);
        expect_window_repainted();
    }
}

TEST_F(BlockCommandsTest, OneMarkAloneIsNoBlock) {
    // F1 alone on line 3: marks 3..0. Every block command refuses.
    load("PQRSTUV");
    cursor_on(3);
    mark_block_start();
    EXPECT_EQ(g_edit.block_start, 3);
    EXPECT_EQ(g_edit.block_end, 0);
    for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r) EXPECT_FALSE(row_marked(r)) << r;
    for (void (*command)() : {copy_block, move_block, delete_block}) {
        headless_clear_beeps();
        command();
        EXPECT_EQ(headless_beeps(), 1);
        EXPECT_EQ(g_edit.block_start, 3);
        EXPECT_EQ(g_edit.block_end, 0);
    }
    EXPECT_EQ(letters(1, g_edit.last_line), "PQRSTUV");

    // F2 alone on line 3: marks 0..3, lines 1..3 highlighted; the hidden
    // slot 0 is never taken into a block.
    marks(0, 0);
    mark_block_end();
    EXPECT_EQ(g_edit.block_start, 0);
    EXPECT_EQ(g_edit.block_end, 3);
    for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r) EXPECT_EQ(row_marked(r), r < WINDOW_TOP + 3) << r;
    for (void (*command)() : {copy_block, move_block, delete_block}) {
        headless_clear_beeps();
        command();
        EXPECT_EQ(headless_beeps(), 1);
    }
    EXPECT_EQ(letter(0), 'Z');
    EXPECT_EQ(letters(1, g_edit.last_line), "PQRSTUV");

    // After a deletion both marks are 0: Alt-F6 twice deletes once.
    marks(2, 3);
    delete_block();
    headless_clear_beeps();
    delete_block();
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(letters(1, g_edit.last_line), "PSTUV");
    EXPECT_EQ(letter(0), 'Z');
}

// A refused line or block command beeps once and says why on the message
// row; the lines and the marks stay as they were.
TEST_F(BlockCommandsTest, ARefusalSaysWhy) {
    struct Case {
        const char* name;
        void (*command)();
        int last, start, end, line;
        const char* said;
    } cases[] = {
        {"copy with no block", copy_block, 7, 3, 0, 5, "Aucun bloc marqu\x82 (F1 et F2)"},
        {"move with no block", move_block, 7, 0, 3, 5, "Aucun bloc marqu\x82 (F1 et F2)"},
        {"delete with no block", delete_block, 7, 0, 0, 5, "Aucun bloc marqu\x82 (F1 et F2)"},
        {"move into the block", move_block, 7, 2, 5, 4, "Le curseur est dans le bloc"},
        {"move onto the block's last line", move_block, 7, 2, 5, 5, "Le curseur est dans le bloc"},
        {"copy past line 999", copy_block, 998, 3, 4, 10, "Pas de place : 999 lignes au plus"},
        {"move with a full store", move_block, 999, 998, 999, 5, "Pas de place : 999 lignes au plus"},
        {"F3 with a full store", insert_line, 999, 0, 0, 5, "Pas de place : 999 lignes au plus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_headless_editor();
        blank_document();
        for (int n = 1; n <= c.last; ++n) set_line(n, "line " + std::to_string(n));
        g_edit.last_line = static_cast<int16_t>(c.last);
        marks(c.start, c.end);
        g_edit.current_line = static_cast<int16_t>(c.line);
        const LineStore lines_before = g_lines;
        c.command();
        EXPECT_EQ(headless_beeps(), 1);
        const std::string said = c.said;
        EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL + 1, static_cast<int>(said.size()) + 2), said + "  ");
        EXPECT_EQ(std::memcmp(&g_lines, &lines_before, sizeof g_lines), 0);
        EXPECT_EQ(g_edit.block_start, c.start);
        EXPECT_EQ(g_edit.block_end, c.end);
    }
}

TEST_F(BlockCommandsTest, MarksStayOnTheirLineNumbers) {
    load("PQRSTUV");
    cursor_on(4);
    mark_block_start();
    cursor_on(5);
    mark_block_end();
    cursor_on(2);
    insert_line();
    EXPECT_EQ(letters(4, 6), "RST");
    EXPECT_EQ(g_edit.block_start, 4);
    EXPECT_EQ(g_edit.block_end, 5);
    EXPECT_FALSE(row_marked(WINDOW_TOP + 2));
    EXPECT_TRUE(row_marked(WINDOW_TOP + 3));
    EXPECT_TRUE(row_marked(WINDOW_TOP + 4));
    EXPECT_FALSE(row_marked(WINDOW_TOP + 5));

    // new_document keeps them too: blank lines 4 and 5 still highlighted.
    new_document();
    EXPECT_EQ(g_edit.block_start, 4);
    EXPECT_EQ(g_edit.block_end, 5);
    EXPECT_EQ(screen_text(WINDOW_TOP + 3, WINDOW_LEFT, LINE_TEXT), std::string(LINE_TEXT, ' '));
    EXPECT_TRUE(row_marked(WINDOW_TOP + 3));
    EXPECT_TRUE(row_marked(WINDOW_TOP + 4));
    EXPECT_FALSE(row_marked(WINDOW_TOP + 5));
}

TEST_F(BlockCommandsTest, PositionsPastTheTextTravelWithTheirLine) {
    load("PQRSTUV");
    // Positions 25..29 of line n hold the digit n, as typed there.
    for (int n = 1; n <= 7; ++n)
        for (int p = LINE_TEXT; p < LINE_WIDTH; ++p) line_slot(n)[p] = static_cast<unsigned char>('0' + n);
    auto tail = [](int n) { return std::string(reinterpret_cast<const char*>(line_slot(n)) + LINE_TEXT, 5); };
    auto tails = [&](int from, int to) {
        std::string out;
        for (int n = from; n <= to; ++n) out += tail(n).substr(0, 1);
        return out;
    };

    cursor_on(6);
    marks(2, 3);
    move_block();  // P S T Q R U V
    cursor_on(3);
    insert_line();  // P S _ T Q R U V
    EXPECT_EQ(letters(1, 8), "PS_TQRUV");
    EXPECT_EQ(tails(1, 8), "14 52367");
    EXPECT_EQ(tail(3), std::string(5, ' '));
    // The window shows them beside their line.
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(screen_text(WINDOW_TOP + n - 1, 72, 5), tail(n)) << n;

    cursor_on(2);
    marks(4, 5);
    copy_block();  // P T Q S _ T Q R U V
    EXPECT_EQ(letters(1, 10), "PTQS_TQRUV");
    EXPECT_EQ(tails(1, 10), "1524 52367");
    cursor_on(1);
    delete_line();
    EXPECT_EQ(tails(1, 10), "524 52367 ");
    cursor_on(2);
    marks(5, 6);  // T Q
    delete_block();
    EXPECT_EQ(letters(1, 7), "TQS_RUV");
    EXPECT_EQ(tails(1, 8), "524 367 ");

    // The new document fills all 30 positions of slots 1..999, not slot 0.
    line_slot(0)[LINE_TEXT] = '0';
    new_document();
    EXPECT_EQ(tail(0)[0], '0');
    for (int n : {1, 9, 999}) EXPECT_EQ(tail(n), std::string(5, ' ')) << n;
}

TEST_F(BlockCommandsTest, NewDocument) {
    load("PQRSTUV");
    place_edit_cursor(60, 15, 20);  // line 28, position 13
    g_edit.last_line = 40;
    marks(3, 5);
    g_output.byte_count = 1234;
    for (int c = SECONDS_COL; c < SECONDS_COL + SECONDS_WIDTH; ++c) {
        put_char_at(SECONDS_ROW, c, '9');
        put_attr_at(SECONDS_ROW, c, ATTR_TIMING);
    }
    put_char_at(MESSAGE_ROW, MESSAGE_COL, 'M');
    scribble_window();

    dispatch_scan(SCAN_ALT_F10);
    draw_screen();

    EXPECT_EQ(g_edit.cursor_col, WINDOW_LEFT);
    EXPECT_EQ(g_edit.cursor_row, WINDOW_TOP);
    EXPECT_EQ(g_edit.line_pos, 0);
    EXPECT_EQ(g_edit.top_line, 1);
    EXPECT_EQ(g_edit.current_line, 1);
    EXPECT_EQ(g_edit.last_line, 0);
    EXPECT_EQ(g_console.cursor_col, WINDOW_LEFT);
    EXPECT_EQ(g_console.cursor_row, WINDOW_TOP);
    EXPECT_EQ(g_edit.block_start, 3);
    EXPECT_EQ(g_edit.block_end, 5);
    EXPECT_EQ(letter(0), 'Z');
    EXPECT_EQ(letters(1, 20), std::string(20, '_'));
    expect_window_repainted();
    EXPECT_EQ(g_output.byte_count, 0);
    for (int c = SECONDS_COL; c < SECONDS_COL + SECONDS_WIDTH; ++c) {
        EXPECT_EQ(char_at(SECONDS_ROW, c), ' ');
        EXPECT_EQ(attr_at(SECONDS_ROW, c), ATTR_TEXT);
    }
    EXPECT_EQ(char_at(MESSAGE_ROW, MESSAGE_COL), 'M');
    EXPECT_EQ(headless_beeps(), 0);
    EXPECT_TRUE(sent().empty());
}

// At the bounds of the store a command either runs in full or is refused
// with one beep before it changes anything.
struct BoundsCase {
    const char* name;
    void (*command)();
    int last;          // last_line before
    int start, end;    // marks before
    int line;          // current_line
    bool refused;
    int last_after;    // when not refused
};

constexpr int kMinLast = std::numeric_limits<int16_t>::min();

const BoundsCase kBounds[] = {
    {"insert with a full store", insert_line, 999, 0, 0, 5, true, 0},
    {"insert filling the store", insert_line, 998, 0, 0, 5, false, 999},
    {"insert with the gap below slot 0", insert_line, -2, 0, 0, 1, true, 0},
    {"insert into slot 0", insert_line, -1, 0, 0, 1, false, 0},
    {"copy of two lines past slot 999", copy_block, 998, 3, 4, 10, true, 0},
    {"copy of one line filling the store", copy_block, 998, 3, 3, 10, false, 999},
    {"copy filling the store and pushing the marks to 999", copy_block, 997, 996, 997, 2, false, 999},
    {"copy pushing the marks past 999", copy_block, 10, 5, 998, 2, true, 0},
    {"copy of two lines with room for one", copy_block, 998, 997, 998, 2, true, 0},
    // Below the document end a block holds no line: nothing to copy, move
    // or delete, whatever the marks.
    {"copy with the document below line 1", copy_block, -2, 2, 3, 1, false, -2},
    {"copy of high marks past the end", copy_block, 10, 996, 998, 2, false, 10},
    {"move of high marks past the end", move_block, 10, 997, 999, 2, false, 10},
    {"delete of marks past 999", delete_block, 10, 1000, 1001, 1, false, 10},
    {"delete of a block below the end", delete_block, kMinLast + 1, 1, 2, 1, false, kMinLast + 1},
    {"move of the last lines of a full store", move_block, 999, 998, 999, 5, true, 0},
    {"empty block with a full store", copy_block, 999, 5, 2, 5, false, 999},
    {"empty block with the gap below slot 0", move_block, -5, 5, 2, 1, false, -5},
    // A line below the document end is no document line: last_line stays.
    {"delete a line far below the end", delete_line, -500, 0, 0, 1, false, -500},
    {"delete a line at the 16-bit minimum", delete_line, kMinLast, 0, 0, 1, false, kMinLast},
    {"delete the last lines of a full store", delete_block, 999, 998, 999, 5, false, 997},
};

TEST_F(BlockCommandsTest, BoundsOfTheStore) {
    for (const BoundsCase& c : kBounds) {
        SCOPED_TRACE(c.name);
        reset_headless_editor();
        blank_document();
        for (int n = 0; n < MAX_LINES; ++n) set_line(n, "line " + std::to_string(n));
        g_edit.last_line = static_cast<int16_t>(c.last);
        marks(c.start, c.end);
        place_edit_cursor(g_edit.cursor_col, WINDOW_TOP, c.line);
        const LineStore lines_before = g_lines;
        const EditState edit_before = g_edit;
        scribble_window();

        c.command();

        if (c.refused) {
            EXPECT_EQ(headless_beeps(), 1);
            EXPECT_EQ(std::memcmp(&g_lines, &lines_before, sizeof g_lines), 0);
            EXPECT_EQ(g_edit.last_line, edit_before.last_line);
            EXPECT_EQ(g_edit.block_start, edit_before.block_start);
            EXPECT_EQ(g_edit.block_end, edit_before.block_end);
        } else {
            EXPECT_EQ(headless_beeps(), 0);
            EXPECT_EQ(g_edit.last_line, c.last_after);
            EXPECT_GE(g_edit.block_start, 0);
            EXPECT_LE(g_edit.block_end, LAST_SLOT);
        }
        EXPECT_EQ(g_edit.current_line, c.line);
    }
}

TEST_F(BlockCommandsTest, FillingTheStoreKeepsEveryLine) {
    // Line 999 is the last one a copy may fill; the line that was there moves
    // no further than slot 999.
    for (int n = 1; n <= 998; ++n) set_line(n, "line " + std::to_string(n));
    g_edit.last_line = 998;
    marks(1, 1);
    cursor_on(2);
    copy_block();
    EXPECT_EQ(g_edit.last_line, 999);
    EXPECT_EQ(line_text(2), line_text(1));
    EXPECT_EQ(line_text(999).substr(0, 8), "line 998");
    copy_block();
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(g_edit.last_line, 999);
    EXPECT_EQ(line_text(999).substr(0, 8), "line 998");
}

}  // namespace
