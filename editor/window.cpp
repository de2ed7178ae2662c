/*
 * Rebuilds the edit window's characters and attributes from the line store, using g_edit's scroll
 * position and block bounds.
 */
#include "editor/window.h"

#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"

void redraw_window() {
    for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r) {
        const int n = g_edit.top_line + (r - WINDOW_TOP);
        const bool marked = g_edit.block_start <= n && n <= g_edit.block_end;
        for (int j = 0; j < LINE_WIDTH; ++j) {
            put_char_at(r, WINDOW_LEFT + j, line_char(n, j));
            put_attr_at(r, WINDOW_LEFT + j, marked ? ATTR_MARKED : ATTR_TEXT);
        }
    }
}
