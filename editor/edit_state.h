#pragma once
// The editor's global counters and the fixed places of the editor screen.
#include <cstdint>

struct EditState {
    int16_t cursor_col;    // screen column, 47 at the start of a line
    int16_t cursor_row;    // screen row, 7..21
    int16_t line_pos;      // always cursor_col - 47
    int16_t current_line;  // always top_line + cursor_row - 7
    int16_t top_line;      // line shown on row 7
    int16_t last_line;     // document end; no command takes it below 0
    int16_t block_start;   // marked block, 0 when unset
    int16_t block_end;
    bool quit_requested;
    bool document_changed;  // see note_document_changed
    bool insert_mode;       // Insert toggles: typing shifts the rest of the line right
};

extern EditState g_edit;

// Whether the text of the document (positions 0..24 of lines 1..999, what a
// save writes) may differ from what was last loaded or saved. Every command
// that changes that text notes it; a load (once its file is open), a save
// that wrote the file and a new document clear it. Escape writes a rescue
// file only while it is set.
// Undo and redo set it from a comparison with the text noted here.
inline void note_document_changed() { g_edit.document_changed = true; }
void note_document_unchanged();
inline bool document_changed() { return g_edit.document_changed; }

// Initial values: column 47, row 7, position 0, line 1, top line 1, last line 0, marks 0,
// document unchanged, overwrite mode.
void reset_edit_state();

// Places the edit cursor at screen column `col` and row `row` with line
// `top` on the window's first row. The two derived fields follow from them
// here and nowhere else: line_pos = col - 47, current_line = top + row - 7.
// Nothing is drawn and the hardware cursor is not moved.
void place_edit_cursor(int col, int row, int top);
// The cursor at position `pos` of line n, the window scrolled only when n lies
// outside it (n then stands on row 14, or as low as the top line 1 allows).
void show_edit_line(int n, int pos);

// Screen attributes.
constexpr uint8_t ATTR_TEXT   = 0x3E;
constexpr uint8_t ATTR_MARKED = 0x13;
constexpr uint8_t ATTR_TIMING = 0x3C;

// Edit window: rows 7..21, text columns 47..71; typing may reach column 76,
// the cursor column 77.
constexpr int WINDOW_TOP     = 7;
constexpr int WINDOW_BOTTOM  = 21;
constexpr int WINDOW_ROWS    = WINDOW_BOTTOM - WINDOW_TOP + 1;
constexpr int WINDOW_LEFT    = 47;
constexpr int CURSOR_COL_MAX = 77;

// Message row and the seconds field of the time estimate.
constexpr int MESSAGE_ROW    = 23;
constexpr int MESSAGE_COL    = 10;
constexpr int INPUT_COL      = 35;
constexpr int SECONDS_ROW    = 5;
constexpr int SECONDS_COL    = 35;
constexpr int SECONDS_WIDTH  = 4;
