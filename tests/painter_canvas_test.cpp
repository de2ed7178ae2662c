// The painter's canvas without a screen: key sequences against the cells,
// cursor and colours they leave, on a page that already shows something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/drawing.h"
#include "console/cp437.h"
#include "console/text_console.h"
#include "editor/editor.h"
#include "editor/painter_canvas.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_picture.h"

namespace {

// Keys by name, as in the e2e cases: F1..F10, arrows, Tab, Space, BS, Enter,
// Esc; any other word is its characters typed.
std::vector<int> keys_of(const std::string& text) {
    // Extended keys are a scan code added to EXTENDED_KEY, which keeps them apart from typed
    // characters; e-acute stands for the single byte 0x82, as the keyboard delivers it.
    static const struct {
        const char* name;
        int key;
    } kNamed[] = {
        {"F1", EXTENDED_KEY + SCAN_F1}, {"F2", EXTENDED_KEY + SCAN_F2}, {"F3", EXTENDED_KEY + SCAN_F3},
        {"F4", EXTENDED_KEY + SCAN_F4}, {"F5", EXTENDED_KEY + SCAN_F5}, {"F6", EXTENDED_KEY + SCAN_F6},
        {"F7", EXTENDED_KEY + SCAN_F7}, {"F8", EXTENDED_KEY + SCAN_F8}, {"F9", EXTENDED_KEY + SCAN_F9},
        {"F10", EXTENDED_KEY + SCAN_F10}, {"Up", EXTENDED_KEY + SCAN_UP}, {"Down", EXTENDED_KEY + SCAN_DOWN},
        {"Left", EXTENDED_KEY + SCAN_LEFT}, {"Right", EXTENDED_KEY + SCAN_RIGHT}, {"Home", EXTENDED_KEY + SCAN_HOME},
        {"Tab", 9}, {"Space", ' '}, {"BS", 8}, {"Enter", 13}, {"Esc", 27}, {"e-acute", 0x82},
        {"Alt-L", EXTENDED_KEY + SCAN_ALT_L}, {"Alt-R", EXTENDED_KEY + SCAN_ALT_R}, {"Alt-P", EXTENDED_KEY + SCAN_ALT_P},
        {"Alt-F", EXTENDED_KEY + SCAN_ALT_F}, {"Alt-C", EXTENDED_KEY + SCAN_ALT_C}, {"Alt-X", EXTENDED_KEY + SCAN_ALT_X},
        {"Alt-V", EXTENDED_KEY + SCAN_ALT_V}, {"Alt-I", EXTENDED_KEY + SCAN_ALT_I}, {"Alt-T", EXTENDED_KEY + SCAN_ALT_T},
        {"Alt-U", EXTENDED_KEY + SCAN_ALT_U}, {"Alt-E", EXTENDED_KEY + SCAN_ALT_E},
    };
    std::vector<int> out;
    std::istringstream in(text);
    std::string word;
    // Words are split at white space, so a typed blank has to be written Space. The match is on
    // the whole word and minds the case: "F1" is the function key, "Ab" types A and then b.
    while (in >> word) {
        bool named = false;
        for (const auto& n : kNamed)
            if (word == n.name) {
                out.push_back(n.key);
                named = true;
            }
        // The cast keeps a byte above 0x7F positive; a signed char would turn it into a negative
        // key code.
        if (!named)
            for (char ch : word) out.push_back(static_cast<unsigned char>(ch));
    }
    return out;
}

// The start page of nearly all tests here. 0x1F places the cursor with row and column each raised
// by 0x40, so 0x4A 0x45 is row 10, column 5. In the cell array that block is cells[10][4]: rows
// keep their number because row 00 has index 0, columns count from 0.
VtxDecoder page() {
    // A cleared screen; a green full block at row 10, column 5.
    static const uint8_t bytes[] = {0x0C, 0x1F, 0x4A, 0x45, 0x0E, 0x1B, 0x42, 0x5F};
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, bytes, sizeof bytes);
    return d;
}

// Turns the out parameter of drawing_text_cell into a return value, so that expected cells can be
// written inside the case tables. The paper is not chosen here: a text cell takes it from its
// zone.
VtxCell text(uint8_t pc, uint8_t fg) {
    VtxCell c;
    drawing_text_cell(pc, fg, c);
    return c;
}

// Writes long runs of one key: 39 times " Right" brings the cursor from column 1 to column 40. The
// leading blank in s keeps the words apart for keys_of.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The column counts from 1, as the canvas cursor does; expect_key_case takes one off when it
// indexes the cell array. The row is used as it stands.
struct Cell {
    int row, col;
    VtxCell want;
};

// One key sequence and the full state it must leave. An empty cell list is a claim too: the canvas
// must then equal the page everywhere.
struct KeyCase {
    const char* name;
    std::string keys;
    std::vector<Cell> cells;  // cells that must hold these; every other cell as the page drew it
    int row, col;             // the cursor afterwards
    PaintResult last;         // what the last key did
};

// Runs the case's keys on a canvas opened over `start`: the last key's result, the cursor, and
// every cell (the case's own, the page's everywhere else).
void expect_key_case(const VtxDecoder& start, const KeyCase& k) {
    // One static canvas serves all cases, so canvas_open has to reset mode, mark, colours, copied
    // cells and history. "Alt-V" with nothing to paste, run after cases that copy, is refused only
    // if that holds.
    static PainterCanvas c;
    // Passing the page's own screen as the drawing opens a canvas on which nothing is painted,
    // with the cursor at row 1, column 1.
    canvas_open(c, start, start.screen);
    // Only the last key's result survives the loop. In "F5 x +" the refusal of x goes unseen and
    // the case expects PAINT_GOES_ON from the plus.
    PaintResult last = PAINT_GOES_ON;
    for (int key : keys_of(k.keys)) last = canvas_key(c, key);
    EXPECT_EQ(last, k.last) << k.name;
    EXPECT_EQ(c.row, k.row) << k.name;
    EXPECT_EQ(c.col, k.col) << k.name;
    static VtxScreen want;
    // The static screen is overwritten from the page at the start of a case, so cells expected by
    // an earlier case do not linger.
    want = start.screen;
    for (const Cell& cell : k.cells) want.cells[cell.row][cell.col - 1] = cell.want;
    for (int r = 0; r < VTX_ROWS; ++r)
        for (int col = 0; col < VTX_COLS; ++col)
            EXPECT_TRUE(vtx_same_cell(c.cells.cells[r][col], want.cells[r][col]))
                << k.name << ": row " << r << " col " << col + 1;
}

