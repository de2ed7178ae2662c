// Find, go to line and the text a prompt offers (F10's name, the last text
// searched), through the command loop of a headless editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <iterator>
#include <string>

#include "console/cp437.h"
#include "editor/document_file.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "editor/search.h"
#include "editor/source_file.h"
#include "editor/window.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"

namespace {

std::string scan(int s) { return std::string(1, '\0') + static_cast<char>(s); }
const std::string FIND = "\x17", GOTO = "\x1f";

class SearchTest : public EditorTest {
protected:
    void run(const std::string& keys) {
        g_edit.quit_requested = false;
        headless_push_keys(keys);
        command_loop();
    }
    // Lines 1..count hold "L<n>", line 7 "POS 05 10", line 12 "\"pos 07 01",
    // line 40 "X" and "POS" at position 25.
    static void page(int count) {
        program_start();
        for (int n = 1; n <= count; ++n) {
            std::string text = "L";
            text += std::to_string(n);
            set_line(n, text);
        }
        set_line(7, "POS 05 10");
        set_line(12, "\"pos 07 01");
        if (count >= 40) {
            set_line(40, "X");
            std::memcpy(line_slot(40) + 25, "POS", 3);
        }
        g_edit.last_line = static_cast<int16_t>(count);
        note_document_unchanged();
        reset_history();
        redraw_window();
    }
    static int line() { return g_edit.current_line; }
    static int pos() { return g_edit.line_pos; }
    static std::string message() { return screen_text(MESSAGE_ROW, MESSAGE_COL, 35); }
};

TEST(SearchLines, FindsTheNextLineFromTheOneAfterAndWraps) {
    EditorTest::reset_headless_editor();
    blank_document();
    EditorTest::set_line(2, "CR");
    EditorTest::set_line(5, "  cr bleu");
    EditorTest::set_line(6, "FIL 01 01 03 40 B");
    std::memcpy(line_slot(9) + 27, "Cr", 2);
    struct Case {
        const char* text;
        int from, last;
        int line, pos;
    } cases[] = {
        {"CR", 1, 9, 2, 0},    {"CR", 2, 9, 5, 2},  {"cR", 5, 9, 9, 27}, {"CR", 9, 9, 2, 0},
        {"CR", 5, 8, 2, 0},    {"CR", 2, 4, 2, 0},  {"40 B", 1, 9, 6, 13}, {"CRX", 1, 9, 0, 0},
        {"CR", 0, 9, 2, 0},    {"CR", 50, 9, 2, 0}, {"", 1, 9, 0, 0},    {"CR", 1, 0, 0, 0},
        {"03 40 B", 6, 6, 6, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from) + " last " + std::to_string(c.last));
        const FoundText f = search_lines(c.text, c.from, c.last);
        EXPECT_EQ(f.line, c.line);
        if (c.line != 0) {
            EXPECT_EQ(f.pos, c.pos);
        }
    }
}

TEST_F(SearchTest, FindGoesToTheTextAndRepeatingItFindsTheNext) {
    page(60);
    run(FIND + "pos\r");
    EXPECT_EQ(line(), 7);
    EXPECT_EQ(pos(), 0);
    EXPECT_EQ(g_edit.cursor_row, WINDOW_TOP + 6) << "line 7 is in the window: no scroll";
    EXPECT_EQ(message(), std::string(35, ' '));
    // The prompt offers the last text: Enter finds the next line.
    run(FIND + "\r");
    EXPECT_EQ(line(), 12);
    EXPECT_EQ(pos(), 1);
    // Alt-W without the prompt; line 40 is off the window, which scrolls.
    run(scan(SCAN_ALT_W));
    EXPECT_EQ(line(), 40);
    EXPECT_EQ(pos(), 25);
    EXPECT_EQ(g_edit.cursor_row, WINDOW_TOP + 7);
    EXPECT_EQ(screen_text(WINDOW_TOP + 7, WINDOW_LEFT + 25, 3), "POS");
    // Past the end the search goes on from line 1, and says so until the next
    // key (the command loop, given one key more, would take the note away).
    find_next();
    EXPECT_EQ(line(), 7);
    EXPECT_EQ(message().substr(0, 27), " Recherche reprise au d\x82" "but") << "in PC bytes";
    run(scan(SCAN_RIGHT));
    EXPECT_EQ(message(), std::string(35, ' '));
    // Typing replaces the offered text.
    run(FIND + "l59\r");
    EXPECT_EQ(line(), 59);
    EXPECT_EQ(headless_beeps(), 0);
    EXPECT_EQ(history_undo_depth(), 0u) << "nothing in the document changed";
    EXPECT_EQ(sent(), std::vector<uint8_t>{0x11});
}

TEST_F(SearchTest, FindOfATextNowhereBeepsAndCancelsChangeNothing) {
    page(20);
    place_edit_cursor(WINDOW_LEFT + 3, WINDOW_TOP + 2, 1);
    for (const std::string& keys : {FIND + "zz\r", FIND + "\b\b\r", FIND + "pos\x1b", scan(SCAN_ALT_F7) + "\r"}) {
        SCOPED_TRACE(keys);
        headless_clear_beeps();
        run(keys);
        EXPECT_EQ(line(), 3);
        EXPECT_EQ(pos(), 3);
    }
    headless_clear_beeps();
    headless_push_keys("\b\bzz\r");
    find_text();
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(message().substr(0, 18), " Texte introuvable");
}

