// Cursor movement and paging: where each key leaves the window and the
// cursor, and the frame drawn from that.
#include <string>
#include <vector>

#include "editor/commands.h"
#include "support/editor_fixture.h"

namespace {

class MovementTest : public EditorTest {
protected:
    // The base set-up runs first, then the document is filled. Numbering starts at 1 because
    // top_line 1 is the first line the window shows.
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
        // Every line shows its number, so the window shows which lines it holds.
        for (int n = 1; n < MAX_LINES; ++n) set_line(n, std::to_string(n) + "L");
    }

    static void place(int top, int row, int col, int last) {
        place_edit_cursor(col, row, top);
        g_edit.last_line = static_cast<int16_t>(last);
    }
};

struct MoveCase {
    const char* name;
    int scan;
    int top, row, col, last;  // before
    int want_top, want_line, want_row, want_col;
    int beeps;
};

const MoveCase kMoves[] = {
    // At program start.
    {"Down at start", SCAN_DOWN, 1, 7, 47, 0, 1, 1, 7, 47, 0},
    {"PgDn at start", SCAN_PGDN, 1, 7, 47, 0, 1, 1, 7, 47, 0},
    {"Up at start", SCAN_UP, 1, 7, 47, 0, 1, 1, 7, 47, 0},
    {"Left at start", SCAN_LEFT, 1, 7, 47, 0, 1, 1, 7, 47, 0},
    {"Right at start", SCAN_RIGHT, 1, 7, 47, 0, 1, 1, 7, 48, 0},
    // Up and Down.
    {"Up inside the window", SCAN_UP, 5, 12, 55, 40, 5, 9, 11, 55, 0},
    {"Up on row 7 scrolls", SCAN_UP, 8, 7, 52, 40, 7, 7, 7, 52, 0},
    {"Down inside the window", SCAN_DOWN, 1, 10, 50, 20, 1, 5, 11, 50, 0},
    {"Down on row 21 scrolls", SCAN_DOWN, 1, 21, 50, 20, 2, 16, 21, 50, 0},
    {"Down on last_line", SCAN_DOWN, 1, 9, 50, 3, 1, 3, 9, 50, 0},
    {"Down below last_line", SCAN_DOWN, 1, 11, 50, 3, 1, 5, 11, 50, 0},
    // Left and Right.
    {"Left", SCAN_LEFT, 1, 9, 60, 3, 1, 3, 9, 59, 0},
    {"Right at column 77 beeps", SCAN_RIGHT, 1, 9, 77, 3, 1, 3, 9, 77, 1},
    // PgUp.
    {"PgUp from top 10 row 21", SCAN_PGUP, 10, 21, 60, 40, 1, 1, 7, 47, 0},
    {"PgUp from top 16 row 21", SCAN_PGUP, 16, 21, 60, 40, 1, 15, 21, 60, 0},
    {"PgUp from top 31", SCAN_PGUP, 31, 10, 55, 60, 16, 19, 10, 55, 0},
    {"PgUp at line 1", SCAN_PGUP, 1, 7, 55, 60, 1, 1, 7, 47, 0},
    // PgDn.
    {"PgDn with last_line 31", SCAN_PGDN, 1, 12, 55, 31, 16, 21, 12, 55, 0},
    {"PgDn with last_line 30", SCAN_PGDN, 1, 12, 55, 30, 15, 15, 7, 47, 0},
    {"PgDn again at the end", SCAN_PGDN, 15, 7, 47, 30, 15, 15, 7, 47, 0},
    {"PgDn with last_line 16", SCAN_PGDN, 1, 9, 50, 16, 1, 1, 7, 47, 0},
    {"PgDn with last_line 5", SCAN_PGDN, 1, 11, 50, 5, 1, 1, 7, 47, 0},
    {"PgDn below the end of a negative last_line", SCAN_PGDN, 1, 8, 50, -3, 1, 1, 7, 47, 0},
    {"PgDn near a full store", SCAN_PGDN, 980, 21, 60, 999, 984, 984, 7, 47, 0},
    // last_line - 15 lies below the 16-bit range: still line 1.
    {"PgDn with last_line at -32754", SCAN_PGDN, 1, 12, 50, -32754, 1, 1, 7, 47, 0},
    {"PgDn with last_line at its 16-bit minimum", SCAN_PGDN, 1, 12, 50, -32768, 1, 1, 7, 47, 0},
};

