// Insert and overwrite, Delete, Home, control keys and Ctrl-V, on a headless
// editor through the command loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/commands.h"
#include "editor/status_row.h"
#include "editor/window.h"
#include "support/editor_fixture.h"

namespace {

using namespace std::string_literals;

// Each extended key is a zero byte followed by a scan code. The s suffix matters: built from a
// plain char pointer, the string would end at the leading zero and come out empty.
const std::string INS = "\0\x52"s;
const std::string DEL = "\0\x53"s;
const std::string HOME = "\0\x47"s;
const std::string LEFT = "\0\x4b"s;
const std::string RIGHT = "\0\x4d"s;

class EditingKeysTest : public EditorTest {
protected:
    // Clears the quit flag first, so one test can call this several times in a row. Editor state
    // carries over between calls: insert mode switched on by one run is still on in the next.
    void run(const std::string& keys) {
        g_edit.quit_requested = false;
        headless_push_keys(keys);
        command_loop();
    }
    // All 30 positions of line n.
    static std::string slot_text(int n) { return std::string(reinterpret_cast<const char*>(line_slot(n)), LINE_WIDTH); }
};

// Gives expected text the full slot width, since slots and the screen are compared over all
// LINE_WIDTH positions; a longer string would be cut.
std::string padded(std::string s) {
    s.resize(LINE_WIDTH, ' ');
    return s;
}

TEST_F(EditingKeysTest, KeysChangeTheLineAsTable) {
    // Positions count from 0, and 30 is one past the last. Only positions 0 to 24 count as text
    // for insertion and for the changed flag: with 24 letters an insertion moves the last from 23
    // to 24 and passes, with 25 it would move one from 24 to 25 and is refused with a beep.
    struct Case {
        const char* what;
        std::string line;  // line 1 before (padded to 30 with spaces)
        int pos;           // line position before the keys
        std::string keys;
        std::string after;  // line 1 after (padded)
        int pos_after;
        int beeps;
        bool changed;
    } cases[] = {
        {"overwrite is the start-up mode", "DOUBLEH", 0, "cv", "CVUBLEH", 2, 0, true},
        {"insert shifts the rest right", "DOUBLEH", 0, INS + "cv", "CVDOUBLEH", 2, 0, true},
        {"Insert again goes back to overwrite", "DOUBLEH", 0, INS + INS + "cv", "CVUBLEH", 2, 0, true},
        {"insert in the middle", "POS 0510", 6, INS + " ", "POS 05 10", 7, 0, true},
        {"insert that would push text past 24", "ABCDEFGHIJKLMNOPQRSTUVWXY", 3, INS + "Z", "ABCDEFGHIJKLMNOPQRSTUVWXY", 3, 1, false},
        {"insert at position 24 of a full line", "ABCDEFGHIJKLMNOPQRSTUVWX", 10, INS + "Z",
         "ABCDEFGHIJZKLMNOPQRSTUVWX", 11, 0, true},
        {"insert with a character past 24", "AB" + std::string(24, ' ') + "Q", 0, INS + "Z", "AB" + std::string(24, ' ') + "Q",
         0, 1, false},
        {"insert past the text", "AB", 27, INS + "Z", "AB" + std::string(25, ' ') + "Z", 28, 0, false},
        {"insert keeps the case of a quoted line", "\"bc", 1, INS + "a", "\"abc", 2, 0, true},
        {"insert before a quote keeps the case: the line starts with it", "\"bc", 0, INS + "a", "a\"bc", 1, 0, true},
        {"Delete takes the character under the cursor", "CVDOUBLEH", 0, DEL + DEL, "DOUBLEH", 0, 0, true},
        {"Delete pulls positions 25..29 into the text", std::string(25, 'A') + "BC", 0, DEL,
         std::string(24, 'A') + "BC", 0, 0, true},
        {"Delete past the text changes nothing saved", "AB" + std::string(24, ' ') + "QR", 26, DEL,
         "AB" + std::string(24, ' ') + "R", 26, 0, false},
        {"Delete at position 30 beeps", "AB", 30, DEL, "AB", 30, 1, false},
        {"Home goes to position 0", "EFFACE", 5, HOME + "X", "XFFACE", 1, 0, true},
        {"Home at position 0 stays", "EFFACE", 0, HOME, "EFFACE", 0, 0, false},
        {"a control key beeps and types nothing", "CR", 2, "\x03\x01\x09\x1c", "CR", 2, 4, false},
        {"Ctrl-V types the next byte raw", "CR", 2, "\x16\x03", "CR\x03", 3, 0, true},
        {"Ctrl-V keeps a letter's case", "", 0, "\x16" "a", "a", 1, 0, true},
        {"Ctrl-V then an extended key beeps", "CR", 2, "\x16" + LEFT, "CR", 2, 1, false},
        {"Ctrl-V at column 77 beeps", "", 30, "\x16\x03", "", 30, 1, false},
        {"Ctrl-V in insert mode shifts too", "CR", 0, INS + "\x16\x02", "\x02" "CR", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each row from a fresh editor. Otherwise insert mode left on by one row would turn
        // the next row's INS + INS into insert instead of overwrite, and beeps and sent codes
        // would add up.
        reset_headless_editor();
        program_start();
        const std::string before = padded(c.line);
        // Writes the slot directly, so no key is typed and the document still counts as unchanged;
        // last_line and the window must then be brought up to date by hand.
        std::memcpy(line_slot(1), before.data(), LINE_WIDTH);
        g_edit.last_line = 1;
        place_edit_cursor(WINDOW_LEFT + c.pos, WINDOW_TOP, 1);
        redraw_window();
        run(c.keys);
        EXPECT_EQ(slot_text(1), padded(c.after));
        EXPECT_EQ(g_edit.line_pos, c.pos_after);
        // The screen column and the line position must move together, also when a key is refused.
        EXPECT_EQ(g_edit.cursor_col, WINDOW_LEFT + c.pos_after);
        EXPECT_EQ(headless_beeps(), c.beeps);
        EXPECT_EQ(document_changed(), c.changed);
        // The window shows all 30 positions as they stand.
        EXPECT_EQ(screen_text(WINDOW_TOP, WINDOW_LEFT, LINE_WIDTH), padded(c.after));
        // The one byte is already there after program_start, so equality shows the keys added
        // nothing.
        EXPECT_EQ(sent(), std::vector<uint8_t>{0x11}) << "no key here sends a code";
    }
}

// An insertion refused because it would push text past position 25 says so
// on the message row until the next key, which then acts as usual.
TEST_F(EditingKeysTest, ARefusedInsertionSaysWhy) {
    program_start();
    set_line(1, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    g_edit.last_line = 1;
    g_edit.insert_mode = true;
    place_edit_cursor(WINDOW_LEFT + 3, WINDOW_TOP, 1);
    // Called directly rather than through the command loop, so the message can be read before a
    // next key clears it. The 25 letters fill positions 0 to 24, leaving no room.
    type_char('Z');
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, 45), "Insertion : le texte passerait la position 25");
    run(RIGHT);
    // Two columns wider than the 45-character message, to catch leftovers at its end.
    EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, 47), std::string(47, ' '));
    EXPECT_EQ(g_edit.line_pos, 4);
}

