// Drawings into source lines: generated drawings on generated pages, each
// written as lines, compiled by the line compiler and decoded on the built-in
// terminal over the page: the terminal must show the drawing cell for cell.
// Then a few small drawings against the codes they must cost.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/drawing.h"
#include "compiler/text_codes.h"
#include "support/editor_fixture.h"
#include "support/page_pass.h"
#include "videotex/vtx_compare.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes compile_lines(const std::vector<SourceLine>& lines) { return compile_fresh_page(lines, "a line of the drawing"); }

VtxDecoder decoded(const Bytes& page) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, page.data(), page.size());
    return d;
}

struct Rng {
    std::mt19937 g;
    int operator()(int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return (*this)(100) < percent; }
};

// A page to draw on: a cleared screen with painted rectangles, mosaics,
// text of several sizes and colours, and sometimes a waiting background,
// roll mode or the mosaic set left selected at its end.
Bytes random_page(Rng& rng) {
    Bytes b = {0x0C};
    auto pos = [&](int r, int c) {
        b.push_back(0x1F);
        b.push_back(static_cast<uint8_t>(0x40 + r));
        b.push_back(static_cast<uint8_t>(0x40 + c));
    };
    auto esc = [&](int c) {
        b.push_back(0x1B);
        b.push_back(static_cast<uint8_t>(c));
    };
    for (int k = rng(12); k > 0; --k) {
        pos(1 + rng(24), 1 + rng(40));
        switch (rng(4)) {
        case 0:  // a painted run, as FIL sends it
            esc(0x50 + rng(8));
            b.push_back(0x20);
            b.push_back(0x12);
            b.push_back(static_cast<uint8_t>(0x40 + rng(30)));
            break;
        case 1:  // mosaics
            b.push_back(0x0E);
            esc(0x40 + rng(8));
            esc(0x50 + rng(8));
            if (rng.chance(30)) esc(0x5A);
            for (int i = rng(10); i >= 0; --i) b.push_back(drawing_mosaic_code(static_cast<uint8_t>(rng(64))));
            break;
        case 2:  // text, sometimes big or inverted
            esc(0x40 + rng(8));
            if (rng.chance(30)) esc(0x4C + rng(4));
            if (rng.chance(20)) esc(0x5D);
            if (rng.chance(30)) {
                esc(0x50 + rng(8));
                b.push_back(0x20);
            }
            for (int i = rng(8); i >= 0; --i) b.push_back(static_cast<uint8_t>(0x21 + rng(0x5E)));
            break;
        default:  // an accented letter
            b.insert(b.end(), {0x19, 0x42, 0x65});
            break;
        }
    }
    if (rng.chance(20)) b.insert(b.end(), {0x1B, 0x3A, 0x69, 0x43});  // roll mode
    pos(1 + rng(24), 1 + rng(40));
    if (rng.chance(25)) b.push_back(0x0E);
    if (rng.chance(25)) esc(0x50 + rng(8));  // left waiting
    if (rng.chance(15)) esc(0x5A);
    return b;
}

// A cell the painter may put down: a mosaic, a text character (accented
// letters and G2 symbols among them), a delimiter of some paper.
VtxCell random_cell(Rng& rng) {
    const uint8_t fg = static_cast<uint8_t>(rng(8)), bg = static_cast<uint8_t>(rng(8));
    switch (rng(5)) {
    case 0:
    case 1: return drawing_mosaic_cell(static_cast<uint8_t>(rng(64)), fg, bg, rng.chance(30));
    case 2: {
        VtxCell c;
        const uint8_t pc = rng.chance(80) ? static_cast<uint8_t>(0x20 + rng(0x5F)) : TEXT_CHAR_TABLE[rng(int(TEXT_CHAR_COUNT))].pc;
        if (!drawing_text_cell(pc, fg, c)) drawing_text_cell('x', fg, c);
        c.inverse = rng.chance(15);
        c.flash = rng.chance(10);
        return c;
    }
    case 3: {
        VtxCell c = drawing_delimiter(fg, bg);
        c.underline = rng.chance(20);
        c.inverse = rng.chance(10);
        return c;
    }
    default: return drawing_mosaic_cell(63, fg, bg, false);  // runs of full blocks
    }
}

// Changes cells of the page's screen: lone cells, and runs of one cell.
void random_drawing(Rng& rng, VtxScreen& s) {
    for (int k = 1 + rng(8); k > 0; --k) {
        const VtxCell cell = random_cell(rng);
        const int r = 1 + rng(24), c = rng(40);
        const int run = rng.chance(40) ? 1 + rng(70) : 1;
        // Sometimes paper as FIL lays it: a delimiter, then spaces of its zone.
        VtxCell space;
        drawing_text_cell(' ', 7, space);
        const bool paper = rng.chance(20);
        for (int i = 0; i < run; ++i) {
            const int at = (r - 1) * VTX_COLS + c + i;
            if (at >= 24 * VTX_COLS) break;
            VtxCell& to = s.cells[1 + at / VTX_COLS][at % VTX_COLS];
            if (paper)
                to = i == 0 ? drawing_delimiter(7, cell.bg) : space;
            else
                to = rng.chance(90) ? cell : random_cell(rng);
        }
    }
}