TEST_F(SearchTest, GoToLineTakesANumberInsideTheDocument) {
    struct Case {
        std::string keys;
        int line;  // 0: nothing moves
        int beeps;
        int top;
    } cases[] = {
        {GOTO + "5\r", 5, 0, 1},      {GOTO + "007\r", 7, 0, 1},       {GOTO + "500\r", 500, 0, 493},
        {GOTO + "600\r", 600, 0, 593}, {GOTO + "601\r", 0, 1, 1},       {GOTO + "0\r", 0, 1, 1},
        {GOTO + "1a\r", 0, 1, 1},     {GOTO + "-3\r", 0, 1, 1},         {GOTO + "\r", 0, 0, 1},
        {GOTO + "12\x1b", 0, 0, 1},   {scan(SCAN_ALT_F8) + "9\r", 9, 0, 1}, {scan(SCAN_ALT_G) + "15\r", 15, 0, 1},
        {GOTO + "16\r", 16, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        reset_headless_editor();
        page(600);
        place_edit_cursor(WINDOW_LEFT + 4, WINDOW_TOP + 2, 1);
        run(c.keys);
        EXPECT_EQ(line(), c.line == 0 ? 3 : c.line);
        EXPECT_EQ(pos(), c.line == 0 ? 4 : 0);
        EXPECT_EQ(g_edit.top_line, c.top);
        EXPECT_EQ(headless_beeps(), c.beeps);
        EXPECT_EQ(message(), std::string(35, ' '));
        EXPECT_EQ(screen_text(g_edit.cursor_row, WINDOW_LEFT, 4), line_text(g_edit.current_line).substr(0, 4));
    }
    // A new document: line 1 is the only one.
    reset_headless_editor();
    program_start();
    run(GOTO + "1\r" + GOTO + "2\r");
    EXPECT_EQ(line(), 1);
    EXPECT_EQ(headless_beeps(), 1);
}

// Go to line takes digits only; a refusal says why until the next key.
TEST_F(SearchTest, GoToLineRefusalsSayWhy) {
    const std::string digits = cp437_from_utf8(" Numéro de ligne : chiffres seulement");
    struct Case {
        const char* answer;
        std::string said;
    } cases[] = {
        {" 7", digits},
        {"7 ", digits},
        {"12abc", digits},
        {"+7", digits},
        {"601", " Ligne hors du document (1-600)"},
        {"0", " Ligne hors du document (1-600)"},
        {"9999999", " Ligne hors du document (1-600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        reset_headless_editor();
        page(600);
        place_edit_cursor(WINDOW_LEFT + 4, WINDOW_TOP + 2, 1);
        headless_push_keys(std::string(c.answer) + "\r");
        go_to_line();
        EXPECT_EQ(line(), 3);
        EXPECT_GE(headless_beeps(), 1);
        // (A message longer than 35 cells gives up its leading space.)
        std::string said = screen_text(MESSAGE_ROW, MESSAGE_COL, 46);
        said.erase(0, said.find_first_not_of(' '));
        EXPECT_EQ(said.substr(0, c.said.size() - 1), c.said.substr(1));
    }
}

TEST_F(SearchTest, F10OffersTheNameLastLoadedOrSavedAndF9Nothing) {
    TempCwd cwd("vtxed-search");
    std::ofstream("page.src", std::ios::binary) << std::string(25, 'P');
    const auto file = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    program_start();
    run(scan(SCAN_F9) + "page\r");
    ASSERT_EQ(line_text(1), std::string(25, 'P'));
    // Enter saves under the name offered, through the overwrite question.
    run("Q");
    run(scan(SCAN_F10) + "\ro");
    EXPECT_EQ(file("page.src"), std::string("Q") + std::string(24, 'P'));
    EXPECT_FALSE(document_changed());
    // F9 offers nothing: Enter alone cancels, the change typed stays.
    run("R");
    run(scan(SCAN_F9) + "\r");
    EXPECT_EQ(line_text(1)[1], 'R');
    // Backspace edits the name offered (page.src less ".src", then 2).
    run(scan(SCAN_F10) + "\b\b\b\b2\r");
    EXPECT_EQ(file("page2.src").substr(0, 2), "QR");
    EXPECT_EQ(std::string(document_file_name()), "page2.src");
    // A character typed first replaces it whole.
    run(scan(SCAN_F10) + "new\r");
    EXPECT_EQ(file("new.src").substr(0, 2), "QR");
    EXPECT_EQ(std::string(document_file_name()), "new.src");
    // Escape cancels with a name offered as without one.
    run("S");
    run(scan(SCAN_F10) + "\x1b");
    EXPECT_EQ(file("new.src").substr(0, 3), "QRP");
    EXPECT_TRUE(document_changed());
    EXPECT_EQ(headless_beeps(), 0);
}

}  // namespace
