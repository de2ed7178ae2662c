#pragma once
// The painter (F8): the page as the terminal shows it, drawn on with the
// keyboard and the mouse, given back as source lines. It opens on the screen
// the page draws before the marked block (which it shows drawn and then
// replaces) or, with no block, before the cursor's line (above which it
// inserts). Enter or F8 keeps the drawing, Escape leaves everything as it
// was. The lines are checked on the built-in terminal first: a drawing they
// would not show exactly, or that would push the document past line 999, is
// refused with a message and the painter stays open.
#include <cstdint>
#include <string>

#include "console/term_overlay.h"
#include "editor/painter_canvas.h"

// The canvas of the painter open now (or last).
extern PainterCanvas g_painter;

// F8.
void open_painter();

// On the way out of the program (a signal, a hang-up, a fault caught on the
// main path): a drawing open in the painter and not yet kept is put in the
// document as Enter would put it, so that the rescue file holds it, and the
// rescue report is told (rescue_note_drawing). Nothing when no drawing is
// open or it changes nothing. Never from a signal handler.
void painter_keep_for_rescue();

// The painter's screen, drawn from g_painter: the canvas on the PC screen's
// columns 0..39 (code page 437 stand-ins for the mosaics; the terminal's
// overlay draws them as the built-in terminal does) and the panel beside it.
void painter_draw_screen(const char* message);
// The frame while the painter runs: the screen above with the message of its
// last key, the cursor on the painter's cell (draw_screen calls it).
void painter_draw_frame();

// The overlay while the painter is open: the canvas as the built-in terminal
// draws it over the PC screen's columns 0..39 (the terminal's cover lets it),
// the marked rectangle underlined; the preview beside the screen as usual.
// On a terminal that draws pictures and tells its cell size, the canvas is
// instead the picture vtxview --png draws of it with its marks
// (canvas_picture), at the largest whole scale that fits those columns above
// the last row, its cells kept blank; the panel stays text.
void painter_draw(void* ctx, TermCell* grid, int cols, int rows, uint64_t now_ms);
// The picture seam while the painter is open: the canvas' picture at the
// screen's top left and the preview's beside it (one function draws both,
// the area holds both); the preview's alone on a terminal where the canvas
// stays text.
bool painter_picture(void* ctx, const TermGraphics& g, int cols, int rows, uint64_t now_ms, TermPictureArea& area,
                     std::string& out);

// The painter's status, two lines of the panel (UTF-8): where the cursor is
// ("ligne 5 col 12 · bloc 4", the block by its digit in a "#" line), and what
// the drawing costs so far ("42 codes · 0,4 s à 1200 bauds").
std::string painter_place_text();
std::string painter_cost_text();
// The painted cells that the lines after the drawing write over, as keeping
// says it ("3 cases recouvertes par les lignes 346-353"); empty for none.
std::string painter_cover_text();
