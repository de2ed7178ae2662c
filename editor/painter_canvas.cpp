/*
 * Turns keys, mouse positions and pictures into changes of a PainterCanvas, and gives the result
 * back as cells or pixels. canvas_open sets up the state and comes first; then canvas_key looks
 * the key up in kKeys and runs that row's function, while the mouse entries convert their
 * coordinates and draw lines. The edit functions know nothing of undo: the entry points copy the
 * screen beforehand, and record compares it with the result to make one history step. Cursor
 * columns count from 1 but the cell arrays from 0, and row 0 is never drawn on. canvas_view
 * composes what canvas_picture renders and canvas_picture_key hashes.
 */
#include "editor/painter_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "compiler/drawing.h"
#include "compiler/param_tables.h"
#include "compiler/picture.h"
#include "console/text_console.h"
#include "editor/editor.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_picture.h"
#include "videotex/vtx_render.h"

namespace {

// A key without a character is this base plus its scan code, so key - E gives the scan code back.
constexpr int E = EXTENDED_KEY;

// Blocks by bit (the order of the mosaic digits), and their keys: QWERTY
// places, AZERTY places; the digits of a "#" line are MOSAIC_BLOCKS'.
constexpr char kQwerty[] = "qwaszx";
// Both strings are indexed by block bit: even bits are the left column, odd bits the right one,
// and the pairs go from top to bottom. A change of order here moves the keys to other blocks.
constexpr char kAzerty[] = "azqswx";

// Folds only A to Z; every other code, extended keys included, passes through unchanged.
int lower(int k) { return (k >= 'A' && k <= 'Z') ? k + ('a' - 'A') : k; }

// The layout changes only the letters: the digits of MOSAIC_BLOCKS work in both. Returns the bit
// 0..5, or -1 when the key names no block.
int block_of_key(const PainterCanvas& c, int key) {
    const char* places = c.azerty ? kAzerty : kQwerty;
    for (int bit = 0; bit < 6; ++bit)
        if (lower(key) == places[bit] || key == MOSAIC_BLOCKS[bit].digit) return bit;
    return -1;
}

// 0..7 for a colour letter (either case) or digit, else -1.
int colour_of_key(int key) {
    if (key >= '0' && key <= '7') return key - '0';
    for (int i = 0; i < 8; ++i)
        if (lower(key) == lower(FIL_COLOUR_LETTERS[i])) return i;
    return -1;
}

// Rows index the array directly because row 0 has its place there, while columns lose one. Nothing
// checks the range, so callers pass a column of 1..40 and a row that exists.
VtxCell& cell_at(PainterCanvas& c, int row, int col) { return c.cells.cells[row][col - 1]; }

// The six blocks the cell shows, when it is a mosaic; 0 for any other cell.
uint8_t pattern_at(PainterCanvas& c, int row, int col) {
    // Text, delimiters and DRCS cells count as empty, so a block edit on one of them starts from a
    // bare cell instead of mixing with its character.
    const VtxCell& cell = cell_at(c, row, col);
    return cell.kind == VTX_MOSAIC && !cell.drcs ? vtx_mosaic_pattern(cell.code) : 0;
}

// Replaces the whole cell, not only its pattern: whatever character or colours it had give way to
// the ink, paper and separation chosen now.
void put_mosaic(PainterCanvas& c, int row, int col, uint8_t pattern) {
    cell_at(c, row, col) = drawing_mosaic_cell(pattern, c.ink, c.paper, c.separated);
}

// ---------------------------------------------------------------------------
// Blocks: x 0..79 over the columns, y 0..71 over rows 1..24.

constexpr int BLOCKS_X = VTX_COLS * 2;
// One row less than the screen has, since row 0 takes no drawing.
constexpr int BLOCKS_Y = (VTX_ROWS - 1) * 3;

// Column 12 with bit 3 gives x = 11 * 2 + 1 = 23. set_block does the reverse, so the two must
// change together.
int block_x(int col, int bit) { return (col - 1) * 2 + bit % 2; }
// Row 5 with bit 3 gives y = 4 * 3 + 1 = 13: bit / 2 is the band within the cell, 0 at the top and
// 2 at the bottom.
int block_y(int row, int bit) { return (row - 1) * 3 + bit / 2; }

// Puts block (x, y) in the ink (on) or the paper (off); the cell takes the
// ink, the paper and the separation chosen, as every edit.
void set_block(PainterCanvas& c, int x, int y, bool on) {
    // A block off the canvas is ignored, so callers may pass points beyond the edge.
    if (x < 0 || x >= BLOCKS_X || y < 0 || y >= BLOCKS_Y) return;
    // Block (23, 13) comes back as row 1 + 4 = 5, column 1 + 11 = 12, bit 1 * 2 + 1 = 3.
    const int row = VTX_FIRST_ROW + y / 3, col = 1 + x / 2, bit = (y % 3) * 2 + x % 2;
    const uint8_t p = pattern_at(c, row, col);
    // Clearing a block also goes through put_mosaic, so doing it on a text cell leaves an empty
    // mosaic in the place of the character.
    put_mosaic(c, row, col, static_cast<uint8_t>(on ? p | (1 << bit) : p & ~(1 << bit)));
}

// The blocks of the line from (x0, y0) to (x1, y1), ends included.
void line_blocks(PainterCanvas& c, int x0, int y0, int x1, int y1, bool on) {
    // Bresenham's line in whole numbers, for any direction: dy is kept negative and err weighs the
    // two axes. From (0, 0) to (4, 2) it sets (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set_block(c, x0, y0, on);
        // Tested after the block is set, so that the end is drawn too and a line whose two ends
        // are equal still gives one block.
        if (x0 == x1 && y0 == y1) return;
        // Taken once for both tests below: a diagonal step needs each axis judged on the same
        // error, before the first test changes it.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The corner and the cursor as block points.
struct Points {
    // (x0, y0) is the corner and (x1, y1) the cursor, in no order of size: the corner may lie
    // right of the cursor or below it.
    int x0, y0, x1, y1;
};
// Uses the block stored with the corner as well as its cell, so lines and rectangles end on exact
// blocks. Meaningful only while c.marked is true; the tools test that first.
Points mark_points(const PainterCanvas& c) {
    return Points{block_x(c.mark_col, c.mark_block), block_y(c.mark_row, c.mark_block), block_x(c.col, c.block),
                  block_y(c.row, c.block)};
}

// The colour a block shows, for the flood fill: a mosaic's ink or paper, a
// space's paper (the zone's); -1 for a block inside any other character,
// which the fill does not cross.
void block_colours(const PainterCanvas& c, int8_t out[BLOCKS_Y][BLOCKS_X]) {
    VtxShown shown[VTX_COLS];
    for (int row = VTX_FIRST_ROW; row <= VTX_LAST_ROW; ++row) {
        // Works on a whole row at once, because the paper under a space depends on the cells to
        // its left.
        vtx_resolve_row(c.cells, row, shown);
        for (int col = 1; col <= VTX_COLS; ++col) {
            const VtxShown& s = shown[col - 1];
            // DRCS and enlarged mosaics are left out: their blocks keep -1 and stop the fill as a
            // letter does.
            const bool mosaic = s.kind == VTX_MOSAIC && !s.drcs && s.size == VTX_NORMAL;
            const bool space = s.kind != VTX_MOSAIC && s.set == VTX_G0 && s.code == SP && !s.inverse &&
                               s.size == VTX_NORMAL;
            const uint8_t pattern = mosaic ? vtx_mosaic_pattern(s.code) : 0;
            for (int bit = 0; bit < 6; ++bit) {
                int8_t colour = -1;
                if (mosaic) colour = static_cast<int8_t>((pattern & (1 << bit)) ? s.fg : s.bg);
                if (space) colour = static_cast<int8_t>(s.bg);
                // All six blocks of a space get the same paper, so a fill runs through blank text
                // cells as through bare mosaics.
                out[block_y(row, bit)][block_x(col, bit)] = colour;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The keys' actions.

// The rectangle the fill keys act on: the marked one, else the cursor's cell.
struct Rect {
    // Cells, with both ends included: a single cell has top == bottom, and the height is bottom -
    // top + 1.
    int top, left, bottom, right;
};
Rect target_rect(const PainterCanvas& c) {
    if (!c.marked) return Rect{c.row, c.col, c.row, c.col};
    return Rect{std::min(c.row, c.mark_row), std::min(c.col, c.mark_col), std::max(c.row, c.mark_row),
                std::max(c.col, c.mark_col)};
}

// Takes the cell from the page as it was before the drawing (c.start), not from the drawing the
// painter opened on: over an existing drawing this uncovers what lies beneath it.
void restore_cell(PainterCanvas& c, int row, int col) { cell_at(c, row, col) = c.start.screen.cells[row][col - 1]; }

// F7, F9, F10: bare paper, full blocks, or the page's cells back.
PaintResult fill(PainterCanvas& c, int key) {
    // F10 ignores the colours chosen, while F7 and F9 lay them through put_mosaic: pattern 0 shows
    // only the paper, 0x3F has all six blocks in the ink.
    const Rect r = target_rect(c);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) {
            if (key == E + SCAN_F10)
                restore_cell(c, row, col);
            else
                put_mosaic(c, row, col, key == E + SCAN_F9 ? 0x3F : 0);
        }
    // A tool that used the marked rectangle takes the mark off, so the next fill key acts on the
    // cursor's cell alone.
    c.marked = false;
    return PAINT_GOES_ON;
}

// Alt-L, Alt-R, Alt-P: the line, the outline, the filled rectangle of
// blocks from the corner to the cursor (without a corner: the cursor's
// block).
PaintResult line_tool(PainterCanvas& c, int) {
    const Points p = c.marked ? mark_points(c) : Points{block_x(c.col, c.block), block_y(c.row, c.block),
                                                         block_x(c.col, c.block), block_y(c.row, c.block)};
    line_blocks(c, p.x0, p.y0, p.x1, p.y1, true);
    c.marked = false;
    return PAINT_GOES_ON;
}
PaintResult rectangle_tool(PainterCanvas& c, int key) {
    const Points p = c.marked ? mark_points(c) : Points{block_x(c.col, c.block), block_y(c.row, c.block),
                                                         block_x(c.col, c.block), block_y(c.row, c.block)};
    // Sorted here because the loop of the filled form only counts upwards and the corner may be on
    // any side.
    const int x0 = std::min(p.x0, p.x1), x1 = std::max(p.x0, p.x1);
    const int y0 = std::min(p.y0, p.y1), y1 = std::max(p.y0, p.y1);
    if (key == E + SCAN_ALT_P) {
        for (int y = y0; y <= y1; ++y) line_blocks(c, x0, y, x1, y, true);
    } else {
        // The four sides share their corner blocks; setting a block a second time with the same
        // ink changes nothing. A rectangle one block wide or high simply draws the same side
        // twice.
        line_blocks(c, x0, y0, x1, y0, true);
        line_blocks(c, x0, y1, x1, y1, true);
        line_blocks(c, x0, y0, x0, y1, true);
        line_blocks(c, x1, y0, x1, y1, true);
    }
    c.marked = false;
    return PAINT_GOES_ON;
}

// Alt-F: the blocks connected to the cursor's block (side by side) that show
// its colour all take the ink. A region already of the ink changes nothing.
PaintResult flood_fill(PainterCanvas& c, int) {
    int8_t colours[BLOCKS_Y][BLOCKS_X];
    // The colours are read once, before any edit. The search below goes by this copy and the cells
    // change only when the region is complete, since set_block recolours whole cells.
    block_colours(c, colours);
    const int sx = block_x(c.col, c.block), sy = block_y(c.row, c.block);
    const int8_t from = colours[sy][sx];
    // The cursor is in a character that the fill does not cross, so there is no colour to follow.
    if (from < 0) return PAINT_REFUSED;
    // Blocks wait as one number, y * 80 + x: block (23, 13) is 1063, and 1063 % 80 and 1063 / 80
    // give 23 and 13 back.
    std::vector<int> todo{sy * BLOCKS_X + sx};
    std::vector<uint8_t> seen(static_cast<size_t>(BLOCKS_X * BLOCKS_Y), 0);
    seen[static_cast<size_t>(todo[0])] = 1;
    std::vector<int> region;
    while (!todo.empty()) {
        const int p = todo.back();
        todo.pop_back();
        region.push_back(p);
        const int x = p % BLOCKS_X, y = p / BLOCKS_X;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            // Must come before the number is made: x = 80 would otherwise become the first block
            // of the next row, and the fill would leak round the edge.
            if (n[0] < 0 || n[0] >= BLOCKS_X || n[1] < 0 || n[1] >= BLOCKS_Y) continue;
            const int q = n[1] * BLOCKS_X + n[0];
            if (seen[static_cast<size_t>(q)] || colours[n[1]][n[0]] != from) continue;
            // Noted when pushed, not when taken out, so a block reached from two neighbours enters
            // the list once and the loop ends.
            seen[static_cast<size_t>(q)] = 1;
            todo.push_back(q);
        }
    }
    for (int p : region) set_block(c, p % BLOCKS_X, p / BLOCKS_X, true);
    return PAINT_GOES_ON;
}

// Alt-C, Alt-X: the marked rectangle of cells (or the cursor's cell) kept as
// the terminal stores them; a cut gives the page's cells back there.
PaintResult copy_cells(PainterCanvas& c, int key) {
    const Rect r = target_rect(c);
    c.clip_rows = r.bottom - r.top + 1;
    c.clip_cols = r.right - r.left + 1;
    // The cells are stored row by row, so cell (r, k) of the selection is at r * clip_cols + k;
    // put_down and canvas_view count on this order and on both sizes.
    c.clip.clear();
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) {
            // The copy comes before the restore; the other way round, a cut would keep the page's
            // cells instead of the drawing's.
            c.clip.push_back(cell_at(c, row, col));
            if (key == E + SCAN_ALT_X) restore_cell(c, row, col);
        }
    c.marked = false;
    return PAINT_GOES_ON;
}

// Alt-V: the selection floats at the cursor; the arrows move it, Alt-V or
// Enter puts it down, Escape lets it go.
PaintResult paste_cells(PainterCanvas& c, int) {
    if (c.clip.empty()) return PAINT_REFUSED;
    // No cell changes yet: canvas_view shows the selection over the canvas, and put_down writes it
    // later as one step of the history.
    c.floating = true;
    return PAINT_GOES_ON;
}

// The cursor is the top left corner. Cells that fall past column 40 or row 24 are dropped, not
// wrapped: three columns put down at column 39 fill 39 and 40 only. The selection is kept, so
// Alt-V can paste it again.
void put_down(PainterCanvas& c) {
    for (int r = 0; r < c.clip_rows; ++r)
        for (int k = 0; k < c.clip_cols; ++k) {
            const int row = c.row + r, col = c.col + k;
            if (row > VTX_LAST_ROW || col > VTX_COLS) continue;
            cell_at(c, row, col) = c.clip[static_cast<size_t>(r * c.clip_cols + k)];
        }
    c.floating = false;
}

// Alt-I: the ink, the paper and the separation of the cell under the cursor
// (a text cell: its ink and its zone's paper); in text mode a mosaic also
// turns the painter to blocks.
PaintResult eyedropper(PainterCanvas& c, int) {
    VtxShown shown[VTX_COLS];
    // The resolved row is needed because a text cell's paper comes from its zone and not from the
    // cell itself.
    vtx_resolve_row(c.cells, c.row, shown);
    const VtxShown& s = shown[c.col - 1];
    // The masks keep both colours in 0..7, the range colour_of_key gives too.
    c.ink = s.fg & 7;
    c.paper = s.bg & 7;
    if (s.kind == VTX_MOSAIC) {
        c.separated = s.separated;
        if (c.mode == PAINT_TEXT) c.mode = PAINT_BLOCKS;
    }
    return PAINT_GOES_ON;
}

// Stops at the edges without wrapping, unlike advance; the block chosen in the cell stays the
// same.
void move(PainterCanvas& c, int dr, int dc) {
    c.row = std::clamp(c.row + dr, VTX_FIRST_ROW, VTX_LAST_ROW);
    c.col = std::clamp(c.col + dc, 1, VTX_COLS);
}

// The default is the right arrow: the table and floating_key send only the four arrows here.
PaintResult arrow(PainterCanvas& c, int key) {
    switch (key - E) {
    case SCAN_UP: move(c, -1, 0); break;
    case SCAN_DOWN: move(c, 1, 0); break;
    case SCAN_LEFT: move(c, 0, -1); break;
    default: move(c, 0, 1); break;
    }
    return PAINT_GOES_ON;
}

// Text mode: the cursor goes on at the next cell, at column 40 to the next
// row's first, and stays at the last cell of row 24 (false there).
bool advance(PainterCanvas& c) {
    if (c.col < VTX_COLS) {
        ++c.col;
    } else if (c.row < VTX_LAST_ROW) {
        ++c.row;
        c.col = 1;
    } else {
        return false;
    }
    return true;
}

PaintResult type_text(PainterCanvas& c, int key) {
    VtxCell cell;
    // A space shows nothing but paper, so on a zone of another paper the delimiter itself serves
    // as the space and takes one cell instead of two.
    if (key == ' ' && canvas_zone_paper(c, c.row, c.col) != c.paper) {
        // Whether the character can be drawn is settled before any delimiter is laid, so a refused
        // key leaves the canvas as it was.
        cell = drawing_delimiter(c.ink, c.paper);
    } else if (!drawing_text_cell(static_cast<uint8_t>(key), c.ink, cell)) {
        return PAINT_REFUSED;
    } else {
        // On a zone of another paper the text starts with the delimiter that
        // lays the paper chosen (a new row starts on black again).
        for (int i = 0; i < 2 && canvas_zone_paper(c, c.row, c.col) != c.paper; ++i) {
            // The delimiter would take the last cell and leave none for the character.
            if (c.row == VTX_LAST_ROW && c.col == VTX_COLS) return PAINT_REFUSED;
            // Two rounds can be needed. At column 40 of row 5 with paper 4 chosen, the first
            // delimiter takes that cell and the cursor goes to row 6, which starts on paper 0
            // again; a second one goes in column 1 and the character lands in column 2.
            cell_at(c, c.row, c.col) = drawing_delimiter(c.ink, c.paper);
            advance(c);
        }
    }
    cell_at(c, c.row, c.col) = cell;
    // At the last cell of row 24 the cursor stays, so the next character replaces this one.
    advance(c);
    return PAINT_GOES_ON;
}

// Lets through every character code from the space up except 0x7F; type_text then refuses those
// that drawing_text_cell cannot make.
bool any_text_key(const PainterCanvas&, int key) { return key >= ' ' && key < EXTENDED_KEY && key != 0x7F; }
bool a_block_key(const PainterCanvas& c, int key) { return key < EXTENDED_KEY && block_of_key(c, key) >= 0; }

// Serves two rows of the table: the space flips the current block, a block key its own, which then
// becomes the current one. The exclusive or flips that bit alone, but the cell takes the colours
// chosen now.
PaintResult toggle_block(PainterCanvas& c, int key) {
    const int bit = key == ' ' ? c.block : block_of_key(c, key);
    put_mosaic(c, c.row, c.col, static_cast<uint8_t>(pattern_at(c, c.row, c.col) ^ (1 << bit)));
    c.block = bit;
    return PAINT_GOES_ON;
}
PaintResult next_block(PainterCanvas& c, int) {
    c.block = (c.block + 1) % 6;
    return PAINT_GOES_ON;
}
PaintResult full_or_empty(PainterCanvas& c, int) {
    // Only a cell with all six blocks set is emptied; a partly filled one, or a character, becomes
    // full.
    put_mosaic(c, c.row, c.col, pattern_at(c, c.row, c.col) == 0x3F ? 0 : 0x3F);
    return PAINT_GOES_ON;
}

PaintResult back_block(PainterCanvas& c, int) {
    restore_cell(c, c.row, c.col);
    return PAINT_GOES_ON;
}
PaintResult back_text(PainterCanvas& c, int) {
    // Steps back first and restores the cell it lands on, the reverse of typing; at the first cell
    // there is nothing behind to take back.
    if (c.col == 1 && c.row == VTX_FIRST_ROW) return PAINT_REFUSED;
    if (c.col > 1) {
        --c.col;
    } else {
        --c.row;
        c.col = VTX_COLS;
    }
    restore_cell(c, c.row, c.col);
    return PAINT_GOES_ON;
}

PaintResult mark(PainterCanvas& c, int) {
    // The corner is stored even when the mark is being taken off; the tools look at marked before
    // they use it.
    c.marked = !c.marked;
    c.mark_row = c.row;
    c.mark_col = c.col;
    c.mark_block = c.block;
    return PAINT_GOES_ON;
}
PaintResult switch_mode(PainterCanvas& c, int) {
    c.mode = c.mode == PAINT_BLOCKS ? PAINT_TEXT : PAINT_BLOCKS;
    return PAINT_GOES_ON;
}
PaintResult switch_separated(PainterCanvas& c, int) {
    c.separated = !c.separated;
    return PAINT_GOES_ON;
}
PaintResult switch_azerty(PainterCanvas& c, int) {
    c.azerty = !c.azerty;
    return PAINT_GOES_ON;
}
PaintResult ask_colour(PainterCanvas& c, int key) {
    // The scan code doubles as the waiting state: while it is not 0, canvas_key reads the next key
    // as a colour and does not consult the table.
    c.colour_for = key - E;
    return PAINT_GOES_ON;
}
PaintResult switch_view(PainterCanvas& c, int) {
    c.whole_page = !c.whole_page;
    return PAINT_GOES_ON;
}

// Row 5, column 12 is stored as 5 * 40 + 11 = 211 and split back the same way. A step holds each
// position at most once, so the order of its changes does not matter.
void apply(PainterCanvas& c, const CanvasStep& s, bool undo) {
    for (const CanvasChange& ch : s.cells) c.cells.cells[ch.pos / VTX_COLS][ch.pos % VTX_COLS] = undo ? ch.before : ch.after;
    c.row = undo ? s.row_before : s.row_after;
    c.col = undo ? s.col_before : s.col_after;
}
PaintResult undo(PainterCanvas& c, int) {
    // steps[0] up to steps[applied - 1] are in effect and the rest can be redone. Hence undo
    // lowers the count before it indexes, and redo raises it after.
    if (c.applied == 0) return PAINT_REFUSED;
    apply(c, c.steps[--c.applied], true);
    return PAINT_GOES_ON;
}
PaintResult redo(PainterCanvas& c, int) {
    if (c.applied == c.steps.size()) return PAINT_REFUSED;
    apply(c, c.steps[c.applied++], false);
    return PAINT_GOES_ON;
}

PaintResult ask_picture(PainterCanvas& c, int key) {
    // Only notes which key asked and reports it: no cell changes here, and canvas_put_picture is
    // what lays a picture.
    c.picture_dither = key == E + SCAN_ALT_D;
    return PAINT_PICTURE;
}

PaintResult keep(PainterCanvas&, int) { return PAINT_KEEP; }
PaintResult drop(PainterCanvas&, int) { return PAINT_DROP; }
PaintResult help(PainterCanvas&, int) { return PAINT_HELP; }

// find_key takes the first row that fits the mode, so order matters where two rows could accept
// the same key. Code 8 appears twice because each mode has its own action. A row with a test
// function is matched by that alone, and a function shared by several keys tells them apart by the
// key it receives.
constexpr PainterKey kKeys[] = {
    {{E + SCAN_UP, E + SCAN_DOWN, E + SCAN_LEFT, E + SCAN_RIGHT}, nullptr, IN_BOTH, arrow, "Flèches", "la case",
     "Flèches case"},
    {{'\t'}, nullptr, IN_BLOCKS, next_block, "Tab", "bloc suivant de la case", "Tab/Espace bloc"},
    {{' '}, nullptr, IN_BLOCKS, toggle_block, "Espace", "bascule ce bloc", nullptr},
    {{}, a_block_key, IN_BLOCKS, toggle_block, "Q W / A S / Z X, 7 8 / 4 5 / 1 2",
     "basculent les 6 blocs (F4 AZERTY : A Z / Q S / W X)", "QWASZX/784512 bloc"},
    {{'+'}, nullptr, IN_BLOCKS, full_or_empty, "+", "case pleine ou vide", "+ plein/vide"},
    {{8}, nullptr, IN_BLOCKS, back_block, "Retour arr.", "la case comme la page la dessinait", nullptr},
    {{8}, nullptr, IN_TEXT, back_text, "Retour arr.", "en texte : reprend la case précédente", nullptr},
    {{}, any_text_key, IN_TEXT, type_text, "caractères", "en texte : s'écrivent, le délimiteur d'abord sur un autre fond",
     nullptr},
    {{E + SCAN_F1}, nullptr, IN_BOTH, mark, "F1", "marque un coin (case et bloc) / l'ôte", "F1 coin"},
    {{E + SCAN_F2}, nullptr, IN_BOTH, switch_mode, "F2", "mode blocs / texte", "F2 blocs/texte"},
    {{E + SCAN_F3}, nullptr, IN_BOTH, switch_separated, "F3", "mosaïques disjointes ou non", "F3 disjoints"},
    {{E + SCAN_F4}, nullptr, IN_BOTH, switch_azerty, "F4", "blocs aux places AZERTY", nullptr},
    {{E + SCAN_F5, E + SCAN_F6}, nullptr, IN_BOTH, ask_colour, "F5 / F6",
     "encre / fond, puis N R V J B M C L ou 0 à 7", "F5 encre F6 fond"},
    {{E + SCAN_F7}, nullptr, IN_BOTH, fill, "F7", "le rectangle (ou la case) en fond nu", "F7 fond nu"},
    {{E + SCAN_F9}, nullptr, IN_BOTH, fill, "F9", "le rectangle en blocs pleins", "F9 blocs pleins"},
    {{E + SCAN_F10}, nullptr, IN_BOTH, fill, "F10", "le rectangle comme la page le dessinait", nullptr},
    {{E + SCAN_ALT_L}, nullptr, IN_BOTH, line_tool, "Alt-L", "ligne de blocs du coin au curseur", "Alt-L ligne"},
    {{E + SCAN_ALT_R}, nullptr, IN_BOTH, rectangle_tool, "Alt-R", "contour de rectangle en blocs", "Alt-R contour"},
    {{E + SCAN_ALT_P}, nullptr, IN_BOTH, rectangle_tool, "Alt-P", "rectangle plein de blocs", "Alt-P rect. plein"},
    {{E + SCAN_ALT_F}, nullptr, IN_BOTH, flood_fill, "Alt-F", "remplit la zone de blocs égaux sous le curseur",
     "Alt-F remplir"},
    {{E + SCAN_ALT_C}, nullptr, IN_BOTH, copy_cells, "Alt-C", "copie le rectangle de cases", "Alt-C copier"},
    {{E + SCAN_ALT_X}, nullptr, IN_BOTH, copy_cells, "Alt-X", "coupe le rectangle (la page y revient)",
     "Alt-X couper"},
    {{E + SCAN_ALT_V}, nullptr, IN_BOTH, paste_cells, "Alt-V",
     "colle au curseur ; les flèches le déplacent, Alt-V ou Entrée le pose, Échap le lâche", "Alt-V coller"},
    {{E + SCAN_ALT_I}, nullptr, IN_BOTH, eyedropper, "Alt-I",
     "pipette : encre, fond et disjoints de la case (en texte, une mosaïque rend les blocs)", "Alt-I pipette"},
    {{E + SCAN_ALT_T}, nullptr, IN_BOTH, switch_view, "Alt-T",
     "toute la page : ce que les lignes d'après dessinent par-dessus", "Alt-T toute page"},
    {{E + SCAN_ALT_M, E + SCAN_ALT_D}, nullptr, IN_BOTH, ask_picture, "Alt-M / Alt-D",
     "une image PNG en mosaïques sur le rectangle (ou l'écran) / tramée", "Alt-M image"},
    {{E + SCAN_ALT_U}, nullptr, IN_BOTH, undo, "Alt-U", "annule la dernière retouche", "Alt-U annuler"},
    {{E + SCAN_ALT_E}, nullptr, IN_BOTH, redo, "Alt-E", "refait la retouche annulée", "Alt-E refaire"},
    {{E + SCAN_ALT_F1, E + alt_digit_scan(1)}, nullptr, IN_BOTH, help, "Alt-F1", "cette aide", nullptr},
    {{'\r', E + SCAN_F8}, nullptr, IN_BOTH, keep, "Entrée, F8", "garde le dessin", "Entrée/F8 garder"},
    {{27}, nullptr, IN_BOTH, drop, "Échap", "ressort sans rien changer", "Échap annuler"},
};

const PainterKey* find_key(const PainterCanvas& c, int key) {
    const uint8_t mode = c.mode == PAINT_TEXT ? IN_TEXT : IN_BLOCKS;
    for (const PainterKey& k : kKeys) {
        if ((k.modes & mode) == 0) continue;
        if (k.takes != nullptr ? k.takes(c, key) : std::find(std::begin(k.codes), std::end(k.codes), key) != std::end(k.codes))
            return &k;
    }
    return nullptr;
}

// The keys a floating selection answers: it moves, is put down or let go.
PaintResult floating_key(PainterCanvas& c, int key) {
    // These come before the table lookup because there Enter keeps the drawing and Escape leaves
    // the painter; while a selection floats they must only settle the selection.
    if (key == '\r' || key == E + SCAN_ALT_V) {
        put_down(c);
        return PAINT_GOES_ON;
    }
    if (key == 27) {
        c.floating = false;
        return PAINT_GOES_ON;
    }
    const PainterKey* k = find_key(c, key);
    // Only moving, changing the view and help pass. Any other key is refused, so no key edits the
    // cells under a selection not yet put down.
    if (k != nullptr && (k->run == arrow || k->run == switch_view || k->run == help)) return k->run(c, key);
    return PAINT_REFUSED;
}

// The cells that changed since `before`, as one step of the history; a
// stroke of the mouse goes on in the step it started.
void record(PainterCanvas& c, const VtxScreen& before, int row, int col, bool mouse, bool extend) {
    // The arguments row and col are the cursor before the edit and c holds the one after; undo and
    // redo move it along with the cells.
    CanvasStep s{{}, row, col, c.row, c.col, mouse};
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int k = 0; k < VTX_COLS; ++k)
            if (!vtx_same_cell(before.cells[r][k], c.cells.cells[r][k]))
                s.cells.push_back(CanvasChange{static_cast<uint16_t>(r * VTX_COLS + k), before.cells[r][k], c.cells.cells[r][k]});
    // A key that only moved the cursor or changed a mode makes no step, and the steps still to be
    // redone survive it.
    if (s.cells.empty()) return;
    // A new edit drops the steps that were undone: they were recorded against cells that no longer
    // stand.
    c.steps.resize(c.applied);
    if (extend && !c.steps.empty() && c.steps.back().mouse) {
        CanvasStep& top = c.steps.back();
        for (const CanvasChange& ch : s.cells) {
            auto same = std::find_if(top.cells.begin(), top.cells.end(), [&](const CanvasChange& t) { return t.pos == ch.pos; });
            // A cell touched twice in one stroke keeps its first `before` and takes only the new
            // `after`, so one undo goes back to the state before the stroke.
            if (same != top.cells.end())
                same->after = ch.after;
            else
                top.cells.push_back(ch);
        }
        top.row_after = c.row;
        top.col_after = c.col;
        return;
    }
    c.steps.push_back(std::move(s));
    // At the limit the oldest step is lost; the count is taken after that, so it never points past
    // the end.
    if (c.steps.size() > CANVAS_STEPS_MAX) c.steps.pop_front();
    c.applied = c.steps.size();
}

// A mouse edit of the canvas, recorded: `paint` changes the cells.
template <typename Paint>
PaintResult mouse_edit(PainterCanvas& c, bool drag, Paint paint) {
    VtxScreen before = c.cells;
    const int row = c.row, col = c.col;
    paint();
    // mouse_down still tells of the previous event here, so a first press opens a step and only a
    // drag after it extends one. Setting it earlier would join a drag to whatever mouse step came
    // before.
    record(c, before, row, col, true, drag && c.mouse_down);
    c.mouse_down = true;
    return PAINT_GOES_ON;
}

}  // namespace

const PainterKey* painter_key_table(size_t& count) {
    count = std::size(kKeys);
    return kKeys;
}

// The question mark stands for a bit outside 0..5, so the table is never read out of bounds.
char canvas_block_digit(int bit) { return bit >= 0 && bit < 6 ? MOSAIC_BLOCKS[bit].digit : '?'; }

// `start` is the terminal before the drawing and `drawing` the screen with it. The fields are
// reset because one canvas serves successive openings: no history, selection or mark may pass from
// one to the next.
void canvas_open(PainterCanvas& c, const VtxDecoder& start, const VtxScreen& drawing) {
    c.start = start;
    c.leave = start;
    c.opened = drawing;
    c.cells = drawing;
    c.row = VTX_FIRST_ROW;
    c.col = 1;
    // Runs backwards so that the last cell assigned is the first difference in reading order: with
    // changes at row 5 column 12 and row 7 column 3, the cursor ends on row 5. With none it stays
    // at the top left.
    for (int r = VTX_LAST_ROW; r >= VTX_FIRST_ROW; --r)
        for (int col = VTX_COLS; col >= 1; --col)
            if (!vtx_same_cell(start.screen.cells[r][col - 1], drawing.cells[r][col - 1])) {
                c.row = r;
                c.col = col;
            }
    c.block = 0;
    c.ink = 7;
    c.paper = 0;
    c.separated = false;
    // On a drawing, its first cell's colours: a block changed there keeps them.
    const VtxCell& first = c.cells.cells[c.row][c.col - 1];
    if (first.kind == VTX_MOSAIC && !vtx_same_cell(first, start.screen.cells[c.row][c.col - 1])) {
        c.ink = first.fg;
        c.paper = first.bg;
        c.separated = first.separated;
    }
    c.mode = PAINT_BLOCKS;
    c.azerty = false;
    c.marked = false;
    c.mark_row = c.row;
    c.mark_col = c.col;
    c.mark_block = 0;
    c.colour_for = 0;
    c.steps.clear();
    c.applied = 0;
    c.clip.clear();
    c.clip_rows = c.clip_cols = 0;
    c.floating = false;
    // Zero in cover_first means that no later line writes the cell, so nothing counts as covered
    // until these tables are filled.
    c.over = drawing;
    for (auto& row : c.cover_first) std::fill(std::begin(row), std::end(row), int16_t{0});
    for (auto& row : c.cover_last) std::fill(std::begin(row), std::end(row), int16_t{0});
    c.whole_page = false;
    c.picture_dither = false;
    c.mouse_x = c.mouse_y = 0;
    c.mouse_down = false;
    c.picture_scale = 0;
    c.picture_drawn = 0;
}

// The last mosaic or delimiter strictly left of the cell decides, and each row begins on 0. With a
// delimiter of paper 4 in column 3, column 3 still gives 0 and column 4 gives 4.
uint8_t canvas_zone_paper(const PainterCanvas& c, int row, int col) {
    uint8_t paper = 0;
    for (int i = 0; i + 1 < col; ++i) {
        const VtxCell& cell = c.cells.cells[row][i];
        if (cell.kind == VTX_MOSAIC || cell.kind == VTX_DELIM) paper = cell.bg;
    }
    return paper;
}

PaintResult canvas_key(PainterCanvas& c, int key) {
    // A key ends the mouse stroke: a drag that goes on after it starts from its own place and
    // opens a new step.
    c.mouse_down = false;
    if (c.colour_for != 0) {
        // The key after F5 or F6 names the colour; any other key is refused
        // and the choice given up.
        const int scan = c.colour_for;
        c.colour_for = 0;
        const int colour = colour_of_key(key);
        if (colour < 0) return PAINT_REFUSED;
        (scan == SCAN_F5 ? c.ink : c.paper) = static_cast<uint8_t>(colour);
        return PAINT_GOES_ON;
    }
    VtxScreen before = c.cells;
    const int row = c.row, col = c.col;
    PaintResult r = PAINT_REFUSED;
    if (c.floating) {
        r = floating_key(c, key);
    } else if (const PainterKey* k = find_key(c, key)) {
        r = k->run(c, key);
        // Undo and redo leave before record: their changes would otherwise become a new step, and
        // the steps still to be redone would be dropped.
        if (k->run == undo || k->run == redo) return r;
    }
    record(c, before, row, col, false, false);
    return r;
}

// Here y counts from the top of row 0, three blocks a row, so x = 23, y = 16 is row 5, column 12,
// bit 3. The left button draws in the ink, any other in the paper, and in text mode a click only
// moves the cursor.
PaintResult canvas_mouse(PainterCanvas& c, int button, int x, int y, bool drag) {
    if (y < VTX_FIRST_ROW * 3 || y >= VTX_ROWS * 3 || x < 0 || x >= BLOCKS_X) return PAINT_REFUSED;
    y -= VTX_FIRST_ROW * 3;  // rows 1..24 as blocks 0..71
    const bool from_last = drag && c.mouse_down;
    // A drag joins the last point to this one, so a fast movement leaves no gaps. The old point
    // must be read before the two lines below replace it.
    const int x0 = from_last ? c.mouse_x : x, y0 = from_last ? c.mouse_y : y;
    c.mouse_x = x;
    c.mouse_y = y;
    c.row = VTX_FIRST_ROW + y / 3;
    c.col = 1 + x / 2;
    c.block = (y % 3) * 2 + x % 2;
    if (c.mode == PAINT_TEXT) return PAINT_GOES_ON;
    return mouse_edit(c, drag, [&] { line_blocks(c, x0, y0, x, y, button == PAINT_LEFT); });
}

// Pixels count from 1. Row 0 passes the tests here and is refused by canvas_mouse.
PaintResult canvas_mouse_pixels(PainterCanvas& c, int button, int px, int py, int cell_w, int cell_h, bool drag) {
    if (cell_w <= 0 || cell_h <= 0 || px < 1 || py < 1) return PAINT_REFUSED;
    const int col = (px - 1) / cell_w, row = (py - 1) / cell_h;  // 0-based screen cell
    if (col >= VTX_COLS || row >= VTX_ROWS) return PAINT_REFUSED;
    // Multiplying before dividing spreads the remainder when the cell size is not a multiple of 2
    // or 3. In cells of 8 by 16, pixel (12, 28) gives x = 2 + 3 * 2 / 8 = 2 and y = 3 + 11 * 3 /
    // 16 = 5.
    const int x = col * 2 + (px - 1) % cell_w * 2 / cell_w;
    const int y = row * 3 + (py - 1) % cell_h * 3 / cell_h;
    return canvas_mouse(c, button, x, y, drag);
}

bool canvas_picture_block(int scale, int px, int py, int& x, int& y) {
    if (scale < 1 || px < 0 || py < 0 || px >= VTX_COLS * VTX_CELL_W * scale || py >= VTX_ROWS * VTX_CELL_H * scale)
        return false;
    x = px / (VTX_CELL_W / 2 * scale);
    const int line = py / scale % VTX_CELL_H;  // the scan line inside the cell: bands of 3, 4 and 3
    y = py / scale / VTX_CELL_H * 3 + (line < 3 ? 0 : line < 7 ? 1 : 2);
    return true;
}

// Takes pixels from 1, as canvas_mouse_pixels does, and lowers them for the conversion.
PaintResult canvas_mouse_picture(PainterCanvas& c, int button, int px, int py, int scale, bool drag) {
    int x = 0, y = 0;
    if (!canvas_picture_block(scale, px - 1, py - 1, x, y)) return PAINT_REFUSED;
    return canvas_mouse(c, button, x, y, drag);
}

// For a mouse known only to the cell: it paints whole cells, full or bare, and leaves the current
// block as it was.
PaintResult canvas_mouse_cell(PainterCanvas& c, int button, int row, int col, bool drag) {
    if (row < VTX_FIRST_ROW || row > VTX_LAST_ROW || col < 1 || col > VTX_COLS) return PAINT_REFUSED;
    // The cell's middle blocks stand for it; a drag fills the cells between.
    const int x = (col - 1) * 2, y = (row - VTX_FIRST_ROW) * 3 + 1;
    const bool from_last = drag && c.mouse_down;
    // The last point is kept in blocks whichever entry stored it, so it is turned back into a cell
    // here: block y = 13 is row 1 + 4 = 5.
    const int r0 = from_last ? VTX_FIRST_ROW + c.mouse_y / 3 : row, c0 = from_last ? 1 + c.mouse_x / 2 : col;
    c.mouse_x = x;
    c.mouse_y = y;
    c.row = row;
    c.col = col;
    if (c.mode == PAINT_TEXT) return PAINT_GOES_ON;
    return mouse_edit(c, drag, [&] {
        // The cells of the line from the last cell to this one.
        int cx = c0, cy = r0;
        // The same walk as line_blocks, in cells instead of blocks.
        const int dx = std::abs(col - cx), dy = -std::abs(row - cy);
        const int sx = cx < col ? 1 : -1, sy = cy < row ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            put_mosaic(c, cy, cx, button == PAINT_LEFT ? 0x3F : 0);
            if (cx == col && cy == row) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                cx += sx;
            }
            if (e2 <= dx) {
                err += dx;
                cy += sy;
            }
        }
    });
}

