#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/window.h"
#include "screenlib/help_pager.h"
#include "screenlib/screen_cache.h"
#include "screenlib/screen_library.h"
#include "screenlib/window_stack.h"
#include "screenlib_test_dir.h"
#include "editor/screen_view.h"
#include "support/editor_fixture.h"

namespace {

// Help page k for these tests: a 20x3 window at the same place on every page,
// filled with the letter 'a' + k - 1.
constexpr int PAGE_LEFT = 30, PAGE_TOP = 5, PAGE_RIGHT = 49, PAGE_BOTTOM = 7;

void write_help_pages() {
    for (int k = 1; k <= 10; ++k)
        write_file(numbered("help%d.scr", k),
                   solid_window(PAGE_LEFT, PAGE_TOP, PAGE_RIGHT, PAGE_BOTTOM, static_cast<uint8_t>('a' + k - 1), 0x70));
}

// Characters of row `row` as the cells stand, no frame drawn first.
std::string screen_text_now(int row, int col, int len) {
    std::string out;
    for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(char_at(row, c)));
    return out;
}

std::vector<uint8_t> screen_bytes() { return {g_console.cells, g_console.cells + SCREEN_BYTES}; }

// A console backend that notes, at every key read, which page is on the
// screen (the letter in the page's top-left cell, or '-' for the screen
// beneath) and where the cursor stands, then hands out scripted keys.
struct PageWatch {
    std::deque<int> keys;
    std::string pages;
    std::vector<std::vector<uint8_t>> screens;
    std::vector<std::pair<int, int>> cursors;
};
PageWatch g_watch;

void watch_present(void*, bool) {
    const uint8_t ch = char_at(PAGE_TOP - 1, PAGE_LEFT - 1);
    g_watch.pages.push_back(ch >= 'a' && ch <= 'j' ? static_cast<char>(ch) : '-');
    g_watch.screens.push_back(screen_bytes());
    g_watch.cursors.emplace_back(g_console.cursor_col, g_console.cursor_row);
}
int watch_read(void*) {
    if (g_watch.keys.empty()) return -1;
    const int k = g_watch.keys.front();
    g_watch.keys.pop_front();
    return k;
}
const ConsoleBackend kWatch{watch_read, watch_present, nullptr, nullptr, nullptr};

class HelpPagerTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        reset_screen_library();
        write_help_pages();
        // Something beneath the pages that the pager must give back.
        for (int i = 0; i < SCREEN_BYTES; ++i) g_console.cells[i] = static_cast<uint8_t>(i * 7);
        set_line(1, "CR");
        redraw_window();
    }
    void TearDown() override { reset_screen_library(); }
    void watch(std::initializer_list<int> keys) {
        g_watch = PageWatch{};
        g_watch.keys = keys;
        console_set_backend(&kWatch);
    }
    ScratchDir scratch;
};

TEST_F(HelpPagerTest, SpaceTurnsThroughTheTenPagesInOrder) {
    const std::vector<uint8_t> before = screen_bytes();
    watch({' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'z'});
    help_pager();
    EXPECT_EQ(g_watch.pages, "abcdefghij");
    EXPECT_EQ(g_watch.keys.size(), 1u);  // the pager returned after page 10
    for (const auto& [col, row] : g_watch.cursors) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 24);
    }
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(g_window_stack.depth, 0);
}

TEST_F(HelpPagerTest, AnyOtherKeyEndsThePagerAfterItsPage) {
    const std::vector<uint8_t> before = screen_bytes();
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        headless_console_install();
        for (int i = 1; i < k; ++i) headless_push_keys(" ");
        headless_push_keys("xq");
        help_pager();
        EXPECT_EQ(headless_pending_keys(), 1);
        EXPECT_EQ(screen_bytes(), before);
        EXPECT_EQ(g_window_stack.depth, 0);
    }
}

TEST_F(HelpPagerTest, EscapeAndEnterOnlyEndThePager) {
    headless_push_scan(SCAN_ALT_F1);
    headless_push_keys("\x1b");  // leaves the pager, not the program
    headless_push_scan(SCAN_ALT_F1);
    headless_push_keys("\r");  // leaves the pager, compiles nothing
    headless_push_keys("a");
    command_loop();
    EXPECT_EQ(line_text(1).substr(0, 3), "AR ");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(headless_beeps(), 0);
    EXPECT_EQ(g_edit.current_line, 1);
    EXPECT_EQ(g_edit.cursor_row, 7);
    EXPECT_EQ(headless_eof_reads(), 1);  // the loop ended at the end of the script only
}

