#pragma once
// The painter's canvas, without a screen: the 40x25 cells of the terminal as
// the page draws them, the drawing made over them, the cursor, the colours
// and what each painter key does to them. The painter (editor/painter) shows
// it and reads the keys; the tests drive it directly.
//
// Every edit puts down a cell as the terminal stores it, so the canvas is
// what the terminal will show: a mosaic carries its own ink and paper; a text
// character takes the paper of its zone, which a delimiter (a space typed
// where the paper chosen differs from the zone's) or a mosaic to its left
// gives; every edit takes the ink, the paper and the separation chosen.
#include <cstdint>

#include "videotex/vtx_model.h"

enum PaintMode : uint8_t { PAINT_BLOCKS, PAINT_TEXT };

// What a key did.
enum PaintResult : uint8_t {
    PAINT_GOES_ON,  // the painter stays open
    PAINT_KEEP,     // Enter or F8: leave with the drawing
    PAINT_DROP,     // Escape: leave without a change
    PAINT_REFUSED,  // the key has no meaning here: a beep, nothing changed
};

struct PainterCanvas {
    VtxDecoder start;  // the terminal as the page leaves it where the drawing goes
    VtxScreen cells;   // the drawing: start.screen and the changes
    int row;           // the cursor's cell: rows 1..24, columns 1..40
    int col;
    int block;         // the block cursor inside the cell: bit 0 top left .. bit 5 bottom right
    uint8_t ink;       // 0..7, the terminal's colour order
    uint8_t paper;
    bool separated;
    uint8_t mode;      // PaintMode
    bool azerty;       // the six block keys at their AZERTY places
    bool marked;       // a rectangle from (mark_row, mark_col) to the cursor
    int mark_row;
    int mark_col;
    int colour_for;    // 0, or the scan code (F5 ink, F6 paper) that waits for a colour
};

// Opens the canvas on the terminal `start` with `drawing` shown (the screen
// the page draws, or a drawing made before over it). Cursor at row 1
// column 1 or, for a drawing, on its first changed cell; white ink on black
// paper, joined mosaics (or the colours and separation of that first cell
// when it is a mosaic), block mode.
void canvas_open(PainterCanvas& c, const VtxDecoder& start, const VtxScreen& drawing);

// One key as read_whole_key returns it (a byte, or EXTENDED_KEY + scan code).
PaintResult canvas_key(PainterCanvas& c, int key);

// The mouse over the canvas: a button pressed or dragged over cell (row, col)
// (row 0..24, column 1..40). The left button puts a full block of the ink,
// the right one the bare paper; in text mode a click only moves the cursor.
// Outside rows 1..24 it is refused.
enum PaintButton : uint8_t { PAINT_LEFT, PAINT_RIGHT };
PaintResult canvas_mouse(PainterCanvas& c, int button, int row, int col);

// The paper a text character gets at (row, col) of the drawing: that of the
// last mosaic or delimiter to its left on the row, black without one.
uint8_t canvas_zone_paper(const PainterCanvas& c, int row, int col);

// The keypad digit naming block `bit` (0..5) in a "#" line: 7 8 4 5 1 2.
char canvas_block_digit(int bit);
