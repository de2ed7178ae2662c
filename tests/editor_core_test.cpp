// Program start, typing, Backspace, Enter and the port keys on a headless editor.
#include <gtest/gtest.h>

#include "editor/commands.h"
#include "editor/window.h"
#include "editor/message_row.h"
#include "support/editor_fixture.h"

namespace {

// Drives the headless editor with scripted keys and scan codes, then checks the codes sent, the
// stored lines, the screen cells and the beeps. Tests of the command loop begin with start(),
// whose cursor-on code 0x11 therefore heads their expected output; run() then feeds the loop,
// while dispatch_scan() hands over one extended key directly. State lives in globals such as
// g_edit and g_recording, so tests that try several cases reset the editor and start again for
// each. The window maps row 7 to top_line and column 47 to position 0: line = top_line + row - 7,
// position = column - 47.
class EditorCoreTest : public EditorTest {
protected:
    void start() { program_start(); }
    // Types `keys` through the command loop, which ends when the script runs out.
    void run(const std::string& keys) {
        // A test may call run() several times, so an end request left by an earlier run is cleared
        // before the loop starts on the new keys.
        g_edit.quit_requested = false;
        headless_push_keys(keys);
        command_loop();
    }
};

TEST_F(EditorCoreTest, StartBlanksLinesSendsCursorOnAndCountsIt) {
    start();
    EXPECT_EQ(sent(), std::vector<uint8_t>{0x11});
    EXPECT_EQ(g_output.byte_count, 1);
    ASSERT_EQ(g_recording.inits.size(), 1u);
    EXPECT_EQ(g_recording.inits[0].port, 0);
    EXPECT_EQ(g_recording.inits[0].params, 0x9A);
    EXPECT_EQ(line_text(1), std::string(25, ' '));
    EXPECT_EQ(line_text(999), std::string(25, ' '));
    EXPECT_EQ(line_char(0, 0), 0) << "slot 0 keeps its zero bytes";
    EXPECT_TRUE(g_console.block_cursor);
}

TEST_F(EditorCoreTest, EscapeOnTheFirstKeyEndsAfterTheCursorOnCodeOnly) {
    start();
    run("\x1b");
    EXPECT_TRUE(g_edit.quit_requested);
    EXPECT_EQ(sent(), std::vector<uint8_t>{0x11});
}

TEST_F(EditorCoreTest, TypingUpperCasesUnlessTheLineStartsWithAQuote) {
    start();
    run("cr\r\"Bonjour\r'bonjour\r");
    EXPECT_EQ(line_text(1).substr(0, 2), "CR");
    EXPECT_EQ(line_text(2).substr(0, 8), "\"Bonjour");
    EXPECT_EQ(line_text(3).substr(0, 8), "'bonjour");
    EXPECT_EQ(screen_text(7, 47, 2), "CR");
    EXPECT_EQ(screen_text(8, 47, 8), "\"Bonjour");
    EXPECT_EQ(attr_at(7, 47), ATTR_TEXT);
    // The quote test looks at position 0 when typing, wherever the cursor is.
    reset_headless_editor();
    // The reset also undoes the program start, so it has to run again before the lines can be
    // used.
    start();
    set_line(1, "\"");
    // Column 50 is position 3 (50 - 47), so the letters land at positions 3 and 4 while the quote
    // stays at position 0.
    place_edit_cursor(50, g_edit.cursor_row, g_edit.top_line);
    run("ab");
    EXPECT_EQ(line_text(1).substr(3, 2), "ab");
}

TEST_F(EditorCoreTest, EnterCompilesMovesDownAndExtendsTheDocument) {
    start();
    run("cr\r\r");
    // CR compiles to the two codes 0x1B 0x41 after the start's 0x11; the blank second line adds
    // nothing.
    EXPECT_EQ(sent(), (std::vector<uint8_t>{0x11, 0x1B, 0x41}));
    EXPECT_EQ(g_edit.current_line, 3);
    EXPECT_EQ(g_edit.last_line, 3);
    EXPECT_EQ(g_edit.cursor_row, 9);
    EXPECT_EQ(g_edit.cursor_col, 47);
    EXPECT_EQ(g_edit.line_pos, 0);
    EXPECT_EQ(headless_beeps(), 0) << "a blank line is silent";
}

TEST_F(EditorCoreTest, UnknownLineBeepsThreeTimesAndStillMovesOn) {
    start();
    run("xyz\r");
    EXPECT_EQ(headless_beeps(), 3);
    EXPECT_EQ(g_edit.current_line, 2);
}

TEST_F(EditorCoreTest, EnterOnRow21ScrollsTheWindow) {
    start();
    for (int i = 0; i < 14; ++i) run("\r");
    ASSERT_EQ(g_edit.cursor_row, 21);
    set_line(15, "VALIDE");
    set_line(16, "HOME");
    run("\r");
    EXPECT_EQ(g_edit.cursor_row, 21);
    // The cursor cannot go below row 21, so top_line rises instead: 2 + 21 - 7 = 16, the new
    // current line.
    EXPECT_EQ(g_edit.top_line, 2);
    EXPECT_EQ(g_edit.current_line, 16);
    EXPECT_EQ(screen_text(20, 47, 6), "VALIDE") << "line 15 moved up to row 20";
    EXPECT_EQ(screen_text(21, 47, 4), "HOME");
}

TEST_F(EditorCoreTest, EnterAboveTheBottomRowLeavesTheWindowWhereItIs) {
    start();
    set_line(4, "@");
    run("\r");
    EXPECT_EQ(g_edit.top_line, 1);
    EXPECT_EQ(g_edit.cursor_row, 8);
    EXPECT_EQ(screen_text(10, 47, 1), "@");
}

TEST_F(EditorCoreTest, BackspaceErasesAndAtPositionZeroDoesNothing) {
    start();
    run("CX\b");
    EXPECT_EQ(line_text(1).substr(0, 2), "C ");
    // Two characters take the cursor from column 47 to 49, and Backspace brings it back to 48, the
    // cell it blanks.
    EXPECT_EQ(g_edit.cursor_col, 48);
    EXPECT_EQ(char_at(7, 48), ' ');
    run("\b\b\b");  // the second and third stand at position 0
    EXPECT_EQ(line_text(1), std::string(25, ' '));
    EXPECT_EQ(char_at(7, 47), ' ');
    EXPECT_EQ(g_edit.line_pos, 0);
    EXPECT_EQ(g_edit.cursor_col, 47);
    EXPECT_EQ(headless_beeps(), 0);
    run("\r");
    EXPECT_EQ(headless_beeps(), 0) << "the line is blank, not a byte 8";
    EXPECT_EQ(sent(), std::vector<uint8_t>{0x11});
}

TEST_F(EditorCoreTest, TypingOnALinePastTheEndMakesItPartOfTheDocument) {
    struct Case {
        const char* what;
        int last_before;
        int line;  // the cursor's line, on the window's first rows
        int pos;   // its line position
        std::string keys;
        int last_after;
        int beeps;
    } cases[] = {
        {"first line of a new document", 0, 1, 0, "CR", 1, 0},
        {"a line two past the end", 3, 5, 0, "X", 5, 0},
        {"a line inside the document", 6, 2, 0, "X", 6, 0},
        {"Backspace past the end types nothing", 0, 1, 4, "\b", 0, 0},
        {"a character refused at column 77", 0, 1, 30, "X", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_headless_editor();
        start();
        // Set after start(), so that the program start cannot replace the case's value.
        g_edit.last_line = static_cast<int16_t>(c.last_before);
        place_edit_cursor(WINDOW_LEFT + c.pos, WINDOW_TOP + c.line - 1, g_edit.top_line);
        run(c.keys);
        EXPECT_EQ(g_edit.last_line, c.last_after);
        EXPECT_EQ(g_edit.current_line, c.line);
        EXPECT_EQ(headless_beeps(), c.beeps);
    }
}

TEST_F(EditorCoreTest, ALineTypedWithoutEnterSurvivesTheLineCommands) {
    // A new document's first line, typed without Enter, then F3 on it: the
    // line moves down instead of being taken for the gap slot.
    start();
    run("CR");
    dispatch_scan(SCAN_F3);
    EXPECT_EQ(line_text(1), std::string(25, ' '));
    EXPECT_EQ(line_text(2).substr(0, 3), "CR ");
    EXPECT_EQ(g_edit.last_line, 2);
}

// A change is noted when a key alters one of the 25 stored bytes, and it stays noted: A followed
// by Backspace counts although the line is blank again. Position 25 lies just past those bytes, so
// a letter there does not count. The insert case gives its length, 3, because the string begins
// with a zero byte that would otherwise end it.
TEST_F(EditorCoreTest, TypingNotesAChangedDocumentAndMovingDoesNot) {
    struct Case {
        const char* what;
        std::string keys;
        int scan;  // an extended key after the keys, 0 for none
        int pos;   // line position before the keys
        bool changed;
    } cases[] = {
        {"a character", "A", 0, 0, true},
        {"Backspace of a character typed", "A\b", 0, 0, true},
        {"Backspace of a space", "\b", 0, 3, false},
        {"a space typed over a space", " ", 0, 0, false},
        {"a space inserted into a blank line", std::string("\0R ", 3), 0, 0, false},
        {"Backspace at position 0", "\b", 0, 0, false},
        {"a character past the text, position 25", "A", 0, 25, false},
        {"Enter on a blank line", "\r", 0, 0, false},
        {"cursor keys", "", SCAN_RIGHT, 0, false},
        {"a refused character at column 77", "A", 0, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_headless_editor();
        start();
        place_edit_cursor(WINDOW_LEFT + c.pos, g_edit.cursor_row, g_edit.top_line);
        EXPECT_FALSE(document_changed());
        // The loop is started by hand rather than through run(), because the extended key must be
        // queued behind the characters before the loop begins.
        headless_push_keys(c.keys);
        if (c.scan != 0) headless_push_scan(static_cast<uint8_t>(c.scan));
        g_edit.quit_requested = false;
        command_loop();
        EXPECT_EQ(document_changed(), c.changed);
    }
}

TEST_F(EditorCoreTest, TypingStopsAtColumn77WithABeep) {
    start();
    // Thirty characters fill columns 47 to 76 exactly and leave the cursor on 77 without a beep;
    // the next one is refused.
    run(std::string(30, 'A'));
    EXPECT_EQ(g_edit.cursor_col, 77);
    EXPECT_EQ(headless_beeps(), 0);
    EXPECT_EQ(char_at(7, 76), 'A');
    EXPECT_EQ(line_char(1, 29), 'A');
    run("B");
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(g_edit.cursor_col, 77);
    EXPECT_EQ(char_at(7, 77), 0) << "nothing written at column 77";
}

TEST_F(EditorCoreTest, RedrawPaintsAllThirtyPositionsOfALine) {
    // What was typed at positions 25..29 shows in columns 72..76, and only
    // while its line is on that row: a scroll takes it along.
    start();
    // The text covers positions 0 to 26, so its last two letters stand in columns 72 and 73,
    // beyond the 25-character record.
    run(std::string(27, 'A'));
    // Stray marks go on the screen only: the redraw must replace the two inside columns 47 to 76
    // and leave the one at column 77.
    put_char_at(7, 73, '#');
    put_char_at(8, 72, '#');
    put_char_at(7, 77, '@');
    redraw_window();
    EXPECT_EQ(screen_text(7, 47, 30), std::string(27, 'A') + "   ");
    EXPECT_EQ(screen_text(8, 72, 5), "     ");
    for (int c = 47; c <= 76; ++c) EXPECT_EQ(attr_at(7, c), ATTR_TEXT) << c;
    EXPECT_EQ(char_at(7, 77), '@') << "column 77 is the cursor's, never painted";
    g_edit.top_line = 2;
    redraw_window();
    EXPECT_EQ(screen_text(7, 47, 30), std::string(30, ' '));
    g_edit.top_line = 1;
    g_edit.block_start = 1;
    g_edit.block_end = 1;
    redraw_window();
    for (int c = 47; c <= 76; ++c) EXPECT_EQ(attr_at(7, c), ATTR_MARKED) << c;
}

TEST_F(EditorCoreTest, PortKeysInitTheirPortButSendingStaysOnPort0) {
    start();
    dispatch_scan(SCAN_F6);
    dispatch_scan(SCAN_F5);
    // One init comes from the program start, then one from F6 for port 1 and one from F5 for port
    // 0.
    ASSERT_EQ(g_recording.inits.size(), 3u);
    EXPECT_EQ(g_recording.inits[1].port, 1);
    EXPECT_EQ(g_recording.inits[1].params, 0x9A);
    EXPECT_EQ(g_recording.inits[2].port, 0);
    // Port 1 is chosen again before sending, so the port 0 recorded below cannot be a result of
    // the earlier F5.
    dispatch_scan(SCAN_F6);
    send_code(0x111);
    EXPECT_EQ(g_recording.sent.back(), 0x11) << "only the low 8 bits go out";
    EXPECT_EQ(g_recording.ports.back(), 0);
}

TEST_F(EditorCoreTest, UnboundAndOutOfRangeScanCodesDoNothing) {
    start();
    // A copy of the whole screen buffer, so that a change to any cell shows up, not just one near
    // the cursor.
    const std::vector<uint8_t> before(g_console.cells, g_console.cells + SCREEN_BYTES);
    for (int scan : {0, 1, 58, 84, 103, 114, 200, 255}) dispatch_scan(scan);
    EXPECT_EQ(sent(), std::vector<uint8_t>{0x11});
    EXPECT_EQ(std::vector<uint8_t>(g_console.cells, g_console.cells + SCREEN_BYTES), before);
    EXPECT_EQ(g_edit.current_line, 1);
    EXPECT_EQ(g_edit.cursor_col, 47);
}

TEST_F(EditorCoreTest, EnterOnLine999CompilesButStaysInTheStore) {
    start();
    // The bottom row with top_line 985 gives 985 + 21 - 7 = 999, the last line of the store.
    place_edit_cursor(g_edit.cursor_col, 21, 985);  // line 999
    g_edit.last_line = 999;
    set_line(999, "EFFACE");
    run("\r");
    // The line is compiled before the move is refused, so its code 0x0C still goes out; the single
    // beep and the unchanged top_line belong to the refused move.
    EXPECT_EQ(sent().back(), 0x0C);
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(g_edit.current_line, 999);
    EXPECT_EQ(g_edit.last_line, 999);
    EXPECT_EQ(g_edit.top_line, 985);
}

}  // namespace

// A failure message covers the row from column 10 to its end, whatever was
// there before, and one too long for the row ends with "..." in its last
// cells.
TEST_F(EditorCoreTest, FailureMessageLeavesNothingStaleAndCutsTooLongText) {
    // Longer than the 70 cells from column 10 to the row's end, so 67 characters remain in front
    // of the three dots.
    const std::string long_text(100, 'x');
    struct Case {
        std::string before, text, shown;
    } cases[] = {
        {std::string(70, '#'), " Court", std::string(" Court").append(64, ' ')},
        {"", long_text, std::string(67, 'x').append("...")},
        // The leading space gives way to a longer text; exactly 70 cells are no cut.
        {"", std::string(" ").append(70, 'y'), std::string(70, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 8));
        clear_message_row();
        // Fills the message cells with old text, so that a short message has to blank the rest: "
        // Court" takes 6 cells and 64 spaces follow.
        for (size_t i = 0; i < c.before.size(); ++i)
            put_char_at(MESSAGE_ROW, MESSAGE_COL + static_cast<int>(i), static_cast<uint8_t>(c.before[i]));
        show_failure_message(c.text.c_str());
        EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, SCREEN_COLS - MESSAGE_COL), c.shown);
        // The colour is checked in the padding cells too, not just under the message's letters.
        for (int col = MESSAGE_COL; col < SCREEN_COLS; ++col) EXPECT_EQ(attr_at(MESSAGE_ROW, col), ATTR_TEXT) << col;
        dismiss_failure_message();
    }
}