double canvas_put_picture(PainterCanvas& c, const VtxPicture& pic, bool dither) {
    VtxScreen before = c.cells;
    // Without a mark the picture takes the whole canvas, unlike the fill keys, which fall back on
    // the cursor's cell.
    const Rect r = c.marked ? target_rect(c) : Rect{VTX_FIRST_ROW, 1, VTX_LAST_ROW, VTX_COLS};
    const double error =
        picture_mosaics(pic, PictureArea{r.top, r.left, r.bottom - r.top + 1, r.right - r.left + 1}, dither, c.cells);
    c.marked = false;
    // The whole picture is one step, so a single undo takes it away.
    record(c, before, c.row, c.col, false, false);
    return error;
}

CanvasCover canvas_covered(const PainterCanvas& c) {
    CanvasCover cover{0, 0, 0};
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int k = 0; k < VTX_COLS; ++k) {
            if (!canvas_cell_covered(c, r, k + 1)) continue;
            ++cover.cells;
            if (cover.first_line == 0 || c.cover_first[r][k] < cover.first_line) cover.first_line = c.cover_first[r][k];
            cover.last_line = std::max<int>(cover.last_line, c.cover_last[r][k]);
        }
    return cover;
}

// Two conditions: a later line writes the cell, and the drawing differs from the page there. A
// cell left as the page had it loses nothing and does not count.
bool canvas_cell_covered(const PainterCanvas& c, int row, int col) {
    return c.cover_first[row][col - 1] != 0 &&
           !vtx_same_cell(c.cells.cells[row][col - 1], c.start.screen.cells[row][col - 1]);
}

