#pragma once
// Repaints the 15 rows of the edit window from the line store: positions 0..24
// of line top_line + (r - 7) into columns 47..71 of row r, with ATTR_MARKED
// for lines inside the marked block, else ATTR_TEXT. Columns 72..76 and the
// cursor are left alone.
void redraw_window();
