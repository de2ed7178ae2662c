// Several pages open: each keeps its own lines, cursor, marks, history, file
// and changed mark across switches; Alt-F4 / Alt-F5 take the block marked in
// another page, and undo takes each page's half back in that page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "editor/document_file.h"
#include "editor/history.h"
#include "editor/open_pages.h"
#include "editor/preview.h"
#include "editor/rescue.h"
#include "editor/source_file.h"
#include "editor/status_row.h"
#include "output/output_channel.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"

namespace {

using namespace std::string_literals;

std::string scan(int s) { return std::string(1, '\0') + static_cast<char>(s); }
const std::string OPEN = scan(SCAN_ALT_F9), NEXT = scan(SCAN_ALT_S), PREV = scan(SCAN_ALT_P);
const std::string LIST = scan(SCAN_ALT_L), MOVE = scan(SCAN_ALT_F4), COPY = scan(SCAN_ALT_F5);
const std::string UNDO = scan(SCAN_ALT_U), REDO = scan(SCAN_ALT_E), MARK1 = scan(SCAN_F1), MARK2 = scan(SCAN_F2);
const std::string DOWN = scan(SCAN_DOWN), UP = scan(SCAN_UP), LOAD = scan(SCAN_F9), SAVE = scan(SCAN_F10);

void write_page(const char* name, const std::vector<std::string>& lines) {
    std::string out;
    for (std::string l : lines) {
        l.resize(LINE_TEXT, ' ');
        out += l;
    }
    std::ofstream(name, std::ios::binary) << out;
}

// Page i's lines 1.. up to its last line of text, trailing spaces cut, joined by '|'.
std::string page_doc(int i) {
    const LineStore& s = page_lines(i);
    int last = 0;
    for (int n = 1; n <= LAST_SLOT; ++n)
        for (int p = 0; p < LINE_TEXT; ++p)
            if (s.slot[n][p] != ' ') last = n;
    std::string out;
    for (int n = 1; n <= last; ++n) {
        std::string t(reinterpret_cast<const char*>(s.slot[n]), LINE_TEXT);
        t.erase(t.find_last_not_of(' ') + 1);
        if (n > 1) out += "|";
        out += t;
    }
    return out;
}

class OpenPagesTest : public EditorTest {
protected:
    TempCwd cwd_{"pages"};
    void SetUp() override {
        EditorTest::SetUp();
        write_page("a.src", {"A1", "A2", "A3"});
        write_page("b.src", {"B1", "B2"});
        write_page("c.src", {"C1"});
        load_named_source("a.src");
        reset_history();
    }
    void run(const std::string& keys) {
        g_edit.quit_requested = false;
        headless_push_keys(keys);
        command_loop();
    }
};

struct Case {
    const char* name;
    std::string keys;  // after a.src is loaded and b.src opened with Alt-F9
    std::vector<std::string> docs;
    int current;
    std::vector<bool> changed;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"opened", "", {"A1|A2|A3", "B1|B2"}, 1, {false, false}},
        {"next_wraps", NEXT + NEXT, {"A1|A2|A3", "B1|B2"}, 1, {false, false}},
        {"previous", PREV, {"A1|A2|A3", "B1|B2"}, 0, {false, false}},
        {"typing_stays_on_its_page", "X"s + PREV + DOWN + "Y", {"A1|Y2|A3", "X1|B2"}, 0, {true, true}},
        {"copy_block_from_the_other_page", PREV + DOWN + MARK1 + DOWN + MARK2 + NEXT + DOWN + COPY,
         {"A1|A2|A3", "B1|A2|A3|B2"}, 1, {false, true}},
        {"move_block_from_the_other_page", PREV + DOWN + MARK1 + MARK2 + NEXT + MOVE,
         {"A1|A3", "A2|B1|B2"}, 1, {true, true}},
        {"undo_here_takes_back_the_moved_lines", PREV + DOWN + MARK1 + MARK2 + NEXT + MOVE + UNDO,
         {"A1|A3", "B1|B2"}, 1, {true, false}},
        {"undo_there_takes_back_their_removal", PREV + DOWN + MARK1 + MARK2 + NEXT + MOVE + PREV + UNDO,
         {"A1|A2|A3", "A2|B1|B2"}, 0, {false, true}},
        {"undo_and_redo_in_both", PREV + DOWN + MARK1 + MARK2 + NEXT + MOVE + UNDO + PREV + UNDO + REDO + NEXT + REDO,
         {"A1|A3", "A2|B1|B2"}, 1, {true, true}},
        {"undo_is_the_pages_own", "X"s + PREV + UNDO, {"A1|A2|A3", "X1|B2"}, 0, {false, true}},
        {"a_block_here_is_moved_here", MARK1 + MARK2 + DOWN + DOWN + MOVE + PREV + DOWN + MARK1 + MARK2 + NEXT,
         {"A1|A2|A3", "B2|B1"}, 1, {false, true}},
        {"f9_replaces_only_this_page", LOAD + "c\r", {"A1|A2|A3", "C1"}, 1, {false, false}},
        {"third_page", OPEN + "c\r" + NEXT, {"A1|A2|A3", "B1|B2", "C1"}, 0, {false, false, false}},
        {"open_again_goes_to_it", OPEN + "a\r", {"A1|A2|A3", "B1|B2"}, 0, {false, false}},
        {"missing_file_opens_nothing", OPEN + "nothere\r", {"A1|A2|A3", "B1|B2"}, 1, {false, false}},
        {"cancelled_prompt", OPEN + "\x1b", {"A1|A2|A3", "B1|B2"}, 1, {false, false}},
        {"list_picks_with_arrows", LIST + UP + "\r", {"A1|A2|A3", "B1|B2"}, 0, {false, false}},
        {"list_left_with_escape", LIST + UP + "\x1b", {"A1|A2|A3", "B1|B2"}, 1, {false, false}},
    };
    return c;
}

