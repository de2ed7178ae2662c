#include "editor/edit_state.h"

#include "console/text_console.h"

EditState g_edit{};

void reset_edit_state() {
    g_edit = EditState{};
    g_edit.cursor_col = WINDOW_LEFT;
    g_edit.cursor_row = WINDOW_TOP;
    g_edit.line_pos = 0;
    g_edit.current_line = 1;
    g_edit.top_line = 1;
    g_edit.last_line = 0;
    g_edit.block_start = 0;
    g_edit.block_end = 0;
    g_edit.quit_requested = false;
    g_edit.document_changed = false;
}

static void blank_cells(int row, int first_col, int count) {
    for (int c = first_col; c < first_col + count; ++c) {
        put_char_at(row, c, ' ');
        put_attr_at(row, c, ATTR_TEXT);
    }
}

void clear_message_row() { blank_cells(MESSAGE_ROW, 0, SCREEN_COLS); }
void clear_seconds_field() { blank_cells(SECONDS_ROW, SECONDS_COL, SECONDS_WIDTH); }
