// Cursor movement and paging: Up, Down, Left, Right, Home, PgUp, PgDn. They
// change only the cursor and window fields of g_edit (through
// place_edit_cursor) and read last_line.
//
// Bounds: none of them can leave the store. Down and PgDn never take the
// cursor past last_line, which no command lets pass 999; Up and PgUp never
// take it above line 1.
#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/edit_state.h"

namespace {
constexpr int PAGE_LINES = WINDOW_ROWS;
}  // namespace

void cursor_up() {
    if (g_edit.cursor_row > WINDOW_TOP) {
        place_edit_cursor(g_edit.cursor_col, g_edit.cursor_row - 1, g_edit.top_line);
    } else if (g_edit.current_line > 1) {
        // Row 7: the window scrolls down one line under the cursor.
        place_edit_cursor(g_edit.cursor_col, g_edit.cursor_row, g_edit.top_line - 1);
    }
}

void cursor_down() {
    if (g_edit.current_line >= g_edit.last_line) {
        // At or past the document end: nothing moves.
    } else if (g_edit.cursor_row < WINDOW_BOTTOM) {
        place_edit_cursor(g_edit.cursor_col, g_edit.cursor_row + 1, g_edit.top_line);
    } else {
        // Row 21: the window scrolls up one line under the cursor.
        place_edit_cursor(g_edit.cursor_col, g_edit.cursor_row, g_edit.top_line + 1);
    }
}

void cursor_left() {
    if (g_edit.cursor_col > WINDOW_LEFT) place_edit_cursor(g_edit.cursor_col - 1, g_edit.cursor_row, g_edit.top_line);
}

void cursor_right() {
    if (g_edit.cursor_col < CURSOR_COL_MAX) {
        place_edit_cursor(g_edit.cursor_col + 1, g_edit.cursor_row, g_edit.top_line);
    } else {
        beep();
    }
}

void cursor_home() {
    place_edit_cursor(WINDOW_LEFT, g_edit.cursor_row, g_edit.top_line);
}

void page_up() {
    // Within the first page: line 1, row 7, column 47.
    if (g_edit.top_line - PAGE_LINES < 1 || g_edit.current_line - PAGE_LINES < 1)
        place_edit_cursor(WINDOW_LEFT, WINDOW_TOP, 1);
    else
        place_edit_cursor(g_edit.cursor_col, g_edit.cursor_row, g_edit.top_line - PAGE_LINES);
}

void page_down() {
    // Past the last full page the window shows lines last_line-15 to
    // last_line-1 with the cursor on the first of them (line 1 when the
    // document is shorter). The last page's top is worked out in int: near
    // the 16-bit minimum of last_line it would wrap to a large positive line
    // number.
    const int last_top = g_edit.last_line - PAGE_LINES;
    if (g_edit.top_line + PAGE_LINES > last_top)
        place_edit_cursor(WINDOW_LEFT, WINDOW_TOP, last_top < 1 ? 1 : last_top);
    else
        place_edit_cursor(g_edit.cursor_col, g_edit.cursor_row, g_edit.top_line + PAGE_LINES);
}