// Covers the basic keys: block keys in both layouts, colours, marks, text typing and the keys that
// end the session.
TEST(PainterCanvas, KeySequencesLeaveTheirCells) {
    const VtxDecoder start = page();
    const VtxCell page_block = start.screen.cells[10][4];
    // The pattern has one bit per block, row by row from the top left: 0x01 and 0x02 on top, 0x04
    // and 0x08 in the middle, 0x10 and 0x20 at the bottom. 0x3F is all six; the next arguments are
    // ink, paper and separated.
    const VtxCell full = drawing_mosaic_cell(0x3F, 7, 0, false);
    const VtxCell red_on_blue = drawing_mosaic_cell(0x3F, 1, 4, false);
    const VtxCell blue_paper = drawing_mosaic_cell(0, 7, 4, false);
    // A cell has one ink, so touching a block recolours the cell: over the page's green block, key
    // 7 takes out the top left (0x3F becomes 0x3E) and the five blocks left turn white. Toggling
    // back to an empty cell must equal the untouched page cell, which is why "Right 1 1" lists
    // none. At column 40 the text wraps: x lands on row 1, y on row 2, column 1, and the cursor
    // ends on column 2.
    const std::vector<KeyCase> cases = {
        {"W sets the top right block", "W", {{1, 1, drawing_mosaic_cell(0x02, 7, 0, false)}}, 1, 1, PAINT_GOES_ON},
        {"the six QWERTY keys fill the cell", "q w a s z x", {{1, 1, full}}, 1, 1, PAINT_GOES_ON},
        {"AZERTY places after F4", "F4 a z", {{1, 1, drawing_mosaic_cell(0x03, 7, 0, false)}}, 1, 1, PAINT_GOES_ON},
        {"keypad digits as in a # line", "7 8 4 5 1 2", {{1, 1, full}}, 1, 1, PAINT_GOES_ON},
        {"a block toggled twice is gone", "Right 1 1", {}, 1, 2, PAINT_GOES_ON},
        {"+ fills the cell, + again empties it", "+ Right + +", {{1, 1, full}}, 1, 2, PAINT_GOES_ON},
        {"ink and paper by letter", "F5 R F6 b +", {{1, 1, red_on_blue}}, 1, 1, PAINT_GOES_ON},
        {"ink and paper by digit", "F5 1 F6 4 +", {{1, 1, red_on_blue}}, 1, 1, PAINT_GOES_ON},
        {"no colour is called X", "F5 x", {}, 1, 1, PAINT_REFUSED},
        {"the colour refused leaves the ink", "F5 x +", {{1, 1, full}}, 1, 1, PAINT_GOES_ON},
        {"Tab moves the block cursor, Space toggles", "Tab Tab Space", {{1, 1, drawing_mosaic_cell(0x04, 7, 0, false)}},
         1, 1, PAINT_GOES_ON},
        {"separated after F3", "F3 +", {{1, 1, drawing_mosaic_cell(0x3F, 7, 0, true)}}, 1, 1, PAINT_GOES_ON},
        {"the arrows move a cell", "Right Right Down +", {{2, 3, full}}, 2, 3, PAINT_GOES_ON},
        {"never onto row 00 nor past the edges", "Up Left Left", {}, 1, 1, PAINT_GOES_ON},
        {"F7 lays bare paper on the marked rectangle", "F6 B F1 Right Down F7",
         {{1, 1, blue_paper}, {1, 2, blue_paper}, {2, 1, blue_paper}, {2, 2, blue_paper}}, 2, 2, PAINT_GOES_ON},
        {"F9 without a mark: the cursor's cell", "F9", {{1, 1, full}}, 1, 1, PAINT_GOES_ON},
        {"F10 gives back what the page drew", "F1 Down F9 F1 Up F10", {}, 1, 1, PAINT_GOES_ON},
        {"over the page's block", "Down Down Down Down Down Down Down Down Down Right Right Right Right 7",
         {{10, 5, drawing_mosaic_cell(0x3E, 7, 0, false)}}, 10, 5, PAINT_GOES_ON},
        {"text mode types text", "F2 F5 J Ab e-acute", {{1, 1, text('A', 3)}, {1, 2, text('b', 3)}, {1, 3, text(0x82, 3)}},
         1, 4, PAINT_GOES_ON},
        {"a space where the paper differs is a delimiter", "F2 F6 B Space A",
         {{1, 1, drawing_delimiter(7, 4)}, {1, 2, text('A', 7)}}, 1, 3, PAINT_GOES_ON},
        {"a space on the zone's own paper is a space", "F2 Space", {{1, 1, text(' ', 7)}}, 1, 2, PAINT_GOES_ON},
        {"Backspace in text mode takes back one cell", "F2 AB BS", {{1, 1, text('A', 7)}}, 1, 2, PAINT_GOES_ON},
        {"text at column 40 goes on at the next row", "F2" + repeated(" Right", 39) + " xy",
         {{1, 40, text('x', 7)}, {2, 1, text('y', 7)}}, 2, 2, PAINT_GOES_ON},
        {"a control byte is no text", "F2 \x01", {}, 1, 1, PAINT_REFUSED},
        {"an unbound key", "Home", {}, 1, 1, PAINT_REFUSED},
        {"Enter keeps", "+ Enter", {{1, 1, full}}, 1, 1, PAINT_KEEP},
        {"F8 keeps", "+ F8", {{1, 1, full}}, 1, 1, PAINT_KEEP},
        {"Escape drops", "+ Esc", {{1, 1, full}}, 1, 1, PAINT_DROP},
    };
    for (const KeyCase& k : cases) expect_key_case(start, k);
    // All cases were opened over this one start page; a canvas that wrote through to it would
    // falsify the expected cells of later cases.
    EXPECT_TRUE(vtx_same_cell(start.screen.cells[10][4], page_block));
}