template <class T>
std::string case_name(const ::testing::TestParamInfo<T>& p) {
    return p.param.name;
}

class OpenPagesTable : public OpenPagesTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OpenPagesTable, EachPageKeepsItsOwn) {
    const Case& c = GetParam();
    run(OPEN + "b\r" + c.keys);
    ASSERT_EQ(c.changed.size(), c.docs.size());
    ASSERT_EQ(g_pages.count, static_cast<int>(c.docs.size()));
    EXPECT_EQ(g_pages.current, c.current);
    for (int i = 0; i < g_pages.count; ++i) {
        EXPECT_EQ(page_doc(i), c.docs[static_cast<size_t>(i)]) << "page " << i + 1;
        EXPECT_EQ(page_changed(i), c.changed[static_cast<size_t>(i)]) << "page " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OpenPagesTable, ::testing::ValuesIn(cases()), case_name<Case>);

// The list's seconds are End's: at COM1's speed, a quarter of the time at 4800 baud.
TEST_F(OpenPagesTest, TheListsSecondsFollowTheLineSpeed) {
    write_page("d.src", {"EFFACE", "\"bonjour a tous\"", "POS 05 10", "\"et a bientot\""});
    run(OPEN + "d\r");
    ASSERT_STREQ(page_file_name(g_pages.current), "d.src");
    const double at_1200 = page_seconds(g_pages.current);
    ASSERT_GT(at_1200, 0.2);
    for (int baud : {300, 1200, 4800, 9600}) {
        set_line_baud(baud);
        EXPECT_DOUBLE_EQ(page_seconds(g_pages.current), at_1200 * 1200 / baud) << baud;
        EXPECT_DOUBLE_EQ(page_seconds(0), 0.0) << "a.src sends no code";
    }
}

// A block of another page that this page has no room for: one beep, the
// reason on the message row, and both pages as they were.
TEST_F(OpenPagesTest, ABlockFromAnotherPageWithNoRoomHereSaysWhy) {
    std::vector<std::string> full;
    for (int n = 1; n <= LAST_SLOT; ++n) full.push_back(std::string("F").append(std::to_string(n)));
    write_page("full.src", full);
    for (void (*command)() : {copy_block_across, move_block_across}) {
        SCOPED_TRACE(command == copy_block_across ? "copy" : "move");
        run(OPEN + "full\r" + PREV + DOWN + MARK1 + MARK2 + NEXT);
        headless_clear_beeps();
        command();
        EXPECT_EQ(headless_beeps(), 1);
        EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL + 1, 35), "Pas de place : 999 lignes au plus  ");
        EXPECT_EQ(page_doc(0), "A1|A2|A3");
        EXPECT_EQ(page_doc(1).substr(0, 6), "F1|F2|");
        EXPECT_FALSE(page_changed(0));
        EXPECT_FALSE(page_changed(1));
    }
}

