#pragma once
// Seam between the terminal backend and anything it draws beside the 80x25 PC
// screen (the built-in videotex terminal's preview). The backend composes each
// frame into a grid of terminal cells the size of the real terminal; the PC
// screen always takes columns 0..79 of rows 0..24 and is never touched by an
// overlay. After placing the PC screen, the backend calls the overlay, which
// may fill any cell outside that area; the backend then writes only the cells
// that changed since the last frame.
#include <cstdint>
#include <string>

#include "console/term_cell.h"
#include "console/term_graphics.h"

// Called once per frame with the whole grid (row-major, `cols` x `rows`).
// `now_ms` is a monotonic clock for flashing.
using TermOverlayDraw = void (*)(void* ctx, TermCell* grid, int cols, int rows, uint64_t now_ms);

// Installs (or, with nullptr, removes) the overlay.
void terminal_set_overlay(TermOverlayDraw draw, void* ctx);
// Lets the overlay draw over the PC screen's columns 0..cols-1 of rows
// 0..rows-1 (0, 0: over none of it, the usual case). The painter shows its
// canvas there as the built-in terminal draws it.
void terminal_set_overlay_cover(int cols, int rows);
// Mouse reports on (the painter) or off. While on, the terminal is asked for
// button presses and drags, which come as keys (key_decoder.h, SCAN_MOUSE);
// while off, reports still in flight are dropped.
void terminal_set_mouse(bool on);
// Asks for a new frame soon even if the PC screen did not change (the overlay
// changed). Safe to call often; frames still go out at most every ~30 ms while
// codes are being sent.
void terminal_request_frame();

// A picture beside the PC screen, on a terminal that draws them (term_graphics.h). The overlay
// keeps the cells under its picture blank, so frames never write there, and installs a function
// that appends the bytes of the picture, placed by the function itself (CUP), with the cells it
// covers in `area`; false when there is no picture to show now. The backend calls it when a
// picture was asked for and the terminal is idle, at most ten times a second, and writes the
// bytes between a save and a restore of the cursor.
struct TermPictureArea {
    int col = 0, row = 0, cols = 0, rows = 0;  // cells, 0-based; no cells: no picture
};
using TermPictureDraw = bool (*)(void* ctx, const TermGraphics& g, int cols, int rows, uint64_t now_ms,
                                 TermPictureArea& area, std::string& out);
void terminal_set_picture(TermPictureDraw draw, void* ctx);
// The picture changed: draw it again when due. A picture no longer there (the function returns
// false) is taken off: its cells are written again (sixel) or it is deleted (kitty).
void terminal_request_picture();
// What the terminal answered about pictures at start (the kind is TEXT without a terminal).
const TermGraphics& terminal_graphics();
