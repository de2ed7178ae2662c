/*
 * Keeps the editor's one shared state; resets and jumps to a line both go through the same cursor
 * placement, which keeps the derived fields in step.
 */
#include "editor/edit_state.h"

#include "editor/document_file.h"

EditState g_edit{};

void reset_edit_state() {
    g_edit = EditState{};
    // Must follow the zero fill, which leaves column, row and top line at 0, outside the window.
    place_edit_cursor(WINDOW_LEFT, WINDOW_TOP, 1);
    g_edit.last_line = 0;
    g_edit.block_start = 0;
    g_edit.block_end = 0;
    g_edit.quit_requested = false;
    g_edit.document_changed = false;
    g_edit.insert_mode = false;
}

void note_document_unchanged() {
    note_document_text_saved();
}

void place_edit_cursor(int col, int row, int top) {
    g_edit.cursor_col = static_cast<int16_t>(col);
    g_edit.cursor_row = static_cast<int16_t>(row);
    g_edit.top_line = static_cast<int16_t>(top);
    g_edit.line_pos = static_cast<int16_t>(col - WINDOW_LEFT);
    g_edit.current_line = static_cast<int16_t>(top + row - WINDOW_TOP);
}

void show_edit_line(int n, int pos) {
    int top = g_edit.top_line;
    if (n < top || n > top + WINDOW_ROWS - 1) top = n - WINDOW_ROWS / 2 < 1 ? 1 : n - WINDOW_ROWS / 2;
    place_edit_cursor(WINDOW_LEFT + pos, WINDOW_TOP + (n - top), top);
}
