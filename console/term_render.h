#pragma once
// Frames for a terminal, built without touching one: the PC screen and the
// overlay composed into a grid of terminal cells, then the bytes that turn
// what the terminal shows into that grid (only the cells that changed).
#include <cstdint>
#include <string>
#include <vector>

#include "console/term_cell.h"
#include "console/term_overlay.h"

// What the terminal shows, as far as the bytes written so far tell.
struct TermScreen {
    int cols = 0;
    int rows = 0;
    std::vector<TermCell> shown;  // empty: unknown, the next frame is written in full
    bool notice = false;          // the too-small notice is on the terminal
    int notice_rows = 0;          // the rows it asks for
    bool notice_refused = false;  // it says that a key was refused
    bool pen_known = false;       // colours and flags of the terminal's pen
    TermCell pen{};
    int row = -1;                 // the terminal's cursor; -1: unknown
    int col = -1;
    bool block_shape = false;     // a steady block cursor was asked for
    bool palette256 = false;      // the terminal has the 256-colour palette (TERM_RGB cells)
};

// A PC cell as a terminal cell: its CP437 glyph, foreground from bits 0-3,
// background from bits 4-6, bit 7 blink.
TermCell pc_cell(uint8_t ch, uint8_t attr);

// Fills the grid (`cols` x `rows`, row-major): blank cells, the 80x25 PC
// screen from `pc_cells` (4000 bytes) at the top left, the status row from
// `status_cells` (`status_cols` cells, 2 bytes each; nullptr: none) under it
// when the grid has a 26th row, as far as the grid is wide, then the
// overlay, if any, everywhere else. Cells the
// overlay writes over the PC screen or the status row are put back, so both
// always show as they are, but for the cells of the PC screen's first
// `cover_cols` columns of its first `cover_rows` rows, which the overlay owns.
void compose_frame(const uint8_t* pc_cells, TermCell* grid, int cols, int rows, TermOverlayDraw draw, void* ctx,
                   uint64_t now_ms, const uint8_t* status_cells = nullptr, int cover_cols = 0, int cover_rows = 0,
                   int status_cols = 80);

// Appends to `out` the bytes that bring the terminal from what `s` says it
// shows to `grid`, and records the grid in `s`. Nothing is appended when
// nothing changed. `truecolor`: 24-bit colours, else the 16 ANSI colours, or
// for TERM_RGB cells the 256-colour palette when `s.palette256` is set.
void term_render_frame(TermScreen& s, const TermCell* grid, int cols, int rows, bool truecolor, std::string& out);

// The cells of the area are no longer known (a picture was drawn over them): the next frame
// writes them again whatever they hold.
void term_render_forget(TermScreen& s, int col, int row, int cols, int rows);

// Appends what moves the terminal's cursor to (col, row), clamped to the PC
// screen, and makes it a steady block once `block` is set.
void term_render_cursor(TermScreen& s, int col, int row, bool block, std::string& out);

// Appends a plain notice, in French, that the terminal (`cols` x `rows`) is
// smaller than the 80 x `need_rows` the screen needs, and with `refused` that
// a key was refused there; each line cut to the width, the lines past the
// height left out. Nothing when the same notice is already shown. The next
// frame is then written in full.
void term_render_notice(TermScreen& s, int cols, int rows, int need_rows, bool refused, std::string& out);