class DrawingTest : public EditorTest {};

TEST_F(DrawingTest, GeneratedDrawingsCompileToWhatTheTerminalShows) {
    Rng rng{std::mt19937(2512)};
    int drawn = 0;
    for (int iter = 0; iter < 300; ++iter) {
        const Bytes page = random_page(rng);
        const VtxDecoder start = decoded(page);
        VtxScreen drawing = start.screen;
        random_drawing(rng, drawing);
        Bytes codes;
        ASSERT_EQ(drawing_codes(start, drawing, codes), DRAWING_OK) << "drawing " << iter;
        const std::vector<SourceLine> lines = drawing_lines("1", codes);
        ASSERT_TRUE(is_drawing_comment(lines[0].data()));
        const Bytes compiled = compile_lines(lines);
        EXPECT_EQ(compiled, codes) << "drawing " << iter << ": the lines send other codes";
        Bytes dry;
        EXPECT_TRUE(drawing_compiled(lines, dry));
        EXPECT_EQ(dry, compiled) << "drawing " << iter << ": compiled dry, the lines send other codes";
        std::string why;
        EXPECT_TRUE(drawing_shown(start, compiled, drawing, &why)) << "drawing " << iter << ": " << why;
        // The lines leave the cursor and the attributes as the page did.
        VtxDecoder after = start;
        vtx_feed(after, compiled.data(), compiled.size());
        EXPECT_EQ(after.screen.row, start.screen.row) << "drawing " << iter;
        EXPECT_EQ(after.screen.col, start.screen.col) << "drawing " << iter;
        EXPECT_EQ(after.screen.roll, start.screen.roll) << "drawing " << iter;
        EXPECT_EQ(after.control.attrs.set, start.control.attrs.set) << "drawing " << iter;
        EXPECT_EQ(after.control.attrs.fg, start.control.attrs.fg) << "drawing " << iter;
        EXPECT_EQ(after.control.attrs.pending, start.control.attrs.pending) << "drawing " << iter;
        drawn += drawing_changed_cells(start.screen, drawing) > 0;
    }
    EXPECT_GT(drawn, 250);
}

// The lines a page drawn so far gives: the drawing over the screen after it.
struct SmallCase {
    const char* name;
    std::vector<std::pair<std::pair<int, int>, VtxCell>> cells;  // (row, column 1..40) -> cell
    std::vector<std::string> lines;                               // after the comment, trailing spaces cut
};