// Composes into `out` and leaves the canvas unchanged. The later lines go on last, so in the
// whole-page view they also hide a floating selection, as they would once it is put down.
void canvas_view(const PainterCanvas& c, VtxScreen& out) {
    out = c.cells;
    if (c.floating)
        for (int r = 0; r < c.clip_rows; ++r)
            for (int k = 0; k < c.clip_cols; ++k)
                if (c.row + r <= VTX_LAST_ROW && c.col + k <= VTX_COLS)
                    out.cells[c.row + r][c.col + k - 1] = c.clip[static_cast<size_t>(r * c.clip_cols + k)];
    if (c.whole_page)
        for (int r = 0; r < VTX_ROWS; ++r)
            for (int k = 0; k < VTX_COLS; ++k)
                if (c.cover_first[r][k] != 0) out.cells[r][k] = c.over.cells[r][k];
}

// The divisions round down, so the result is the largest whole scale that fits both ways. It is 0
// when the cell size is unknown or even scale 1 does not fit.
int canvas_picture_scale(int cell_w, int cell_h, int cols, int rows) {
    if (cell_w <= 0 || cell_h <= 0) return 0;
    return std::min({cols * cell_w / (VTX_COLS * VTX_CELL_W), rows * cell_h / (VTX_ROWS * VTX_CELL_H), VTX_MAX_SCALE});
}