TEST_F(MovementTest, WhereEachKeyLeavesTheCursor) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        reset_headless_editor();
        place(c.top, c.row, c.col, c.last);
        g_edit.block_start = 4;
        g_edit.block_end = 2;

        dispatch_scan(c.scan);

        EXPECT_EQ(g_edit.top_line, c.want_top);
        EXPECT_EQ(g_edit.current_line, c.want_line);
        EXPECT_EQ(g_edit.cursor_row, c.want_row);
        EXPECT_EQ(g_edit.cursor_col, c.want_col);
        EXPECT_EQ(g_edit.line_pos, c.want_col - WINDOW_LEFT);
        EXPECT_EQ(headless_beeps(), c.beeps);
        // The frame: the window from the top line, the cursor on the edit position.
        EXPECT_EQ(screen_text(WINDOW_TOP, WINDOW_LEFT, 4), line_text(c.want_top).substr(0, 4));
        EXPECT_EQ(g_console.cursor_col, c.want_col);
        EXPECT_EQ(g_console.cursor_row, c.want_row);
        // Nothing but the cursor and the window changes.
        EXPECT_EQ(g_edit.last_line, c.last);
        EXPECT_EQ(g_edit.block_start, 4);
        EXPECT_EQ(g_edit.block_end, 2);
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(MovementTest, RightReachesColumn77ThenBeeps) {
    for (int i = 0; i < 30; ++i) headless_push_scan(SCAN_RIGHT);
    command_loop();
    EXPECT_EQ(g_edit.cursor_col, 77);
    EXPECT_EQ(g_edit.line_pos, 30);
    EXPECT_EQ(headless_beeps(), 0);

    // Cleared so that a quit request left from the first run cannot end the second before its key
    // is read.
    g_edit.quit_requested = false;
    headless_push_scan(SCAN_RIGHT);
    command_loop();
    EXPECT_EQ(g_edit.cursor_col, 77);
    EXPECT_EQ(headless_beeps(), 1);
}

TEST_F(MovementTest, PagingKeepsTheCursorWithinTheDocument) {
    // From line 1 of a 40-line document PgDn steps by pages and stops on
    // last_line - 15; Down then reaches last_line and no further.
    place(1, 7, 47, 40);
    // The limit is 40 - 15 = 25: the second page would reach 31 and is held at 25, and the third
    // stays there.
    const int want_tops[] = {16, 25, 25};
    for (int want : want_tops) {
        page_down();
        EXPECT_EQ(g_edit.top_line, want);
        EXPECT_EQ(g_edit.current_line, want);
    }
    for (int i = 0; i < 30; ++i) cursor_down();
    EXPECT_EQ(g_edit.current_line, 40);
    EXPECT_EQ(g_edit.cursor_row, WINDOW_BOTTOM);
    EXPECT_EQ(g_edit.top_line, 26);
    for (int i = 0; i < 60; ++i) cursor_up();
    EXPECT_EQ(g_edit.current_line, 1);
    EXPECT_EQ(g_edit.top_line, 1);
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(MovementTest, EarlierLineCompiledAgainAfterUp) {
    // A line typed and sent, then reached again with Up and sent once more.
    for (int n = 1; n <= 2; ++n) set_line(n, "");
    headless_push_keys("EFFACE\r");
    headless_push_scan(SCAN_UP);
    headless_push_keys("\r");
    command_loop();
    const std::vector<uint8_t> codes = sent();
    // Two empty halves would compare equal, so an empty result has to fail here.
    ASSERT_FALSE(codes.empty());
    ASSERT_EQ(codes.size() % 2, 0u);
    const size_t half = codes.size() / 2;
    EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + static_cast<long>(half)),
              std::vector<uint8_t>(codes.begin() + static_cast<long>(half), codes.end()));
    EXPECT_EQ(g_edit.current_line, 2);
    EXPECT_EQ(g_edit.last_line, 2);
    EXPECT_EQ(headless_beeps(), 0);
}

}  // namespace