std::string trimmed(const SourceLine& l) {
    std::string s(l.begin(), l.end());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_F(DrawingTest, SmallDrawingsTakeTheLinesTheyNeed) {
    VtxCell e, a;
    drawing_text_cell(0x82, 3, e);  // é in yellow
    drawing_text_cell('A', 7, a);
    const VtxCell red_full = drawing_mosaic_cell(63, 1, 0, false);
    VtxCell space;
    drawing_text_cell(' ', 7, space);
    const VtxCell blue_paper = drawing_mosaic_cell(0, 7, 4, false);
    const std::vector<SmallCase> cases = {
        {"one mosaic", {{{5, 10}, drawing_mosaic_cell(0x01, 1, 0, false)}}, {"POS 05 10", "DGRAPH", "CR", "\"!\"", "HOME"}},
        {"a quote-shaped mosaic", {{{5, 10}, drawing_mosaic_cell(0x02, 7, 0, false)}}, {"POS 05 10", "DGRAPH", "#8", "HOME"}},
        {"separated", {{{5, 10}, drawing_mosaic_cell(0x3F, 7, 0, true)}}, {"POS 05 10", "DGRAPH", "DSOULI", "\"_\"", "HOME"}},
        // From (1,1) two LF cost less than a US.
        {"a run is a REP", {{{3, 1}, red_full}, {{3, 2}, red_full}, {{3, 3}, red_full}, {{3, 4}, red_full}},
         {"BAS", "BAS", "DGRAPH", "CR", "\"_\"", "REP 03", "HOME"}},
        {"two cells apart: moves right", {{{3, 1}, red_full}, {{3, 3}, red_full}},
         {"BAS", "BAS", "DGRAPH", "CR", "\"_\"", "DROITE", "\"_\"", "HOME"}},
        {"past column 40 the cursor goes on at the next row", {{{3, 40}, red_full}, {{4, 2}, red_full}},
         {"POS 03 40", "DGRAPH", "CR", "\"_\"", "DROITE", "\"_\"", "HOME"}},
        {"paper then text", {{{7, 1}, blue_paper}, {{7, 2}, a}, {{7, 3}, e}},
         {"POS 07 01", "DGRAPH", "FB", "VALIDE", "FGRAPH", "\"A\"", "CJ", "\"\x82\"", "HOME"}},
        {"a delimiter", {{{9, 5}, drawing_delimiter(7, 2)}, {{9, 6}, a}}, {"FIL 09 05 09 05 V", "\"A\"", "HOME"}},
        {"paper as FIL lays it", {{{9, 5}, drawing_delimiter(7, 2)}, {{9, 6}, space}, {{9, 7}, space}, {{9, 8}, space}},
         {"FIL 09 05 09 08 V", "HOME"}},
    };
    for (const SmallCase& c : cases) {
        const VtxDecoder start = decoded({0x0C});
        VtxScreen drawing = start.screen;
        for (const auto& [where, cell] : c.cells) drawing.cells[where.first][where.second - 1] = cell;
        Bytes codes;
        ASSERT_EQ(drawing_codes(start, drawing, codes), DRAWING_OK) << c.name;
        const std::vector<SourceLine> lines = drawing_lines("1", codes);
        std::vector<std::string> got;
        for (size_t i = 1; i < lines.size(); ++i) got.push_back(trimmed(lines[i]));
        EXPECT_EQ(got, c.lines) << c.name;
        EXPECT_TRUE(drawing_shown(start, compile_lines(lines), drawing)) << c.name;
    }
}

// On coloured paper (rows laid as FIL lays them), text in one colour on
// eight rows gives its colour once: the moves from row to row keep it.
TEST_F(DrawingTest, OnColouredPaperTheColourIsGivenOnce) {
    Bytes page = {0x0C};
    for (int r = 1; r <= 8; ++r)
        for (uint8_t b : {uint8_t(0x1F), uint8_t(0x40 + r), uint8_t(0x41), uint8_t(0x1B), uint8_t(0x54), uint8_t(0x20),
                          uint8_t(0x12), uint8_t(0x67)})
            page.push_back(b);
    const VtxDecoder start = decoded(page);
    VtxScreen drawing = start.screen;
    for (int r = 1; r <= 8; ++r) {
        drawing_text_cell('A', 3, drawing.cells[r][4]);
        drawing_text_cell('B', 3, drawing.cells[r][5]);
    }
    Bytes codes;
    ASSERT_EQ(drawing_codes(start, drawing, codes), DRAWING_OK);
    int yellow = 0;
    for (size_t i = 0; i + 1 < codes.size(); ++i) yellow += codes[i] == 0x1B && codes[i + 1] == 0x43;
    EXPECT_EQ(yellow, 1);
    EXPECT_LE(codes.size(), 46u) << "3 for the place, 2 the colour, 2 per row, 3 for each move down, 4 back";
    EXPECT_TRUE(drawing_shown(start, codes, drawing));
}

TEST_F(DrawingTest, TheTerminalIsLeftAsTheLinesReplacedLeftIt) {
    // The lines a drawing replaces left the cursor at (12,30) in yellow on
    // blue in the mosaic set, separated, in roll mode; the page before them
    // at (1,1), white, in the text set.
    const VtxDecoder start = decoded({0x0C});
    const VtxDecoder leave = decoded({0x0C, 0x1B, 0x3A, 0x69, 0x43, 0x1F, 0x4C, 0x5E, 0x0E, 0x1B, 0x43, 0x1B, 0x54, 0x1B, 0x5A});
    VtxScreen drawing = start.screen;
    drawing.cells[3][3] = drawing_mosaic_cell(0x15, 2, 0, false);
    for (const VtxScreen* d : {static_cast<const VtxScreen*>(&drawing), &start.screen}) {  // also with no cell changed
        Bytes codes;
        ASSERT_EQ(drawing_codes(start, *d, codes, &leave), DRAWING_OK);
        VtxDecoder after = start;
        vtx_feed(after, codes.data(), codes.size());
        EXPECT_EQ(after.screen.row, 12);
        EXPECT_EQ(after.screen.col, 30);
        EXPECT_TRUE(after.screen.roll);
        EXPECT_TRUE(after.control.attrs == leave.control.attrs);
        EXPECT_TRUE(drawing_shown(start, codes, *d));
    }
}

TEST_F(DrawingTest, WhatCannotBeWrittenIsRefused) {
    const VtxDecoder start = decoded({0x1F, 0x45, 0x41, 0x1B, 0x4F, 'A'});  // a double-size A
    Bytes codes;
    VtxScreen d = start.screen;
    EXPECT_EQ(drawing_codes(start, d, codes), DRAWING_OK);
    EXPECT_TRUE(codes.empty()) << "nothing changed, nothing sent";
    d.cells[0][3] = drawing_mosaic_cell(1, 7, 0, false);
    EXPECT_EQ(drawing_codes(start, d, codes), DRAWING_ROW00);
    d = start.screen;
    d.cells[6][3] = d.cells[5][0];  // a quarter of the big A elsewhere
    EXPECT_EQ(drawing_codes(start, d, codes), DRAWING_CELL);
    EXPECT_TRUE(codes.empty());
    VtxCell none;
    EXPECT_FALSE(drawing_text_cell(0x07, 7, none));
    EXPECT_FALSE(drawing_text_cell(0xB0, 7, none));
    // A cell of the big A painted over: written, and its other quarters stay.
    d = start.screen;
    d.cells[5][0] = drawing_mosaic_cell(7, 2, 0, false);
    ASSERT_EQ(drawing_codes(start, d, codes), DRAWING_OK);
    EXPECT_TRUE(drawing_shown(start, codes, d));
}

}  // namespace