// The drawing tools at block resolution, the selection, the eyedropper and
// the history: key sequences against the cells they leave.
TEST(PainterCanvas, ToolsLeaveTheirBlocks) {
    // The same page as for the basic keys. Shapes run from the block marked with F1 to the block
    // under the cursor, so the block cursor's place in the cell counts, not just the cell.
    const VtxDecoder start = page();
    const auto white = [](uint8_t p) { return drawing_mosaic_cell(p, 7, 0, false); };
    const auto red = [](uint8_t p) { return drawing_mosaic_cell(p, 1, 0, false); };
    const VtxCell full = white(0x3F);
    // The outline runs from block (0, 0) to (4, 3), counted from row 1. Cell (1, 1) gets its top
    // and left blocks, 0x03 | 0x15 = 0x17; (1, 3) holds just the left column, 0x15; row 2 holds
    // its top blocks. The fill starts at the middle right block of (1, 1), adds 0x28 there and
    // 0x3C in (1, 2), and both become full cells in green because ink belongs to the cell. While a
    // paste floats, Enter and Escape act on the paste and the session goes on.
    const std::vector<KeyCase> cases = {
        {"a line of top blocks from the corner", "F1 Right Right Alt-L", {{1, 1, white(0x03)}, {1, 2, white(0x03)},
         {1, 3, white(0x01)}}, 1, 3, PAINT_GOES_ON},
        {"a line down the left blocks", "F1 Down Alt-L", {{1, 1, white(0x15)}, {2, 1, white(0x01)}}, 2, 1, PAINT_GOES_ON},
        {"a line without a corner is the cursor's block", "Tab Tab Tab Alt-L", {{1, 1, white(0x08)}}, 1, 1,
         PAINT_GOES_ON},
        {"a rectangle's outline", "F1 Down Right Right Alt-R", {{1, 1, white(0x17)}, {1, 2, white(0x03)},
         {1, 3, white(0x15)}, {2, 1, white(0x03)}, {2, 2, white(0x03)}, {2, 3, white(0x01)}}, 2, 3, PAINT_GOES_ON},
        {"a filled rectangle", "F1 Down Right Right Alt-P", {{1, 1, full}, {1, 2, full}, {1, 3, white(0x15)},
         {2, 1, white(0x03)}, {2, 2, white(0x03)}, {2, 3, white(0x01)}}, 2, 3, PAINT_GOES_ON},
        {"the fill stays inside an outline", "F5 R F1 Down Right Right Alt-R Up Left Left Tab Tab Tab F5 V Alt-F",
         {{1, 1, drawing_mosaic_cell(0x3F, 2, 0, false)}, {1, 2, drawing_mosaic_cell(0x3F, 2, 0, false)},
          {1, 3, red(0x15)}, {2, 1, red(0x03)}, {2, 2, red(0x03)}, {2, 3, red(0x01)}}, 1, 1, PAINT_GOES_ON},
        {"copy, then paste moved right", "+ F1 Alt-C Right Right Alt-V Right Alt-V", {{1, 1, full}, {1, 4, full}}, 1, 4,
         PAINT_GOES_ON},
        {"a rectangle copied keeps its shape", "+ Down 7 F1 Up Alt-C Right Right Alt-V Enter",
         {{1, 1, full}, {2, 1, white(0x01)}, {1, 3, full}, {2, 3, white(0x01)}}, 1, 3, PAINT_GOES_ON},
        {"cut gives the page back, Enter puts it down", "+ F1 Alt-X Down Alt-V Enter", {{2, 1, full}}, 2, 1,
         PAINT_GOES_ON},
        {"Escape lets a paste go", "+ F1 Alt-C Right Alt-V Esc", {{1, 1, full}}, 1, 2, PAINT_GOES_ON},
        {"a floating paste takes no drawing key", "+ F1 Alt-C Right Alt-V +", {{1, 1, full}}, 1, 2, PAINT_REFUSED},
        {"nothing to paste", "Alt-V", {}, 1, 1, PAINT_REFUSED},
        {"the eyedropper takes the page's green", std::string() +
         "Down Down Down Down Down Down Down Down Down Right Right Right Right Alt-I Up +",
         {{9, 5, drawing_mosaic_cell(0x3F, 2, 0, false)}}, 9, 5, PAINT_GOES_ON},
        {"text on another paper starts with its delimiter", "F2 F6 B Hi",
         {{1, 1, drawing_delimiter(7, 4)}, {1, 2, text('H', 7)}, {1, 3, text('i', 7)}}, 1, 4, PAINT_GOES_ON},
        {"undo takes the last edit back, the cursor with it", "+ Right + Alt-U", {{1, 1, full}}, 1, 2, PAINT_GOES_ON},
        {"undo twice", "+ Right + Alt-U Alt-U", {}, 1, 1, PAINT_GOES_ON},
        {"redo", "+ Right + Alt-U Alt-U Alt-E", {{1, 1, full}}, 1, 1, PAINT_GOES_ON},
        {"nothing to undo", "Right Alt-U", {}, 1, 2, PAINT_REFUSED},
        {"a new edit drops the redo", "+ Alt-U Right + Alt-E", {{1, 2, full}}, 1, 2, PAINT_REFUSED},
        {"the whole page view changes no cell", "Alt-T +", {{1, 1, full}}, 1, 1, PAINT_GOES_ON},
    };
    for (const KeyCase& k : cases) expect_key_case(start, k);
}

