#pragma once
// What the lines of a page draw: their codes compiled (not sent) and decoded
// by the built-in terminal, and the cells of its screen each line changes.
// A cell counts as changed when it shows otherwise after the line's codes
// than before them (its character, colours or any attribute, the zone
// attributes of its row resolved), so a line that writes a cell again as it
// already was leaves it to the line before.
#include <bitset>
#include <cstdint>
#include <optional>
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
// The decoding of one call run in slices on a thread of its own that runs
// only while the caller waits for it (see line_changed_cells_within).
// Owned by its CellsKept, which it makes impossible to copy.
struct CellsSlicer;
struct CellsSlicerOwner {
    CellsSlicer* slicer = nullptr;
    CellsSlicerOwner() = default;
    CellsSlicerOwner(const CellsSlicerOwner&) = delete;
    CellsSlicerOwner& operator=(const CellsSlicerOwner&) = delete;
    ~CellsSlicerOwner();
};
struct CellsKept {
    LineStore text;
    bool known = false;
    std::vector<DecodePoint> points;  // by line
    DecodePoint before;               // after the line above the one last asked for (line -1: none)
    CellsSlicerOwner slicer;  // made by the first sliced call
};

// `kept`, when given, is what earlier calls on the same document decoded: the
// decoding goes on from the nearest point above line n that is still true,
// and gives what a decoding from line 1 gives.
CellSet line_changed_cells(const LineStore& doc, int n, CellsKept* kept = nullptr);

// line_changed_cells(doc, n, &kept) decoded at most about `budget` codes a
// call: nullopt while the decoding is unfinished, the cells once it is (and
// again on later calls while doc and n stay the same). A call for another
// document or line drops the unfinished decoding (what it kept up to its
// last whole line stays). While a decoding is unfinished, only this function
// may be given `kept`.
std::optional<CellSet> line_changed_cells_within(const LineStore& doc, int n, CellsKept& kept, uint64_t budget);