// After Alt-F1 the frame is the editor's again: the page closed, the edit
// window drawn from the document.
TEST_F(HelpPagerTest, AltF1EndsWithTheEditWindowRedrawn) {
    set_line(1, "EFFACE");
    headless_push_scan(SCAN_ALT_F1);
    headless_push_keys("x");
    command_loop();
    EXPECT_EQ(screen_text(WINDOW_TOP, WINDOW_LEFT, 6), "EFFACE");
    EXPECT_EQ(g_window_stack.depth, 0);
}

// A frame drawn while a page is open shows the page over the editor's
// screen, whatever the edit window below it holds, with the cursor where the
// pager put it; once the page is closed the frame is the editor's again.
TEST_F(HelpPagerTest, FramesWhileAPageIsOpenShowItOverTheEditorsScreen) {
    write_file("over.scr", solid_window(45, 8, 60, 10, 'z', 0x70));  // over rows 7..9 of the edit window
    set_cursor(1, 24);
    ASSERT_EQ(open_window("over.scr"), WINDOW_OK);
    set_line(1, "EFFACE");
    draw_screen();
    EXPECT_EQ(screen_text_now(WINDOW_TOP, WINDOW_LEFT, 6), "zzzzzz");
    EXPECT_EQ(attr_at(WINDOW_TOP, WINDOW_LEFT), 0x70);
    EXPECT_EQ(g_console.cursor_col, 1);
    EXPECT_EQ(g_console.cursor_row, 24);
    close_window();
    EXPECT_EQ(screen_text(WINDOW_TOP, WINDOW_LEFT, 6), "EFFACE");
    EXPECT_EQ(g_console.cursor_col, WINDOW_LEFT);
}

TEST_F(HelpPagerTest, AnExtendedKeyIsOneKeyAndTypesNothing) {
    // Each extended key ends the pager whole: its scan code (72 'H', 77 'M',
    // 61 '=', and 32, the byte of the space bar) is never typed or taken for
    // a page turn afterwards.
    for (int scan : {int{SCAN_UP}, int{SCAN_RIGHT}, int{SCAN_F3}, 32}) {
        SCOPED_TRACE(scan);
        reset_headless_editor();
        write_help_pages();
        set_line(1, "CR");
        headless_push_scan(SCAN_ALT_F1);
        headless_push_keys(" ");  // page 2
        headless_push_scan(static_cast<uint8_t>(scan));
        command_loop();
        EXPECT_EQ(line_text(1).substr(0, 3), "CR ");
        EXPECT_EQ(g_edit.cursor_col, 47);
        EXPECT_EQ(g_window_stack.depth, 0);
        EXPECT_EQ(headless_pending_keys(), 0);
        EXPECT_EQ(headless_eof_reads(), 1);  // the loop then waited for the next key
    }
}

TEST_F(HelpPagerTest, AMissingPageShowsNothingButStillWaits) {
    std::filesystem::remove("help3.scr");
    const std::vector<uint8_t> before = screen_bytes();
    watch({' ', ' ', ' ', 'x', 'q'});
    help_pager();
    EXPECT_EQ(g_watch.pages, "ab-d");
    ASSERT_EQ(g_watch.screens.size(), 4u);
    EXPECT_EQ(g_watch.screens[2], before);
    EXPECT_EQ(g_watch.keys.size(), 1u);
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(HelpPagerTest, TheBuiltPagesOpenOverTheStartUpScreenFromAnyFolder) {
    // An empty current directory: the start-up screen and the pages come from
    // the directory the build writes them to.
    for (int k = 1; k <= 10; ++k) std::filesystem::remove(numbered("help%d.scr", k));
    set_data_dirs({VTXED_BUILD_DIR});
    console_reset();
    program_start();
    const std::vector<uint8_t> start = screen_bytes();
    EXPECT_EQ(start, read_file(std::string(VTXED_BUILD_DIR) + "/morvalis"));

    watch({' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    help_pager();
    ASSERT_EQ(g_watch.screens.size(), 10u);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t>& s = g_watch.screens[static_cast<size_t>(k - 1)];
        std::string top_row;
        for (int c = 0; c < SCREEN_COLS; ++c) top_row.push_back(static_cast<char>(s[static_cast<size_t>(c * 2)]));
        EXPECT_NE(top_row.find(numbered(" %d/10 ", k)), std::string::npos) << top_row;
    }
    EXPECT_EQ(screen_bytes(), start);
}

}  // namespace