// Every edit is one step: undone, the canvas is as before its key; redone,
// as after it.
TEST(PainterCanvas, EveryEditIsOneStep) {
    // One page for all cases; the history is emptied by the canvas_open at the start of a case.
    const VtxDecoder start = page();
    const struct {
        const char* name;
        // The keys in "before" set the scene and may be edits themselves; the key in "edit" must
        // be one step. "A" after "F2 F6 J" writes two cells, the delimiter and the letter, and one
        // undo has to take both.
        std::string before, edit;
    } cases[] = {
        {"a block", "Right", "q"},
        {"a full cell", "Down", "+"},
        {"Backspace over a painted block of the page's",
         "Down Down Down Down Down Down Down Down Down Right Right Right Right +", "BS"},
        {"a fill", "F1 Down Right", "F9"},
        {"the page back", "+ Right + F1 Left", "F10"},
        {"a line", "F1 Down Right Right", "Alt-L"},
        {"an outline", "F1 Down Right", "Alt-R"},
        {"a filled rectangle", "F1 Down Right", "Alt-P"},
        {"a flood fill", "F6 M", "Alt-F"},
        {"a cut", "+ Right + F1 Left", "Alt-X"},
        {"a paste put down", "+ F1 Alt-C Down Alt-V Right", "Alt-V"},
        {"a text character", "F2 F5 C", "A"},
        {"a delimiter and its text", "F2 F6 J", "A"},
    };
    for (const auto& k : cases) {
        static PainterCanvas c;
        canvas_open(c, start, start.screen);
        for (int key : keys_of(k.before)) canvas_key(c, key);
        static VtxScreen before, after;
        // Taken after the preparing keys, so one undo must lead back to here and not to the empty
        // page.
        before = c.cells;
        const int row = c.row, col = c.col;
        for (int key : keys_of(k.edit)) canvas_key(c, key);
        after = c.cells;
        // Without a changed cell the undo and redo checks below would hold for a key that does
        // nothing.
        ASSERT_NE(drawing_changed_cells(before, after), 0) << k.name << ": the edit changes cells";
        // c.applied is the number of steps in force. Redo must bring it back to this depth, not
        // add a step of its own.
        const size_t depth = c.applied;
        EXPECT_EQ(canvas_key(c, EXTENDED_KEY + SCAN_ALT_U), PAINT_GOES_ON) << k.name;
        // Undo restores the cursor along with the cells, also when the edit itself moved it, as
        // typing a character does.
        EXPECT_EQ(drawing_changed_cells(before, c.cells), 0) << k.name << ": undone";
        EXPECT_EQ(c.row, row) << k.name;
        EXPECT_EQ(c.col, col) << k.name;
        EXPECT_EQ(canvas_key(c, EXTENDED_KEY + SCAN_ALT_E), PAINT_GOES_ON) << k.name;
        EXPECT_EQ(drawing_changed_cells(after, c.cells), 0) << k.name << ": redone";
        EXPECT_EQ(c.applied, depth) << k.name;
    }
    // A press of the mouse and its drags are one stroke: one step. A fast
    // drag draws the line between its reports.
    static PainterCanvas c;
    // Opening again empties the history; the counts of 1 and 2 steps below start from there.
    canvas_open(c, start, start.screen);
    // Block coordinates span the whole screen, row 00 included: y 0 to 2 belong to row 00, so y =
    // 3 is the top of row 1. The last argument tells a drag from a new press.
    canvas_mouse(c, PAINT_LEFT, 0, 3, false);  // block (0, 0) of row 1
    canvas_mouse(c, PAINT_LEFT, 6, 3, true);   // six blocks right at once
    // The drag ends at x = 6, the left block of column 4. Columns 1 to 3 therefore have both top
    // blocks, 0x03, and column 4 just the left one, 0x01.
    EXPECT_TRUE(vtx_same_cell(c.cells.cells[1][0], drawing_mosaic_cell(0x03, 7, 0, false)));
    EXPECT_TRUE(vtx_same_cell(c.cells.cells[1][2], drawing_mosaic_cell(0x03, 7, 0, false))) << "no gap";
    EXPECT_TRUE(vtx_same_cell(c.cells.cells[1][3], drawing_mosaic_cell(0x01, 7, 0, false)));
    EXPECT_EQ(c.applied, 1u);
    canvas_mouse(c, PAINT_LEFT, 0, 9, false);  // a new press: a new stroke
    EXPECT_EQ(c.applied, 2u);
    canvas_key(c, EXTENDED_KEY + SCAN_ALT_U);
    canvas_key(c, EXTENDED_KEY + SCAN_ALT_U);
    // Two undos are enough to reach the page again, which holds only if each stroke was recorded
    // as a single step.
    EXPECT_EQ(drawing_changed_cells(start.screen, c.cells), 0);
    // At cell resolution a fast drag fills the cells between.
    canvas_mouse_cell(c, PAINT_LEFT, 5, 1, false);
    // Cell reports take the row and a column counted from 1: columns 1 to 4 of row 5 are indices 0
    // to 3 in the loop below.
    canvas_mouse_cell(c, PAINT_LEFT, 5, 4, true);
    for (int col = 0; col < 4; ++col) EXPECT_EQ(vtx_mosaic_pattern(c.cells.cells[5][col].code), 0x3F) << col;
}

// Reports in pixels: the block under the pointer, from the cell's size.
TEST(PainterCanvas, PixelReportsPaintBlocks) {
    static PainterCanvas c;
    const VtxDecoder start = page();
    canvas_open(c, start, start.screen);
    // Cells of 10 x 20 pixels: (36, 51) lies in screen column 3 (canvas
    // column 4), screen row 2 (terminal row 2): its right half, middle third.
    EXPECT_EQ(canvas_mouse_pixels(c, PAINT_LEFT, 36, 51, 10, 20, false), PAINT_GOES_ON);
    // Pixel 36 is offset 35 counted from 0: cell 3, 5 pixels in, hence the right half. Pixel 51 is
    // offset 50: row 2, 10 of 20 pixels down, hence the middle third. That is block 3, bit 0x08.
    EXPECT_TRUE(vtx_same_cell(c.cells.cells[2][3], drawing_mosaic_cell(0x08, 7, 0, false)));
    EXPECT_EQ(c.row, 2);
    EXPECT_EQ(c.col, 4);
    // A painted report also moves the block cursor, so that the keyboard goes on from where the
    // mouse was.
    EXPECT_EQ(c.block, 3);
    // A fast drag to the left block of the row's top: the line between.
    canvas_mouse_pixels(c, PAINT_LEFT, 2, 41, 10, 20, true);
    EXPECT_EQ(vtx_mosaic_pattern(c.cells.cells[2][0].code) & 0x01, 0x01) << "the top left block";
    EXPECT_NE(vtx_mosaic_pattern(c.cells.cells[2][1].code), 0) << "no gap";
    EXPECT_EQ(c.applied, 1u) << "one stroke";
    // A terminal that tells no cell size gives 0 here; the report has to be refused before
    // anything is divided by it.
    EXPECT_EQ(canvas_mouse_pixels(c, PAINT_LEFT, 36, 47, 0, 0, false), PAINT_REFUSED) << "no cell size";
    // Forty columns of 10 pixels end at pixel 400, so 401 is the first one outside.
    EXPECT_EQ(canvas_mouse_pixels(c, PAINT_LEFT, 401, 47, 10, 20, false), PAINT_REFUSED) << "past the canvas";
    EXPECT_EQ(canvas_mouse_pixels(c, PAINT_LEFT, 36, 5, 10, 20, false), PAINT_REFUSED) << "row 00";
}

