#pragma once
// Repaints the 15 rows of the edit window from the line store: all 30
// positions of line top_line + (r - 7) into columns 47..76 of row r, with
// ATTR_MARKED for lines inside the marked block, else ATTR_TEXT, so the
// screen shows what the store holds, positions 25..29 included. Column 77
// (where the cursor may stand) and the cursor are left alone.
void redraw_window();
