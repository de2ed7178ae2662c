#pragma once
// What the lines of a page draw: their codes compiled (not sent) and decoded
// by the built-in terminal, and the cells of its screen each line changes.
// A cell counts as changed when it shows otherwise after the line's codes
// than before them (its character, colours or any attribute, the zone
// attributes of its row resolved), so a line that writes a cell again as it
// already was leaves it to the line before.
#include <bitset>
#include <cstdint>
#include <vector>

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

// The decoding of a document kept at line boundaries: the terminal and the
// repeat state after lines 1..line, at lines far enough apart (a few dozen
// lines, or some thousands of codes, whichever comes first), and after the
// line before the one last asked for. Made from `text`; the points after a
// line that changed since are dropped, the others go on being used.
struct DecodePoint {
    int line;
    VtxDecoder term;
    RepeatState repeat;
    uint64_t codes;
};
struct CellsKept {
    LineStore text;
    bool known = false;
    std::vector<DecodePoint> points;  // by line
    DecodePoint before;               // after the line above the one last asked for (line -1: none)
};

// `kept`, when given, is what earlier calls on the same document decoded: the
// decoding goes on from the nearest point above line n that is still true,
// and gives what a decoding from line 1 gives.
CellSet line_changed_cells(const LineStore& doc, int n, CellsKept* kept = nullptr);