// Over the canvas' picture a pixel lands on the block whose dots it shows:
// 4 dots wide, the cell's 10 scan lines in bands of 3, 4 and 3, times the
// scale; off the picture, none.
TEST(PainterCanvas, PicturePixelsMapToTheirBlocks) {
    // When "on" is false, x and y are fillers and are not compared.
    struct Row {
        int scale, px, py;
        bool on;
        int x, y;
    };
    const Row rows[] = {
        {1, 0, 0, true, 0, 0},      {1, 3, 2, true, 0, 0},      {1, 4, 3, true, 1, 1},
        {1, 5, 6, true, 1, 1},      {1, 0, 7, true, 0, 2},      {1, 0, 9, true, 0, 2},
        {1, 0, 10, true, 0, 3},     {1, 319, 249, true, 79, 74}, {1, 320, 0, false, 0, 0},
        {1, 0, 250, false, 0, 0},   {1, -1, 5, false, 0, 0},    {2, 7, 5, true, 0, 0},
        {2, 8, 6, true, 1, 1},      {2, 0, 13, true, 0, 1},     {2, 0, 14, true, 0, 2},
        {2, 639, 499, true, 79, 74}, {2, 640, 10, false, 0, 0}, {3, 11, 8, true, 0, 0},
        {3, 12, 9, true, 1, 1},     {3, 0, 30, true, 0, 3},     {0, 0, 0, false, 0, 0},
    };
    for (const Row& r : rows) {
        // The -1 cannot be a block, so a call that returns true without setting the coordinates
        // fails the comparison.
        int x = -1, y = -1;
        const bool on = canvas_picture_block(r.scale, r.px, r.py, x, y);
        EXPECT_EQ(on, r.on) << "scale " << r.scale << " pixel " << r.px << "," << r.py;
        // Coordinates are compared just where both sides say the pixel is on the picture; a
        // disagreement has already been reported above.
        if (on && r.on) {
            EXPECT_EQ(x, r.x) << "scale " << r.scale << " pixel " << r.px << "," << r.py;
            EXPECT_EQ(y, r.y) << "scale " << r.scale << " pixel " << r.px << "," << r.py;
        }
    }
    // A report (1-based pixels) at scale 2: row 2, column 4, its right half, middle band.
    static PainterCanvas c;
    const VtxDecoder start = page();
    canvas_open(c, start, start.screen);
    EXPECT_EQ(canvas_mouse_picture(c, PAINT_LEFT, 58, 49, 2, false), PAINT_GOES_ON);
    EXPECT_TRUE(vtx_same_cell(c.cells.cells[2][3], drawing_mosaic_cell(0x08, 7, 0, false)));
    EXPECT_EQ(c.row, 2);
    EXPECT_EQ(c.col, 4);
    EXPECT_EQ(c.block, 3);
    // The picture is 320 * 2 = 640 pixels wide, so 641 is the first report past it; y = 5 in the
    // next check is dot 2, inside row 00.
    EXPECT_EQ(canvas_mouse_picture(c, PAINT_LEFT, 641, 49, 2, false), PAINT_REFUSED) << "past the picture";
    EXPECT_EQ(canvas_mouse_picture(c, PAINT_LEFT, 58, 5, 2, false), PAINT_REFUSED) << "row 00";
}

// The canvas' picture is the page's picture but for its marks, each where the
// text canvas puts it.
TEST(PainterCanvas, ThePictureCarriesTheMarks) {
    // FILL paints the rectangle, OUTLINE just its border one dot thick, INVERT flips the colour
    // bits of what is there and ignores the mark's colour.
    enum Kind { FILL, OUTLINE, INVERT };
    struct Mark {
        Kind kind;
        // The right and lower bounds are excluded. A cell is 8 by 10 dots: column 5 starts at dot
        // 32, row 3 at dot 30.
        int x0, y0, x1, y1;  // dots of the page at scale 1
        uint32_t colour;
    };
    struct Case {
        // The function sets the canvas fields directly, so a mark can be tested without the keys
        // that would lead to it.
        const char* name;
        void (*set)(PainterCanvas&);
        bool flash_on;
        std::vector<Mark> marks;
    };
    // Marks are listed in drawing order, since the cursor has to lie over the selection. Rows 4 to
    // 6 and columns 2 to 3 give the outline 8..24 by 40..70. Cases that leave the cursor alone
    // expect it on the top left block of row 1, dots 0..4 by 10..13.
    const Case cases[] = {
        {"block cursor: its block filled",
         [](PainterCanvas& c) {
             c.row = 3, c.col = 5, c.block = 4;
         },
         true,
         {{FILL, 32, 37, 36, 40, CANVAS_CURSOR_MARK}}},
        {"block cursor, middle right block",
         [](PainterCanvas& c) {
             c.row = 1, c.col = 1, c.block = 3;
         },
         true,
         {{FILL, 4, 13, 8, 17, CANVAS_CURSOR_MARK}}},
        {"text mode: the cell outlined",
         [](PainterCanvas& c) {
             c.row = 2, c.col = 40, c.mode = PAINT_TEXT;
         },
         true,
         {{OUTLINE, 312, 20, 320, 30, CANVAS_CURSOR_MARK}}},
        {"marked rectangle outlined, the cursor over it",
         [](PainterCanvas& c) {
             c.marked = true, c.mark_row = 4, c.mark_col = 2, c.row = 6, c.col = 3, c.block = 0;
         },
         true,
         {{OUTLINE, 8, 40, 24, 70, CANVAS_SELECTION_MARK}, {FILL, 16, 60, 20, 63, CANVAS_CURSOR_MARK}}},
        {"covered painted cell, hidden phase: inverted",
         [](PainterCanvas& c) {
             // Written straight into the canvas, the cell differs from the page and so counts as
             // painted; together with the cover lines that makes it a covered cell.
             c.cells.cells[5][9] = drawing_mosaic_cell(0x3F, 1, 0, false);
             c.cover_first[5][9] = 346;
             c.cover_last[5][9] = 346;
         },
         false,
         {{INVERT, 72, 50, 80, 60, 0}, {FILL, 0, 10, 4, 13, CANVAS_CURSOR_MARK}}},
        {"covered painted cell, shown phase: as drawn",
         [](PainterCanvas& c) {
             c.cells.cells[5][9] = drawing_mosaic_cell(0x3F, 1, 0, false);
             c.cover_first[5][9] = 346;
         },
         true,
         {{FILL, 0, 10, 4, 13, CANVAS_CURSOR_MARK}}},
        {"whole page: the later lines' cells inverted",
         [](PainterCanvas& c) {
             // This cell is not painted. In the whole-page view it is inverted all the same, and
             // in the shown phase too, unlike the blinking covered cells above.
             c.cover_first[7][0] = 12;
             c.whole_page = true;
         },
         true,
         {{INVERT, 0, 70, 8, 80, 0}, {FILL, 0, 10, 4, 13, CANVAS_CURSOR_MARK}}},
    };
    static PainterCanvas c;
    const VtxDecoder start = page();
    for (const Case& k : cases)
        for (int scale : {1, 2}) {
            // Opened anew for both scales, because the set functions assign just the fields they
            // need and would otherwise inherit the rest from the case before.
            canvas_open(c, start, start.screen);
            k.set(c);
            static VtxScreen view;
            // The view is taken after the case's changes, so the plain picture already holds the
            // painted cells and differs from the canvas' picture by the marks alone.
            canvas_view(c, view);
            VtxPictureOptions opt;
            opt.scale = scale;
            // These options must match what canvas_picture uses for itself, or concealed and
            // flashing cells would show up as wrong pixels.
            opt.reveal = true;
            opt.flash_on = k.flash_on;
            VtxPicture plain, got;
            vtx_render_picture(view, opt, plain);
            canvas_picture(c, scale, k.flash_on, got);
            // Both pictures are read with one index below; with unequal sizes it would run past
            // the end of the smaller one.
            ASSERT_EQ(got.width, plain.width);
            ASSERT_EQ(got.height, plain.height);
            int wrong = 0;
            for (int y = 0; y < got.height; ++y)
                for (int x = 0; x < got.width; ++x) {
                    const size_t i = static_cast<size_t>(y * got.width + x);
                    uint32_t want = plain.pixels[i];
                    for (const Mark& m : k.marks) {
                        const bool in = x >= m.x0 * scale && x < m.x1 * scale && y >= m.y0 * scale && y < m.y1 * scale;
                        // The border is as thick as the scale: at scale 2 the outline 312..320
                        // covers pixels 624..640 and its inner part is 626..638.
                        const bool inner = x >= (m.x0 + 1) * scale && x < (m.x1 - 1) * scale &&
                                           y >= (m.y0 + 1) * scale && y < (m.y1 - 1) * scale;
                        // Each mark works on the colour the earlier ones left, so a fill after an
                        // inversion wins.
                        if (in && m.kind == INVERT) want ^= 0xFFFFFF;
                        if (in && (m.kind == FILL || !inner) && m.kind != INVERT) want = m.colour;
                    }
                    // Wrong pixels are summed up, which gives one message per picture instead of
                    // one per pixel.
                    wrong += got.pixels[i] != want;
                }
            EXPECT_EQ(wrong, 0) << k.name << ", scale " << scale;
        }
    // The picture's key follows what it shows.
    canvas_open(c, start, start.screen);
    const uint64_t first = canvas_picture_key(c, 1, true);
    // The page has no flashing text and no covered painted cell, so both phases give the same
    // picture and the key must not force a redraw.
    EXPECT_EQ(canvas_picture_key(c, 1, false), first) << "nothing blinks: the phase does not count";
    EXPECT_NE(canvas_picture_key(c, 2, true), first);
    c.block = 5;
    EXPECT_NE(canvas_picture_key(c, 1, true), first);
    c.block = 0;
    // Going back to the earlier state gives the earlier key: it depends on what is shown, not on
    // how many changes were made.
    EXPECT_EQ(canvas_picture_key(c, 1, true), first);
    c.cells.cells[9][9] = drawing_mosaic_cell(0x01, 2, 0, false);
    EXPECT_NE(canvas_picture_key(c, 1, true), first);
}

