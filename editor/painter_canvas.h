#pragma once
// The painter's canvas, without a screen: the 40x25 cells of the terminal as
// the page draws them, the drawing made over them, the cursor, the colours,
// the history of its edits and what each painter key does to them. The
// painter (editor/painter) shows it and reads the keys; the tests drive it
// directly.
//
// Every edit puts down a cell as the terminal stores it, so the canvas is
// what the terminal will show: a mosaic carries its own ink and paper; a text
// character takes the paper of its zone, which a delimiter or a mosaic to its
// left gives (text typed where the paper chosen differs from the zone's puts
// that delimiter first); every edit takes the ink, the paper and the
// separation chosen.
//
// The shapes work at block resolution, 80 x 72 blocks over rows 1..24: a
// point is a cell and its block cursor; F1 marks the corner.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "videotex/vtx_model.h"

enum PaintMode : uint8_t { PAINT_BLOCKS, PAINT_TEXT };

// What a key did.
enum PaintResult : uint8_t {
    PAINT_GOES_ON,  // the painter stays open
    PAINT_KEEP,     // Enter or F8: leave with the drawing
    PAINT_DROP,     // Escape: leave without a change
    PAINT_REFUSED,  // the key has no meaning here: a beep, nothing changed
    PAINT_HELP,     // Alt-F1: the painter shows its help page
    PAINT_PICTURE,  // Alt-M, Alt-D: the painter asks for a picture (picture_dither says how)
};

// One edit of the canvas: the cells it changed (before and after) and the
// cursor before and after it.
struct CanvasChange {
    uint16_t pos;  // row * 40 + column - 1
    VtxCell before, after;
};
struct CanvasStep {
    std::vector<CanvasChange> cells;
    int row_before, col_before, row_after, col_after;
    bool mouse;  // a stroke of the mouse, which its drags extend
};

// At most this many steps are kept; the oldest go first.
constexpr size_t CANVAS_STEPS_MAX = 2000;

struct PainterCanvas {
    VtxDecoder start;  // the terminal as the page leaves it where the drawing goes
    VtxDecoder leave;  // the terminal as the lines the drawing replaces leave it (start without any)
    VtxScreen opened;  // the drawing the canvas opened on
    VtxScreen cells;   // the drawing: start.screen and the changes
    int row;           // the cursor's cell: rows 1..24, columns 1..40
    int col;
    int block;         // the block cursor inside the cell: bit 0 top left .. bit 5 bottom right
    uint8_t ink;       // 0..7, the terminal's colour order
    uint8_t paper;
    bool separated;
    uint8_t mode;      // PaintMode
    bool azerty;       // the six block keys at their AZERTY places
    bool marked;       // a corner at (mark_row, mark_col, mark_block): a rectangle to the cursor
    int mark_row;
    int mark_col;
    int mark_block;
    int colour_for;    // 0, or the scan code (F5 ink, F6 paper) that waits for a colour

    // Undo and redo: steps[0..applied) are in the canvas.
    std::deque<CanvasStep> steps;
    size_t applied;

    // The selection copied or cut (cells as the terminal stores them), and
    // whether it floats at the cursor (its top left there) waiting to be put
    // down.
    std::vector<VtxCell> clip;
    int clip_rows, clip_cols;
    bool floating;

    // What the lines after the drawing draw over it: `over` their cells,
    // `cover_first`/`cover_last` the first and last line that writes each
    // cell (0: none); `whole_page` shows the page as they leave it.
    VtxScreen over;
    int16_t cover_first[VTX_ROWS][VTX_COLS];
    int16_t cover_last[VTX_ROWS][VTX_COLS];
    bool whole_page;

    bool picture_dither;  // the picture asked for is dithered (Alt-D)

    // The last mouse point, in blocks, for drags that draw lines.
    int mouse_x, mouse_y;
    bool mouse_down;

    // On a terminal that draws pictures: the scale the canvas is shown at as
    // a picture at the screen's top left (0: as text cells), and the key
    // (canvas_picture_key) of the picture drawn last (0: none yet).
    int picture_scale;
    uint64_t picture_drawn;
};

// Opens the canvas on the terminal `start` with `drawing` shown (the screen
// the page draws, or a drawing made before over it). Cursor at row 1
// column 1 or, for a drawing, on its first changed cell; white ink on black
// paper, joined mosaics (or the colours and separation of that first cell
// when it is a mosaic), block mode, no history, nothing covered.
void canvas_open(PainterCanvas& c, const VtxDecoder& start, const VtxScreen& drawing);

// One key as read_whole_key returns it (a byte, or EXTENDED_KEY + scan code).
// A key that changes cells is one step of the canvas's history.
PaintResult canvas_key(PainterCanvas& c, int key);