TEST_F(OpenPagesTest, CursorMarksFileAndStatusRowFollowThePage) {
    run(DOWN + DOWN + MARK1 + OPEN + "b\r" + DOWN);
    EXPECT_EQ(g_edit.current_line, 2);
    EXPECT_EQ(g_edit.block_start, 0);
    EXPECT_STREQ(document_file_name(), "b.src");
    EXPECT_NE(status_row_text().find("2/2 b.src"), std::string::npos) << status_row_text();
    run("Z"s + PREV);
    EXPECT_EQ(g_edit.current_line, 3);
    EXPECT_EQ(g_edit.block_start, 3);
    EXPECT_STREQ(document_file_name(), "a.src");
    EXPECT_NE(status_row_text().find("1/2 a.src"), std::string::npos) << status_row_text();
    EXPECT_EQ(page_edit(1).current_line, 2);
    EXPECT_STREQ(page_file_name(1), "b.src");
    // The window shows this page's lines.
    EXPECT_EQ(screen_text(WINDOW_TOP, WINDOW_LEFT, 2), "A1");
    // A save writes this page to its own file.
    run(NEXT + SAVE + "\rO");
    std::ifstream in("b.src", std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(b.substr(0, 2), "B1");
    EXPECT_EQ(b.substr(25, 2), "Z2");
    EXPECT_FALSE(page_changed(1));
}

TEST_F(OpenPagesTest, TheBuiltInTerminalShowsThePageBeingEdited) {
    write_page("d.src", {"\"D"});
    run(OPEN + "d\r");
    EXPECT_EQ(g_preview.term.screen.cells[1][0].code, 'D') << "the page just opened, as its lines draw it";
    EXPECT_EQ(g_recording.sent.size(), 0u) << "nothing sent for it";
    run(PREV);
    EXPECT_NE(g_preview.term.screen.cells[1][0].code, 'D') << "a's terminal, as a left it";
    run(NEXT);
    EXPECT_EQ(g_preview.term.screen.cells[1][0].code, 'D');
}

TEST_F(OpenPagesTest, OneBoundOnPagesOpen) {
    for (int i = 0; i < MAX_OPEN_PAGES + 2; ++i) {
        std::string stem = "p";
        stem += std::to_string(i);
        std::string text = "P";
        text += std::to_string(i);
        write_page((stem + ".src").c_str(), {text});
        // The last one directly, so that its message is still on the row.
        if (i + 1 < MAX_OPEN_PAGES + 2) {
            run(OPEN + stem + "\r");
        } else {
            headless_push_keys(stem + "\r");
            dispatch_scan(SCAN_ALT_F9);
        }
    }
    EXPECT_EQ(g_pages.count, MAX_OPEN_PAGES);
    EXPECT_EQ(page_doc(MAX_OPEN_PAGES - 1), std::string("P") += std::to_string(MAX_OPEN_PAGES - 2));
    EXPECT_NE(cp437_to_utf8(EditorTest::screen_text(MESSAGE_ROW, MESSAGE_COL, 30)).find("16 pages ouvertes au plus"),
              std::string::npos);
}

TEST_F(OpenPagesTest, ASinglePageHasNoOtherToGoTo) {
    dispatch_scan(SCAN_ALT_S);
    EXPECT_EQ(g_pages.count, 1);
    EXPECT_NE(EditorTest::screen_text(MESSAGE_ROW, MESSAGE_COL, 25).find("Une seule page ouverte"), std::string::npos);
    EXPECT_EQ(status_row_text().find("1/1"), std::string::npos);
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What rescue_report says, as text.
std::string rescue_report_text() {
    FILE* f = std::tmpfile();
    rescue_report(fileno(f));
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
}

TEST_F(OpenPagesTest, EscapeKeepsEachChangedPageInItsOwnRescueFileAndNamesThemAll) {
    run(OPEN + "b\r" + OPEN + "c\r" + "Q" + PREV + PREV + "W");
    ASSERT_EQ(g_pages.count, 3);
    const std::string stem = "vtxed-rescue-" + std::to_string(::getpid());
    const std::string written = rescue_on_quit();
    EXPECT_EQ(written, stem + ".src");
    // a.src (current, changed) and c.src (changed) each in a file; b.src, unchanged, in none.
    EXPECT_EQ(read_all(stem + ".src").substr(0, 2), "W1");
    EXPECT_EQ(read_all(stem + "-2.src").substr(0, 2), "Q1");
    EXPECT_FALSE(std::filesystem::exists(stem + "-3.src"));
    const std::string report = rescue_report_text();
    EXPECT_NE(report.find("vtxed : page 1/3 a.src est gardée dans le fichier de secours " + stem + ".src\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("vtxed : page 3/3 c.src est gardée dans le fichier de secours " + stem + "-2.src\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("2/3"), std::string::npos) << report;
}

TEST_F(OpenPagesTest, ASignalKeepsThePageEditedAndEveryChangedOne) {
    run(OPEN + "b\r" + "Q" + OPEN + "c\r");
    // The page edited (c, unchanged) is kept as a single page always was; a
    // (unchanged) is not, b (changed) is.
    const std::string stem = "vtxed-rescue-" + std::to_string(::getpid());
    // Pages are kept in their order; the name returned is the edited page's.
    EXPECT_EQ(std::string(rescue_write()), stem + "-2.src");
    EXPECT_EQ(read_all(stem + ".src").substr(0, 2), "Q1");
    EXPECT_EQ(read_all(stem + "-2.src").substr(0, 2), "C1");
    EXPECT_FALSE(std::filesystem::exists(stem + "-3.src"));
}

TEST_F(OpenPagesTest, EscapeWithNoPageChangedWritesNothing) {
    run(OPEN + "b\r" + "Q" + PREV + UNDO + NEXT + UNDO);
    EXPECT_FALSE(page_changed(0));
    EXPECT_FALSE(page_changed(1));
    EXPECT_TRUE(rescue_on_quit().empty());
    EXPECT_FALSE(std::filesystem::exists("vtxed-rescue-" + std::to_string(::getpid()) + ".src"));
}

}  // namespace

namespace {
// The cell where the list's bottom edge crosses the edit window's first row
// (two pages open), as each key read's frame shows it.
std::vector<uint8_t> g_cells_at_reads;
std::string g_list_keys;
int list_read(void*) {
    g_cells_at_reads.push_back(char_at(WINDOW_TOP, WINDOW_LEFT));
    if (g_list_keys.empty()) return -1;
    const int k = static_cast<uint8_t>(g_list_keys[0]);
    g_list_keys.erase(0, 1);
    return k;
}
const ConsoleBackend kListWatch{list_read, nullptr, nullptr, nullptr, nullptr};
}  // namespace

// The list of open pages stands over the edit window in every frame while it
// is open, and the window is the page's again once it closes.
TEST_F(OpenPagesTest, TheListStandsOverTheEditWindowWhileItIsOpen) {
    run(OPEN + "b\r");
    ASSERT_EQ(g_pages.count, 2);
    g_cells_at_reads.clear();
    g_list_keys = LIST + DOWN + "\x1b";
    console_set_backend(&kListWatch);
    g_edit.quit_requested = false;
    command_loop();
    // Reads: Alt-L (0, scan), Down (0, scan) in the list, Escape ends it, then the loop's
    // next read ends the script.
    ASSERT_GE(g_cells_at_reads.size(), 5u);
    EXPECT_EQ(g_cells_at_reads[2], 0xCD) << "the list's bottom edge, not the page's line";
    EXPECT_EQ(g_cells_at_reads[4], 0xCD);
    EXPECT_EQ(g_cells_at_reads.back(), 'B') << "the page's first line once the list is closed";
}