// The cells the lines after the drawing write: painted ones among them are
// counted with the lines, and the whole-page view shows those lines' cells.
TEST(PainterCanvas, CoveredCellsAreTold) {
    static PainterCanvas c;
    const VtxDecoder start = page();
    canvas_open(c, start, start.screen);
    // Cover data is indexed by row and by column from 0, while canvas_cell_covered below takes the
    // column from 1: [1][0] is its (1, 1).
    c.cover_first[1][0] = 346;
    c.cover_last[1][0] = 350;
    c.cover_first[1][1] = 347;
    c.cover_last[1][1] = 353;
    c.cover_first[2][0] = 400;
    c.cover_last[2][0] = 400;
    // c.over holds the cells as the later lines leave them; the whole-page view takes the covered
    // cell from here.
    c.over.cells[1][0] = drawing_mosaic_cell(0x3F, 1, 0, false);
    EXPECT_EQ(canvas_covered(c).cells, 0) << "nothing painted yet";
    for (int key : keys_of("+ Right +")) canvas_key(c, key);
    const CanvasCover cover = canvas_covered(c);
    EXPECT_EQ(cover.cells, 2);
    // The range joins both painted cells: 346 to 350 and 347 to 353 give 346 to 353.
    EXPECT_EQ(cover.first_line, 346);
    EXPECT_EQ(cover.last_line, 353);
    EXPECT_TRUE(canvas_cell_covered(c, 1, 1));
    EXPECT_FALSE(canvas_cell_covered(c, 2, 1)) << "not painted";
    static VtxScreen view;
    canvas_view(c, view);
    // Covered or not, the normal view shows the painter's own cell.
    EXPECT_TRUE(vtx_same_cell(view.cells[1][0], c.cells.cells[1][0]));
    canvas_key(c, EXTENDED_KEY + SCAN_ALT_T);
    // The view is a copy, so it has to be fetched again after Alt-T.
    canvas_view(c, view);
    EXPECT_TRUE(vtx_same_cell(view.cells[1][0], c.over.cells[1][0])) << "the later lines' red block";
}

