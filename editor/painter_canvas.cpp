#include "editor/painter_canvas.h"

#include <algorithm>

#include "compiler/drawing.h"
#include "compiler/param_tables.h"
#include "console/text_console.h"
#include "editor/editor.h"
#include "videotex/vtx_compare.h"

// The painter's keys:
//
// | key                   | blocks mode                     | text mode                         |
// |-----------------------|---------------------------------|-----------------------------------|
// | arrows                | the cursor, one cell            | the same                          |
// | Tab                   | the block cursor: next block    | -                                 |
// | Space                 | toggles the block under it      | a space; a delimiter of the paper |
// |                       |                                 | where the zone's paper differs    |
// | Q W / A S / Z X       | toggle the six blocks (AZERTY:  | typed as text, with every other   |
// | 7 8 / 4 5 / 1 2       | A Z / Q S / W X); the digits    | character and the accented        |
// |                       | as in a "#" line                | letters the text rule sends       |
// | +                     | the whole cell full or empty    | typed                             |
// | Backspace             | the cell as the page drew it    | back one cell, as the page drew it|
// | F1                    | marks a corner / unmarks        | the same                          |
// | F7 / F9               | the rectangle (or the cell) of  | the same                          |
// |                       | bare paper / of full blocks     |                                   |
// | F10                   | the rectangle as the page drew  | the same                          |
// | F2 / F3 / F4          | mode / separated / AZERTY       | the same                          |
// | F5 / F6 + colour      | ink / paper: N R V J B M C L or | the same                          |
// |                       | 0..7                            |                                   |
// | Enter, F8 / Escape    | leave with / without the drawing| the same                          |

namespace {

constexpr int FIRST_ROW = 1;
constexpr int LAST_ROW = VTX_ROWS - 1;

// Blocks by bit (the order of the mosaic digits), and their keys: QWERTY
// places, AZERTY places; the digits of a "#" line are MOSAIC_BLOCKS'.
constexpr char kQwerty[] = "qwaszx";
constexpr char kAzerty[] = "azqswx";

int lower(int k) { return (k >= 'A' && k <= 'Z') ? k + ('a' - 'A') : k; }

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

VtxCell& cell_at(PainterCanvas& c, int row, int col) { return c.cells.cells[row][col - 1]; }

// The six blocks the cell shows, when it is a mosaic; 0 for any other cell.
uint8_t pattern_at(PainterCanvas& c, int row, int col) {
    const VtxCell& cell = cell_at(c, row, col);
    return cell.kind == VTX_MOSAIC && !cell.drcs ? vtx_mosaic_pattern(cell.code) : 0;
}

void put_mosaic(PainterCanvas& c, int row, int col, uint8_t pattern) {
    cell_at(c, row, col) = drawing_mosaic_cell(pattern, c.ink, c.paper, c.separated);
}

// The rectangle the fill keys act on: the marked one, else the cursor's cell.
struct Rect {
    int top, left, bottom, right;
};
Rect target_rect(const PainterCanvas& c) {
    if (!c.marked) return Rect{c.row, c.col, c.row, c.col};
    return Rect{std::min(c.row, c.mark_row), std::min(c.col, c.mark_col), std::max(c.row, c.mark_row),
                std::max(c.col, c.mark_col)};
}

void restore_cell(PainterCanvas& c, int row, int col) { cell_at(c, row, col) = c.start.screen.cells[row][col - 1]; }

// F7, F9, F10: bare paper, full blocks, or the page's cells back.
void fill(PainterCanvas& c, int what) {
    const Rect r = target_rect(c);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) {
            if (what == SCAN_F10)
                restore_cell(c, row, col);
            else
                put_mosaic(c, row, col, what == SCAN_F9 ? 0x3F : 0);
        }
    c.marked = false;
}

void move(PainterCanvas& c, int dr, int dc) {
    c.row = std::clamp(c.row + dr, FIRST_ROW, LAST_ROW);
    c.col = std::clamp(c.col + dc, 1, VTX_COLS);
}

// Text mode: the cursor goes on at the next cell, at column 40 to the next
// row's first, and stays at the last cell of row 24.
void advance(PainterCanvas& c) {
    if (c.col < VTX_COLS) {
        ++c.col;
    } else if (c.row < LAST_ROW) {
        ++c.row;
        c.col = 1;
    }
}

