#pragma once
// What the lines of a page draw: their codes compiled (not sent) and decoded
// by the built-in terminal, and the cells of its screen each line changes.
// A cell counts as changed when it shows otherwise after the line's codes
// than before them (its character, colours or any attribute, the zone
// attributes of its row resolved), so a line that writes a cell again as it
// already was leaves it to the line before.
#include <bitset>
#include <cstdint>

#include "compiler/line_rules.h"
#include "videotex/vtx_model.h"

// For each cell of rows 00-24, columns 1-40 (cells[row][col - 1]), the line
// that last changed it, 0 for a cell no line changed.
struct CellLines {
    int16_t line[VTX_ROWS][VTX_COLS];
};

// Lines `first` to `last` of `doc` compiled in order from a fresh repeat
// state, as a page pass from the top compiles them; the codes of a line a
// repeat replays count for that line.
CellLines page_cell_lines(const LineStore& doc, int first, int last);

// The cells that line `n` of `doc` changes, its repeats included, on the
// screen lines 1 to n - 1 leave (compiled from a fresh repeat state);
// bit row * VTX_COLS + col - 1.
using CellSet = std::bitset<VTX_ROWS * VTX_COLS>;
CellSet line_changed_cells(const LineStore& doc, int n);