// The one table of the painter's keys: every key bound once per mode, and
// the help page and the README name every key it binds.
TEST(PainterCanvas, TheKeyTableIsTheHelp) {
    size_t count = 0;
    const PainterKey* keys = painter_key_table(count);
    // An empty or cut-off table would let the loop below pass without checking anything.
    ASSERT_GT(count, 20u);
    // A file that cannot be opened reads as an empty string, and the searches in it then fail the
    // test. VTXED_SOURCE_DIR has to come from the build.
    const auto read = [](const char* name) {
        std::ifstream in(std::string(VTXED_SOURCE_DIR) + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string help = read("data/help11.txt");
    const std::string readme = read("README.md");
    const size_t painter_at = readme.find("| Key in the painter |");
    ASSERT_NE(painter_at, std::string::npos);
    // Just the painter's table, up to the next blank line, so that a key named elsewhere in the
    // README does not count. If no blank line follows, the huge length is cut to the end of the
    // text by substr.
    const std::string readme_keys = readme.substr(painter_at, readme.find("\n\n", painter_at) - painter_at);
    // The name of a bound key as the README's table writes it.
    const auto readme_name = [](int code) -> std::string {
        // An empty name means "not looked up": plain characters and the zeros filling unused
        // places in codes end here.
        if (code < EXTENDED_KEY) return "";
        const int scan = code - EXTENDED_KEY;
        if (scan >= SCAN_F1 && scan <= SCAN_F10) {
            char f[8];
            // The scan codes of F1 to F10 follow one another, so the distance from SCAN_F1 plus 1
            // is the key's number.
            std::snprintf(f, sizeof f, "F%d", scan - SCAN_F1 + 1);
            return f;
        }
        // An Alt key newly bound in the painter is looked for in the README once it is listed here
        // as well.
        static const struct {
            int scan;
            const char* name;
        } kAlt[] = {{SCAN_ALT_L, "Alt-L"}, {SCAN_ALT_R, "Alt-R"}, {SCAN_ALT_P, "Alt-P"}, {SCAN_ALT_F, "Alt-F"},
                    {SCAN_ALT_C, "Alt-C"}, {SCAN_ALT_X, "Alt-X"}, {SCAN_ALT_V, "Alt-V"}, {SCAN_ALT_I, "Alt-I"},
                    {SCAN_ALT_T, "Alt-T"}, {SCAN_ALT_U, "Alt-U"}, {SCAN_ALT_E, "Alt-E"}, {SCAN_ALT_F1, "Alt-F1"}};
        for (const auto& a : kAlt)
            if (a.scan == scan) return a.name;
        // Other extended keys, such as the arrows, are left to the search in the help page.
        return "";
    };
    for (size_t i = 0; i < count; ++i) {
        const PainterKey& k = keys[i];
        SCOPED_TRACE(k.keys);
        EXPECT_NE(help.find(k.keys), std::string::npos) << "the help page names the key";
        for (int code : k.codes) {
            const std::string name = readme_name(code);
            if (!name.empty()) {
                EXPECT_NE(readme_keys.find(name), std::string::npos) << name << " in the README";
            }
        }
        if (k.panel != nullptr) {
            // The length is taken after conversion to code page 437, where a character is one
            // byte; in UTF-8 an accented letter would count twice. Entries without a panel text
            // have a null pointer.
            EXPECT_LE(cp437_from_utf8(k.panel).size(), 18u) << k.panel;
        }
        // No key bound twice in one mode.
        for (size_t j = 0; j < i; ++j)
            for (int code : k.codes)
                if (code != 0 && (keys[j].modes & k.modes) != 0) {
                    // Comparing with the earlier entries alone meets each pair once. The modes are
                    // bits, so one key may have two entries as long as their modes do not overlap;
                    // code 0 marks an unused place.
                    EXPECT_EQ(std::find(std::begin(keys[j].codes), std::end(keys[j].codes), code), std::end(keys[j].codes))
                        << "key " << code << " also in " << keys[j].keys;
                }
    }
}

// Paper in a text row is carried from the left: a delimiter or a mosaic sets it for the text that
// follows. The test changes what stands left of two letters and reads the paper they then show.
TEST(PainterCanvas, TextTakesThePaperOfItsZone) {
    static PainterCanvas c;
    const VtxDecoder start = page();
    canvas_open(c, start, start.screen);
    for (int key : keys_of("F2 F6 B Space AB")) canvas_key(c, key);
    // Space wrote the delimiter on column 1. The zone's paper there is still the 0 in force before
    // it; from the next column on it is blue, 4.
    EXPECT_EQ(canvas_zone_paper(c, 1, 1), 0);
    EXPECT_EQ(canvas_zone_paper(c, 1, 3), 4);
    VtxShown row[VTX_COLS];
    // Text cells do not show their paper by themselves; resolving the row gives the colours as
    // displayed. Index 1 is column 2, the A.
    vtx_resolve_row(c.cells, 1, row);
    EXPECT_EQ(row[1].bg, 4) << "A on blue";
    EXPECT_EQ(row[2].bg, 4) << "B on blue";
    // A mosaic put left of the text gives it the mosaic's paper instead.
    for (int key : keys_of("F2 Home")) canvas_key(c, key);
    // F2 leads back to block mode, where Home is not bound and is refused, so the column is set by
    // hand. The plus then replaces the delimiter.
    c.col = 1;
    for (int key : keys_of("F6 R +")) canvas_key(c, key);
    vtx_resolve_row(c.cells, 1, row);
    // The A was not written again: its paper turned from blue to red because the cell before it
    // changed.
    EXPECT_EQ(row[1].bg, 1);
}

// Unlike the other tests, this one hands canvas_open a drawing that differs from the page, as when
// a finished drawing is edited again.
TEST(PainterCanvas, OpenedOnADrawingTheCursorStandsOnItsFirstCell) {
    static PainterCanvas c;
    const VtxDecoder start = page();
    static VtxScreen drawing;
    drawing = start.screen;
    drawing.cells[7][11] = drawing_mosaic_cell(1, 2, 5, true);
    // Further left but lower down: the first cell is found row by row, so row 7, column 12 comes
    // before row 9, column 3.
    drawing.cells[9][2] = drawing_mosaic_cell(1, 3, 0, false);
    canvas_open(c, start, drawing);
    EXPECT_EQ(c.row, 7);
    EXPECT_EQ(c.col, 12);
    EXPECT_EQ(c.ink, 2) << "the colours of that cell";
    EXPECT_EQ(c.paper, 5);
    EXPECT_TRUE(c.separated);
}

TEST(PainterCanvas, TheMousePaintsCells) {
    static PainterCanvas c;
    const VtxDecoder start = page();
    canvas_open(c, start, start.screen);
    // The ink is chosen by key first, so the expected cells show that the mouse paints with the
    // keyboard's colours.
    canvas_key(c, EXTENDED_KEY + SCAN_F5);
    canvas_key(c, 'M');
    EXPECT_EQ(canvas_mouse_cell(c, PAINT_LEFT, 3, 4, false), PAINT_GOES_ON);
    EXPECT_EQ(canvas_mouse_cell(c, PAINT_LEFT, 3, 5, false), PAINT_GOES_ON);
    // The right button empties the cell just painted. It stays a mosaic with pattern 0 in the
    // current ink, 5.
    EXPECT_EQ(canvas_mouse_cell(c, PAINT_RIGHT, 3, 5, false), PAINT_GOES_ON);
    EXPECT_TRUE(vtx_same_cell(c.cells.cells[3][3], drawing_mosaic_cell(0x3F, 5, 0, false)));
    EXPECT_TRUE(vtx_same_cell(c.cells.cells[3][4], drawing_mosaic_cell(0, 5, 0, false)));
    EXPECT_EQ(c.row, 3);
    EXPECT_EQ(c.col, 5);
    EXPECT_EQ(canvas_mouse_cell(c, PAINT_LEFT, 0, 5, false), PAINT_REFUSED) << "row 00 is not the painter's";
    // Columns run from 1 to 40; 41 must be refused, as it would index past the row.
    EXPECT_EQ(canvas_mouse_cell(c, PAINT_LEFT, 3, 41, false), PAINT_REFUSED);
    // In text mode a click only moves the cursor.
    canvas_key(c, EXTENDED_KEY + SCAN_F2);
    EXPECT_EQ(canvas_mouse_cell(c, PAINT_LEFT, 8, 9, false), PAINT_GOES_ON);
    // Column 9 is index 8. The cell is still the page's, although the cursor has moved there.
    EXPECT_TRUE(vtx_same_cell(c.cells.cells[8][8], start.screen.cells[8][8]));
    EXPECT_EQ(c.row, 8);
}

}  // namespace

namespace {

// Random keys on random pages (text, mosaics, rows of coloured paper):
// whatever the keys leave, shapes and pastes among them, the encoder writes
// it and the lines it gives draw it over the page.
TEST(PainterCanvas, WhateverTheKeysDrawTheLinesDraw) {
    // The fixed seed makes a failing iteration come back on the next run.
    std::mt19937 rng(825);
    const int E = EXTENDED_KEY;
    // Right and Alt-V stand here twice to be drawn more often; a paste needs a second Alt-V or
    // Enter to be put down. Enter and Escape may end the session, but their results are ignored
    // and the keys go on.
    const int keys[] = {E + SCAN_UP,  E + SCAN_DOWN, E + SCAN_LEFT, E + SCAN_RIGHT, E + SCAN_RIGHT, 'q', 'w', 'a',
                        's',          'z',           'x',           '+',            ' ',            '\t', 8,
                        E + SCAN_F1,  E + SCAN_F2,   E + SCAN_F3,   E + SCAN_F7,    E + SCAN_F9,    E + SCAN_F10,
                        'A',          0x82,          '"',           E + SCAN_F4,
                        // the shapes, the selection, the eyedropper, the history
                        E + SCAN_ALT_L, E + SCAN_ALT_R, E + SCAN_ALT_P, E + SCAN_ALT_F, E + SCAN_ALT_C, E + SCAN_ALT_X,
                        E + SCAN_ALT_V, E + SCAN_ALT_V, E + SCAN_ALT_I, E + SCAN_ALT_U, E + SCAN_ALT_E, 13, 27};
    for (int iter = 0; iter < 60; ++iter) {
        std::vector<uint8_t> page = {0x0C};
        // Rows of coloured paper, laid as FIL lays it (a delimiter and REP)
        // or as mosaics of bare paper.
        const int paper_rows = static_cast<int>(rng() % 10);
        // From 1 to 7, so the paper differs from the black of the cleared screen.
        const uint8_t colour = uint8_t(1 + rng() % 7);
        const bool mosaic_paper = rng() % 2 == 0;
        for (int r = 1; r <= paper_rows; ++r) {
            // Every other row, from row 2 to row 18 at most, starting at column 1; the rows
            // between stay black.
            for (uint8_t b : {uint8_t(0x1F), uint8_t(0x40 + 2 * r), uint8_t(0x41)}) page.push_back(b);
            if (mosaic_paper) page.push_back(0x0E);
            // The blank after the paper colour takes the first cell and 0x67 repeats it 0x67 -
            // 0x40 = 39 times, which fills the 40 columns.
            for (uint8_t b : {uint8_t(0x1B), uint8_t(0x50 + colour), uint8_t(0x20), uint8_t(0x12), uint8_t(0x67)})
                page.push_back(b);
            // Back to the text set, so the codes that follow are not read as mosaics.
            if (mosaic_paper) page.push_back(0x0F);
        }
        for (int k = 0; k < 6; ++k) {
            // Rows 1 to 24 and columns 1 to 40, so these pieces may fall on the coloured rows, on
            // one another or against the right edge.
            page.insert(page.end(), {0x1F, uint8_t(0x41 + rng() % 24), uint8_t(0x41 + rng() % 40)});
            // Either a full block repeated 8 times, nine cells in all, or text in one of four
            // sizes behind a delimiter with blue paper.
            if (rng() % 2) page.insert(page.end(), {0x0E, 0x1B, uint8_t(0x50 + rng() % 8), 0x5F, 0x12, 0x48});
            else page.insert(page.end(), {0x1B, uint8_t(0x4C + rng() % 4), 0x1B, uint8_t(0x54), 0x20, 'H', 'i'});
        }
        VtxDecoder start;
        vtx_reset(start);
        vtx_feed(start, page.data(), page.size());
        static PainterCanvas c;
        canvas_open(c, start, start.screen);
        for (int i = 0; i < 300; ++i) {
            const int key = keys[rng() % std::size(keys)];
            canvas_key(c, key);
            if (rng() % 9 == 0) {  // a colour
                canvas_key(c, E + (rng() % 2 ? SCAN_F5 : SCAN_F6));
                // The eight letters name the colours 0 to 7 in order. The two keys are sent in
                // whatever state the canvas is in, typing text or holding a paste included.
                canvas_key(c, "NRVJBMCL"[rng() % 8]);
            }
        }
        std::vector<uint8_t> codes, compiled;
        // The round trip: the codes that turn the page into the canvas, then source lines from
        // them, then those lines compiled. Each step needs the output of the one before, so a
        // failure stops the test here.
        ASSERT_EQ(drawing_codes(start, c.cells, codes), DRAWING_OK) << "iteration " << iter;
        ASSERT_TRUE(drawing_compiled(drawing_lines("1", codes), compiled)) << "iteration " << iter;
        std::string why;
        // The compiled codes are played over the page the canvas was opened on and must show its
        // cells. A mismatch is reported with its reason and the other iterations still run.
        EXPECT_TRUE(drawing_shown(start, compiled, c.cells, &why)) << "iteration " << iter << ": " << why;
    }
}

}  // namespace