namespace {

// The cells whose pixels the picture inverts (see canvas_picture).
bool cell_inverted(const PainterCanvas& c, int row, int col, bool flash_on) {
    if (row < VTX_FIRST_ROW) return false;
    // In the whole-page view the cells of the later lines are inverted steadily; otherwise the
    // covered cells are inverted only in the off phase, which makes them blink.
    return c.whole_page ? c.cover_first[row][col - 1] != 0 : !flash_on && canvas_cell_covered(c, row, col);
}

bool any_covered(const PainterCanvas& c) {
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int k = 1; k <= VTX_COLS; ++k)
            if (canvas_cell_covered(c, r, k)) return true;
    return false;
}

// The right and bottom ends are excluded, and the rectangle is cut to the picture, so callers need
// not clip.
void fill(VtxPicture& p, int x0, int y0, int x1, int y1, uint32_t rgb) {
    for (int y = std::max(y0, 0); y < y1 && y < p.height; ++y)
        for (int x = std::max(x0, 0); x < x1 && x < p.width; ++x)
            p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)] = rgb;
}

// The frame, `t` pixels thick, just inside the rectangle [x0, x1) x [y0, y1).
void outline(VtxPicture& p, int x0, int y0, int x1, int y1, int t, uint32_t rgb) {
    fill(p, x0, y0, x1, y0 + t, rgb);
    fill(p, x0, y1 - t, x1, y1, rgb);
    fill(p, x0, y0, x0 + t, y1, rgb);
    fill(p, x1 - t, y0, x1, y1, rgb);
}

}  // namespace

