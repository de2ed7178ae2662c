// Program start, typing, Backspace, Enter and the port keys on a headless editor.
#include <gtest/gtest.h>

#include "editor/commands.h"
#include "editor/window.h"
#include "support/editor_fixture.h"

namespace {

class EditorCoreTest : public EditorTest {
protected:
    void start() { program_start(); }
    // Types `keys` through the command loop, which ends when the script runs out.
    void run(const std::string& keys) {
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
    run("cr\r\"Bonjour\r");
    EXPECT_EQ(line_text(1).substr(0, 2), "CR");
    EXPECT_EQ(line_text(2).substr(0, 8), "\"Bonjour");
    EXPECT_EQ(screen_text(7, 47, 2), "CR");
    EXPECT_EQ(screen_text(8, 47, 8), "\"Bonjour");
    EXPECT_EQ(attr_at(7, 47), ATTR_TEXT);
    // The quote test looks at position 0 when typing, wherever the cursor is.
    reset_headless_editor();
    start();
    set_line(1, "\"");
    g_edit.cursor_col = 50;
    g_edit.line_pos = 3;
    run("ab");
    EXPECT_EQ(line_text(1).substr(3, 2), "ab");
}

TEST_F(EditorCoreTest, EnterCompilesMovesDownAndExtendsTheDocument) {
    start();
    run("cr\r\r");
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
    EXPECT_EQ(g_edit.top_line, 2);
    EXPECT_EQ(g_edit.current_line, 16);
    EXPECT_EQ(screen_text(20, 47, 6), "VALIDE") << "line 15 moved up to row 20";
    EXPECT_EQ(screen_text(21, 47, 4), "HOME");
}

TEST_F(EditorCoreTest, EnterBelowRow21DoesNotRepaint) {
    start();
    put_char_at(10, 47, '@');
    run("\r");
    EXPECT_EQ(char_at(10, 47), '@');
}

TEST_F(EditorCoreTest, BackspaceErasesAndAtPositionZeroTypesByte8) {
    start();
    run("CX\b");
    EXPECT_EQ(line_text(1).substr(0, 2), "C ");
    EXPECT_EQ(g_edit.cursor_col, 48);
    EXPECT_EQ(char_at(7, 48), ' ');
    run("\b\b");  // the second Backspace stands at position 0
    EXPECT_EQ(line_char(1, 0), 8);
    EXPECT_EQ(char_at(7, 47), 8);
    EXPECT_EQ(g_edit.line_pos, 1);
    headless_clear_beeps();
    run("\r");
    EXPECT_EQ(headless_beeps(), 3);
}

TEST_F(EditorCoreTest, TypingStopsAtColumn77WithABeep) {
    start();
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

TEST_F(EditorCoreTest, RedrawLeavesColumns72To76Alone) {
    start();
    run(std::string(27, 'A'));
    put_char_at(7, 73, '#');
    redraw_window();
    EXPECT_EQ(char_at(7, 71), 'A');
    EXPECT_EQ(char_at(7, 72), 'A') << "typed at position 25, not repainted";
    EXPECT_EQ(char_at(7, 73), '#');
}

TEST_F(EditorCoreTest, PortKeysInitTheirPortButSendingStaysOnPort0) {
    start();
    dispatch_scan(SCAN_F6);
    dispatch_scan(SCAN_F5);
    ASSERT_EQ(g_recording.inits.size(), 3u);
    EXPECT_EQ(g_recording.inits[1].port, 1);
    EXPECT_EQ(g_recording.inits[1].params, 0x9A);
    EXPECT_EQ(g_recording.inits[2].port, 0);
    dispatch_scan(SCAN_F6);
    send_code(0x111);
    EXPECT_EQ(g_recording.sent.back(), 0x11) << "only the low 8 bits go out";
    EXPECT_EQ(g_recording.ports.back(), 0);
}

TEST_F(EditorCoreTest, UnboundAndOutOfRangeScanCodesDoNothing) {
    start();
    const std::vector<uint8_t> before(g_console.cells, g_console.cells + SCREEN_BYTES);
    for (int scan : {0, 1, 58, 66, 71, 82, 83, 84, 103, 106, 110, 112, 114, 200, 255}) dispatch_scan(scan);
    EXPECT_EQ(sent(), std::vector<uint8_t>{0x11});
    EXPECT_EQ(std::vector<uint8_t>(g_console.cells, g_console.cells + SCREEN_BYTES), before);
    EXPECT_EQ(g_edit.current_line, 1);
    EXPECT_EQ(g_edit.cursor_col, 47);
}

TEST_F(EditorCoreTest, EnterOnLine999CompilesButStaysInTheStore) {
    start();
    g_edit.top_line = 985;
    g_edit.cursor_row = 21;
    g_edit.current_line = 999;
    g_edit.last_line = 999;
    set_line(999, "EFFACE");
    run("\r");
    EXPECT_EQ(sent().back(), 0x0C);
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(g_edit.current_line, 999);
    EXPECT_EQ(g_edit.last_line, 999);
    EXPECT_EQ(g_edit.top_line, 985);
}

}  // namespace