// The mouse over the canvas: a button pressed (drag false) or dragged over
// block (x, y) of the screen, 0..79 and 0..74 (rows 00..24, three blocks a
// row). The left button puts the ink's blocks, the right one the bare paper;
// a drag draws the line from the last point. A press and its drags are one
// step. In text mode a click only moves the cursor. Outside rows 1..24 it is
// refused.
enum PaintButton : uint8_t { PAINT_LEFT, PAINT_RIGHT };
PaintResult canvas_mouse(PainterCanvas& c, int button, int x, int y, bool drag);
// A report in pixels (1-based, of the whole screen, the canvas at its top
// left, row 00 in the screen's first row) with the cell's size in pixels:
// the block under the pointer, as canvas_mouse takes it. Refused for an
// unknown cell size or a point off the canvas.
PaintResult canvas_mouse_pixels(PainterCanvas& c, int button, int px, int py, int cell_w, int cell_h, bool drag);
// A report in pixels (1-based) over the canvas drawn as a picture at `scale`
// from the screen's top left pixel: a block is 4 dots wide and 3, 4 or 3 of
// the cell's 10 scan lines high, as the picture draws mosaics, each dot
// `scale` pixels. Refused off the picture.
PaintResult canvas_mouse_picture(PainterCanvas& c, int button, int px, int py, int scale, bool drag);
// The block (x 0..79, y 0..74) under the 0-based pixel of that picture;
// false off it.
bool canvas_picture_block(int scale, int px, int py, int& x, int& y);
// At cell resolution (a terminal that reports cells): the whole cell, full
// blocks of the ink or the bare paper.
PaintResult canvas_mouse_cell(PainterCanvas& c, int button, int row, int col, bool drag);

// The paper a text character gets at (row, col) of the drawing: that of the
// last mosaic or delimiter to its left on the row, black without one.
uint8_t canvas_zone_paper(const PainterCanvas& c, int row, int col);

// The keypad digit naming block `bit` (0..5) in a "#" line: 7 8 4 5 1 2.
char canvas_block_digit(int bit);

// A picture as mosaics over the marked rectangle of cells (the corner to
// the cursor), or over rows 1..24 without a corner: one step. Returns the
// error against the picture per cell (compiler/picture.h).
struct VtxPicture;
double canvas_put_picture(PainterCanvas& c, const VtxPicture& pic, bool dither);

// Painted cells (differing from the page's) that the lines after the
// drawing write over, and the first and last of those lines (0 for none).
struct CanvasCover {
    int cells;
    int first_line, last_line;
};
CanvasCover canvas_covered(const PainterCanvas& c);
// Whether the cell (row, col) is painted and covered.
bool canvas_cell_covered(const PainterCanvas& c, int row, int col);

// The screen as it is to be shown: the drawing, the selection floating at
// the cursor, and in the whole-page view the cells the later lines draw.
void canvas_view(const PainterCanvas& c, VtxScreen& out);

// The canvas as a picture (a terminal that draws them). The largest whole
// scale at which the page's 320 x 250 dots fit in `cols` x `rows` cells of
// `cell_w` x `cell_h` pixels, 0 when none does.
int canvas_picture_scale(int cell_w, int cell_h, int cols, int rows);
// The colours of the marks: no page has them (its eight pure colours and,
// in grey, their greys), so a mark never passes for drawn blocks.
constexpr uint32_t CANVAS_CURSOR_MARK = 0xFF8000;
constexpr uint32_t CANVAS_SELECTION_MARK = 0x00A0FF;
// canvas_view drawn as vtxview --png draws it (concealed zones shown, the
// flash phase `flash_on`), with the marks the text canvas gives: the block
// under the block cursor filled with the cursor's colour in blocks mode (the
// cell's other blocks keep their colours), the cursor's cell outlined in
// text mode; the marked rectangle outlined; covered painted cells inverted
// in the flash's hidden phase (they blink), the cells the later lines draw
// inverted in the whole-page view.
void canvas_picture(const PainterCanvas& c, int scale, bool flash_on, VtxPicture& out);
// What that picture depends on, as a number that changes with it (never 0).
uint64_t canvas_picture_key(const PainterCanvas& c, int scale, bool flash_on);

// The painter's keys, one table: the binding (the key codes, or a test for a
// class of keys), the modes it works in, what it does, and its help text as
// the panel, the help page and the README name it (`keys` the binding, in
// French as the screen says it; `does` what it does). canvas_key looks its
// key up here, first entry first.
enum PaintModes : uint8_t { IN_BLOCKS = 1, IN_TEXT = 2, IN_BOTH = 3 };
struct PainterKey {
    int codes[4];                                      // keys bound (0: none)
    bool (*takes)(const PainterCanvas&, int key);      // or a class of keys
    uint8_t modes;                                     // PaintModes
    PaintResult (*run)(PainterCanvas&, int key);
    const char* keys;
    const char* does;
    const char* panel;  // its short line on the painter's panel (18 cells), or nullptr
};
const PainterKey* painter_key_table(size_t& count);