// The order counts: the cells are rendered, then inverted, and the marks go on last so that the
// inversion does not change their colours. The cursor comes after the selection and stays visible
// on its frame.
void canvas_picture(const PainterCanvas& c, int scale, bool flash_on, VtxPicture& out) {
    std::unique_ptr<VtxScreen> view = std::make_unique<VtxScreen>();
    canvas_view(c, *view);
    VtxPictureOptions opt;
    // A scale of 0, which canvas_picture_scale can return, is drawn as 1.
    opt.scale = std::clamp(scale, 1, VTX_MAX_SCALE);
    opt.reveal = true;
    opt.flash_on = flash_on;
    vtx_render_picture(*view, opt, out);
    const int cw = VTX_CELL_W * opt.scale, ch = VTX_CELL_H * opt.scale;
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int k = 1; k <= VTX_COLS; ++k) {
            if (!cell_inverted(c, r, k, flash_on)) continue;
            // The exclusive or turns each colour into its complement: 0x0000FF becomes 0xFFFF00.
            for (int y = r * ch; y < (r + 1) * ch; ++y)
                for (int x = (k - 1) * cw; x < k * cw; ++x)
                    out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] ^=
                        0xFFFFFF;
        }
    if (c.marked) {
        const int top = std::min(c.row, c.mark_row), bottom = std::max(c.row, c.mark_row);
        const int left = std::min(c.col, c.mark_col), right = std::max(c.col, c.mark_col);
        // Row 0 is part of the picture, so rows are not shifted, while columns lose one; bottom +
        // 1 is there because the far edge is excluded.
        outline(out, (left - 1) * cw, top * ch, right * cw, (bottom + 1) * ch, opt.scale, CANVAS_SELECTION_MARK);
    }
    const int x = (c.col - 1) * cw, y = c.row * ch;
    if (c.mode == PAINT_BLOCKS) {
        static constexpr int BAND_TOP[4] = {0, 3, 7, VTX_CELL_H};
        const int bx = x + c.block % 2 * cw / 2, band = c.block / 2;
        fill(out, bx, y + BAND_TOP[band] * opt.scale, bx + cw / 2, y + BAND_TOP[band + 1] * opt.scale,
             CANVAS_CURSOR_MARK);
    } else {
        outline(out, x, y, x + cw, y + ch, opt.scale, CANVAS_CURSOR_MARK);
    }
}

// Two equal keys stand for the same picture, so whatever canvas_picture comes to depend on must be
// mixed in here as well.
uint64_t canvas_picture_key(const PainterCanvas& c, int scale, bool flash_on) {
    std::unique_ptr<VtxScreen> view = std::make_unique<VtxScreen>();
    canvas_view(c, *view);
    // FNV-1a over the cells (bytes without padding) and what the marks depend on; the flash
    // phase only where something on the canvas blinks.
    uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&h](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
    };
    mix(view->cells, sizeof view->cells);
    // Covered cells blink only outside the whole-page view. When nothing blinks the phase stays
    // false, so the key does not change with each flash.
    const bool phase = (vtx_any_flash(*view) || (!c.whole_page && any_covered(c))) && flash_on;
    const int marks[] = {scale, c.row, c.col, c.block, c.mode, c.marked, c.mark_row, c.mark_col, c.whole_page, phase};
    mix(marks, sizeof marks);
    // Never 0, the value canvas_open puts in picture_drawn, so a real picture cannot be mistaken
    // for that starting state.
    return h != 0 ? h : 1;
}