PaintResult type_text(PainterCanvas& c, int key) {
    VtxCell cell;
    if (key == ' ' && canvas_zone_paper(c, c.row, c.col) != c.paper) {
        cell = drawing_delimiter(c.ink, c.paper);
    } else if (!drawing_text_cell(static_cast<uint8_t>(key), c.ink, cell)) {
        return PAINT_REFUSED;
    }
    cell_at(c, c.row, c.col) = cell;
    advance(c);
    return PAINT_GOES_ON;
}

PaintResult block_key(PainterCanvas& c, int key) {
    if (key == ' ') {
        put_mosaic(c, c.row, c.col, static_cast<uint8_t>(pattern_at(c, c.row, c.col) ^ (1 << c.block)));
        return PAINT_GOES_ON;
    }
    if (key == '\t') {
        c.block = (c.block + 1) % 6;
        return PAINT_GOES_ON;
    }
    if (key == '+') {
        put_mosaic(c, c.row, c.col, pattern_at(c, c.row, c.col) == 0x3F ? 0 : 0x3F);
        return PAINT_GOES_ON;
    }
    const int bit = block_of_key(c, key);
    if (bit < 0) return PAINT_REFUSED;
    put_mosaic(c, c.row, c.col, static_cast<uint8_t>(pattern_at(c, c.row, c.col) ^ (1 << bit)));
    c.block = bit;
    return PAINT_GOES_ON;
}

PaintResult scan_key(PainterCanvas& c, int scan) {
    switch (scan) {
    case SCAN_UP: move(c, -1, 0); break;
    case SCAN_DOWN: move(c, 1, 0); break;
    case SCAN_LEFT: move(c, 0, -1); break;
    case SCAN_RIGHT: move(c, 0, 1); break;
    case SCAN_F8: return PAINT_KEEP;
    case SCAN_F1:
        c.marked = !c.marked;
        c.mark_row = c.row;
        c.mark_col = c.col;
        break;
    case SCAN_F2: c.mode = c.mode == PAINT_BLOCKS ? PAINT_TEXT : PAINT_BLOCKS; break;
    case SCAN_F3: c.separated = !c.separated; break;
    case SCAN_F4: c.azerty = !c.azerty; break;
    case SCAN_F5:
    case SCAN_F6: c.colour_for = scan; break;
    case SCAN_F7:
    case SCAN_F9:
    case SCAN_F10: fill(c, scan); break;
    default: return PAINT_REFUSED;
    }
    return PAINT_GOES_ON;
}

}  // namespace

char canvas_block_digit(int bit) { return bit >= 0 && bit < 6 ? MOSAIC_BLOCKS[bit].digit : '?'; }

void canvas_open(PainterCanvas& c, const VtxDecoder& start, const VtxScreen& drawing) {
    c.start = start;
    c.cells = drawing;
    c.row = FIRST_ROW;
    c.col = 1;
    for (int r = LAST_ROW; r >= FIRST_ROW; --r)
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
    c.colour_for = 0;
}

uint8_t canvas_zone_paper(const PainterCanvas& c, int row, int col) {
    uint8_t paper = 0;
    for (int i = 0; i + 1 < col; ++i) {
        const VtxCell& cell = c.cells.cells[row][i];
        if (cell.kind == VTX_MOSAIC || cell.kind == VTX_DELIM) paper = cell.bg;
    }
    return paper;
}

PaintResult canvas_key(PainterCanvas& c, int key) {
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
    if (key == 27) return PAINT_DROP;
    if (key == 13) return PAINT_KEEP;
    if (key >= EXTENDED_KEY) return scan_key(c, key - EXTENDED_KEY);
    if (key == 8) {
        if (c.mode == PAINT_TEXT) {
            if (c.col == 1 && c.row == FIRST_ROW) return PAINT_REFUSED;
            if (c.col > 1) {
                --c.col;
            } else {
                --c.row;
                c.col = VTX_COLS;
            }
        }
        restore_cell(c, c.row, c.col);
        return PAINT_GOES_ON;
    }
    return c.mode == PAINT_TEXT ? type_text(c, key) : block_key(c, key);
}

PaintResult canvas_mouse(PainterCanvas& c, int button, int row, int col) {
    if (row < FIRST_ROW || row > LAST_ROW || col < 1 || col > VTX_COLS) return PAINT_REFUSED;
    c.row = row;
    c.col = col;
    if (c.mode == PAINT_TEXT) return PAINT_GOES_ON;
    put_mosaic(c, row, col, button == PAINT_LEFT ? 0x3F : 0);
    return PAINT_GOES_ON;
}