TEST_F(EditingKeysTest, InsertModeShowsOnTheStatusRowAndTypingExtendsTheDocument) {
    program_start();
    // rfind with position 0 tests for a prefix, so whatever follows on the row is ignored. The
    // column shown counts from 1, and the second number is last_line, still 0 here.
    EXPECT_EQ(status_row_text().rfind("Ligne 1/0  col 1  (sans nom)", 0), 0u);
    run(INS);
    update_status_row();
    EXPECT_EQ(status_row_text().rfind("Ligne 1/0  col 1  INS  (sans nom)", 0), 0u) << status_row_text();
    // A character inserted on a new document's first line makes it part of the page.
    run("a");
    EXPECT_EQ(g_edit.last_line, 1);
    update_status_row();
    // The asterisk after the name appears once the document has changed.
    EXPECT_EQ(status_row_text().rfind("Ligne 1/1  col 2  INS  (sans nom)*", 0), 0u) << status_row_text();
    run(INS);
    update_status_row();
    EXPECT_EQ(status_row_text().rfind("Ligne 1/1  col 2  (sans nom)*", 0), 0u) << status_row_text();
}

TEST_F(EditingKeysTest, ControlBytesAlreadyInALineStayAndCompile) {
    // An imported line holding a control byte keeps it: Enter sends it as
    // before, inside its text.
    program_start();
    set_line(1, "\"a\x07z\"");
    g_edit.last_line = 1;
    run("\r");
    EXPECT_EQ(line_text(1).substr(0, 5), "\"a\x07z\"");
    // The quotes delimit the text and are not sent; the 0x07 between the letters goes out as it
    // stands.
    EXPECT_EQ(sent(), (std::vector<uint8_t>{0x11, 'a', 0x07, 'z'}));
}

}  // namespace
