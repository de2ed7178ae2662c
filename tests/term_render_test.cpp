#include "console/term_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/text_console.h"

namespace {
constexpr int COLS = 80, ROWS = 25;

// An editor-like PC screen: a cyan window with yellow text, a grey last row.
struct Screen {
    uint8_t cells[SCREEN_BYTES];
    Screen() {
        for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS; ++i) {
            cells[i * 2] = ' ';
            cells[i * 2 + 1] = i / SCREEN_COLS == 24 ? 0x70 : 0x3E;
        }
        std::memcpy(cells + (5 * 80 + 10) * 2, "\xb3\x3e\xc4\x3e\xda\x3e", 6);
    }
    void put(int row, int col, uint8_t ch, uint8_t attr) {
        cells[(row * 80 + col) * 2] = ch;
        cells[(row * 80 + col) * 2 + 1] = attr;
    }
};

std::string frame(TermScreen& s, const uint8_t* pc, bool truecolor, TermOverlayDraw draw = nullptr,
                  void* ctx = nullptr, int cols = COLS, int rows = ROWS) {
    std::vector<TermCell> grid(static_cast<size_t>(cols * rows));
    compose_frame(pc, grid.data(), cols, rows, draw, ctx, 0);
    std::string out;
    term_render_frame(s, grid.data(), cols, rows, truecolor, out);
    return out;
}

// Renders one PC cell alone on a 1x1 terminal.
std::string one_cell(uint8_t ch, uint8_t attr, bool truecolor) {
    TermScreen s;
    TermCell c = pc_cell(ch, attr);
    std::string out;
    term_render_frame(s, &c, 1, 1, truecolor, out);
    return out;
}
}  // namespace

TEST(TermRender, UnchangedFrameWritesNothing) {
    Screen pc;
    TermScreen s;
    const std::string full = frame(s, pc.cells, false);
    EXPECT_GT(full.size(), 2000u);
    EXPECT_LT(full.size(), 4000u);
    EXPECT_EQ(frame(s, pc.cells, false), "");
    EXPECT_EQ(frame(s, pc.cells, true), "") << "same cells, same bytes on the terminal";
}

TEST(TermRender, TypedCharacterCostsAFewBytes) {
    for (bool truecolor : {false, true}) {
        Screen pc;
        TermScreen s;
        frame(s, pc.cells, truecolor);
        std::string cur;
        term_render_cursor(s, 47, 7, true, cur);
        pc.put(7, 47, 'C', 0x3E);
        std::string typed = frame(s, pc.cells, truecolor);
        term_render_cursor(s, 48, 7, true, typed);
        // The cursor already stood on the cell and moved on with the glyph.
        if (!truecolor) {
            EXPECT_EQ(typed, "\x1b[93;46mC");
        }
        EXPECT_EQ(typed.back(), 'C');
        // The pen was left at the last row's colours; the typed cell sets it back.
        EXPECT_LT(typed.size(), 40u) << typed;
        EXPECT_EQ(typed.find("2 q"), std::string::npos) << "the cursor shape is sent once";
        // The next character in the same colours needs neither a move nor a colour.
        pc.put(7, 48, 'R', 0x3E);
        EXPECT_EQ(frame(s, pc.cells, truecolor), "R");
    }
}

TEST(TermRender, PcColoursMapToAnsiAndTruecolor) {
    const struct {
        uint8_t attr;
        const char* ansi;
        const char* rgb;
    } cases[] = {
        {0x01, "\x1b[1;1H\x1b[0;34;40mA", "\x1b[1;1H\x1b[0;38;2;0;0;170;48;2;0;0;0mA"},    // blue on black
        {0x14, "\x1b[1;1H\x1b[0;31;44mA", "\x1b[1;1H\x1b[0;38;2;170;0;0;48;2;0;0;170mA"},  // red on blue
        {0x3E, "\x1b[1;1H\x1b[0;93;46mA", "\x1b[1;1H\x1b[0;38;2;255;255;85;48;2;0;170;170mA"},
        {0x06, "\x1b[1;1H\x1b[0;33;40mA", "\x1b[1;1H\x1b[0;38;2;170;85;0;48;2;0;0;0mA"},   // brown
        {0x69, "\x1b[1;1H\x1b[0;94;43mA", "\x1b[1;1H\x1b[0;38;2;85;85;255;48;2;170;85;0mA"},
        {0xF0, "\x1b[1;1H\x1b[0;5;30;47mA", "\x1b[1;1H\x1b[0;5;38;2;0;0;0;48;2;170;170;170mA"},  // blink
    };
    for (const auto& c : cases) {
        EXPECT_EQ(one_cell('A', c.attr, false), c.ansi) << int(c.attr);
        EXPECT_EQ(one_cell('A', c.attr, true), c.rgb) << int(c.attr);
    }
    // Overlay colours that are not CGA values fall on the nearest PC colour.
    EXPECT_EQ(nearest_pc_colour(0x0000FF), 1);
    EXPECT_EQ(nearest_pc_colour(0xFFFF00), 14);
    EXPECT_EQ(nearest_pc_colour(0x101010), 0);
}

// Overlay cells marked TERM_RGB take the 256-colour palette on a terminal
// that has it but no 24-bit colour; PC cells keep the 16 ANSI colours.
TEST(TermRender, RgbCellsUse256ColoursWhereTheTerminalHasThem) {
    const struct {
        uint32_t rgb;
        int index;
    } nearest[] = {{0x000000, 16}, {0xFF0000, 196}, {0x00FF00, 46}, {0x0000FF, 21}, {0xFFFFFF, 231},
                   {0x808080, 244}, {0xC0C0C0, 250}, {0xAA5500, 130}};
    for (const auto& n : nearest) EXPECT_EQ(nearest_256_colour(n.rgb), n.index) << std::hex << n.rgb;

    TermCell cells[2] = {TermCell{U'A', 0xFFFF00, 0x0000FF, TERM_RGB}, pc_cell('B', 0x14)};
    TermScreen s;
    s.palette256 = true;
    std::string out;
    term_render_frame(s, cells, 2, 1, false, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[0;38;5;226;48;5;21mA\x1b[31;44mB");
    TermScreen plain;
    out.clear();
    term_render_frame(plain, cells, 2, 1, false, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[0;93;44mA\x1b[31;44mB") << "no 256 colours: both the nearest of 16";
    TermScreen rgb;
    rgb.palette256 = true;
    out.clear();
    term_render_frame(rgb, cells, 1, 1, true, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[0;38;2;255;255;0;48;2;0;0;255mA") << "24-bit colour wins";
}

TEST(TermRender, Cp437GlyphsAsUtf8) {
    const struct {
        uint8_t ch;
        const char* utf8;
    } cases[] = {{0xB3, "\xe2\x94\x82"}, {0x01, "\xe2\x98\xba"}, {0x7F, "\xe2\x8c\x82"},
                 {0x82, "\xc3\xa9"},     {0x00, " "},            {0x1B, "\xe2\x86\x90"}};
    for (const auto& c : cases) {
        const std::string out = one_cell(c.ch, 0x07, false);
        EXPECT_EQ(out.substr(out.find('m') + 1), c.utf8) << int(c.ch);
    }
}

TEST(TermRender, PenChangesOnlyWhatDiffers) {
    TermScreen s;
    TermCell row[3] = {pc_cell('a', 0x1E), pc_cell('b', 0x1E), pc_cell('c', 0x9E)};
    std::string out;
    term_render_frame(s, row, 3, 1, false, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[0;93;44mab\x1b[5mc");
    row[2] = pc_cell('c', 0x1A);
    out.clear();
    term_render_frame(s, row, 3, 1, false, out);
    EXPECT_EQ(out, "\x1b[1;3H\x1b[25;92mc");
}

TEST(TermRender, LastColumnForgetsTheCursorPosition) {
    // After the last column the terminal's cursor waits to wrap: the next
    // cell must be placed explicitly, not assumed at the start of the next row.
    Screen pc;
    TermScreen s;
    frame(s, pc.cells, false);
    pc.put(3, 79, 'x', 0x3E);
    pc.put(4, 0, 'y', 0x3E);
    const std::string out = frame(s, pc.cells, false);
    EXPECT_EQ(out, "\x1b[4;80H\x1b[93;46mx\x1b[5;1Hy") << out;
}

TEST(TermRender, CursorClampedAndBlockShapeOnce) {
    Screen pc;
    TermScreen s;
    frame(s, pc.cells, false);
    std::string out;
    term_render_cursor(s, 80, 7, false, out);
    EXPECT_EQ(out, "\x1b[8;80H");
    out.clear();
    term_render_cursor(s, -3, 30, true, out);
    EXPECT_EQ(out, "\x1b[2 q\x1b[25;1H");
    out.clear();
    term_render_cursor(s, 0, 24, true, out);
    EXPECT_EQ(out, "");
}

namespace {
struct TestOverlay {
    int calls = 0;
    int cols = 0, rows = 0;
    char32_t ch = U'X';
};

void draw_overlay(void* ctx, TermCell* grid, int cols, int rows, uint64_t) {
    auto* o = static_cast<TestOverlay*>(ctx);
    ++o->calls;
    o->cols = cols;
    o->rows = rows;
    grid[2 * cols + 82] = TermCell{o->ch, 0xFFFFFF, 0x0000AA, TERM_BOLD};
    grid[2 * cols + 5] = TermCell{U'!', 0xFFFFFF, 0x0000AA, 0};  // over the PC screen: not shown
    grid[30 * cols + 0] = TermCell{0x1B, 0xFFFFFF, 0x000000, 0};  // a control: shown as a space
}
}  // namespace

TEST(TermRender, OverlayDrawsBesideThePcScreen) {
    constexpr int W = 122, H = 40;
    Screen pc;
    TestOverlay ov;
    std::vector<TermCell> grid(W * H);
    compose_frame(pc.cells, grid.data(), W, H, draw_overlay, &ov, 0);
    EXPECT_EQ(ov.calls, 1);
    EXPECT_EQ(ov.cols, W);
    EXPECT_EQ(ov.rows, H);
    EXPECT_EQ(grid[2 * W + 82].ch, U'X');
    EXPECT_EQ(grid[2 * W + 5].ch, U' ') << "the PC screen is never covered";
    EXPECT_EQ(grid[2 * W + 5].bg, pc_colour(3));
    EXPECT_EQ(grid[2 * W + 100].ch, U' ');

    TermScreen s;
    std::string out = frame(s, pc.cells, false, draw_overlay, &ov, W, H);
    EXPECT_NE(out.find("\x1b[1;97;44mX"), std::string::npos);
    EXPECT_EQ(out.find('!'), std::string::npos);
    EXPECT_EQ(out.find("\x1b\x1b"), std::string::npos);
    // The overlay changes one cell: only that cell goes out.
    ov.ch = U'\U0001FB00';
    out = frame(s, pc.cells, false, draw_overlay, &ov, W, H);
    EXPECT_EQ(out, "\x1b[3;83H\x1b[1;97;44m\xf0\x9f\xac\x80");
}

TEST(TermRender, AnOverlayCoverOwnsItsPartOfThePcScreen) {
    constexpr int W = 122, H = 40;
    Screen pc;
    TestOverlay ov;
    std::vector<TermCell> grid(W * H);
    // Covering columns 0..9 of rows 0..4: the overlay's cell at (2, 5) shows.
    compose_frame(pc.cells, grid.data(), W, H, draw_overlay, &ov, 0, nullptr, 10, 5);
    EXPECT_EQ(grid[2 * W + 5].ch, U'!');
    EXPECT_EQ(grid[2 * W + 82].ch, U'X');
    // Outside the cover the PC screen stays: columns 6.. of a cover 6 wide.
    compose_frame(pc.cells, grid.data(), W, H, draw_overlay, &ov, 0, nullptr, 5, 5);
    EXPECT_EQ(grid[2 * W + 5].ch, U' ');
    EXPECT_EQ(grid[2 * W + 5].bg, pc_colour(3));
}

TEST(TermRender, SmallTerminalNoticeThenFullRedraw) {
    Screen pc;
    TermScreen s;
    frame(s, pc.cells, false);
    std::string out;
    term_render_notice(s, 60, 20, 24, false, out);
    EXPECT_NE(out.find("au moins 80\u00d724"), std::string::npos) << out;
    EXPECT_NE(out.find("fait 60\u00d720"), std::string::npos) << out;
    EXPECT_EQ(out.find("Touche"), std::string::npos);
    std::string again;
    term_render_notice(s, 60, 20, 24, false, again);
    EXPECT_EQ(again, "") << "the same notice is not written twice";
    // A key refused: the notice again, saying so; the rows asked for change it too.
    term_render_notice(s, 60, 20, 24, true, again);
    EXPECT_NE(again.find("Touche refus\u00e9e : la fen\u00eatre est trop petite."), std::string::npos) << again;
    again.clear();
    term_render_notice(s, 60, 20, 25, true, again);
    EXPECT_NE(again.find("80\u00d725"), std::string::npos) << again;
    // A tiny terminal: the notice is cut to its width in characters (an
    // accent is one) and to its height.
    out.clear();
    term_render_notice(s, 12, 2, 24, true, out);
    EXPECT_EQ(out, std::string("\x1b[0m\x1b[H\x1b[2J\x1b[1;1Hvtxed a beso\x1b[2;1Hcelle-ci fai"));
    out.clear();
    term_render_notice(s, 33, 3, 24, false, out);
    const std::string third = "\x1b[3;1HAgrandissez-la : l'\u00e9cran revient ";
    ASSERT_GE(out.size(), third.size());
    EXPECT_EQ(out.substr(out.size() - third.size()), third) << out;
    // Large enough again: everything is drawn, the cell buffer as it is now.
    pc.put(7, 47, 'Q', 0x3E);
    const std::string full = frame(s, pc.cells, false);
    EXPECT_GT(full.size(), 2000u);
    EXPECT_NE(full.find('Q'), std::string::npos);
}

// From a known position the cursor takes the shortest move: one byte for a
// step left or to column 0, a relative CSI along a row or a column, CUP when
// both change.
TEST(TermRender, CursorMovesTakeTheShortestSequence) {
    struct Case {
        int col, row;
        const char* bytes;
    };
    const Case cases[] = {
        {9, 5, "\b"},          {11, 5, "\x1b[C"},      {0, 5, "\r"},        {30, 5, "\x1b[20C"},
        {2, 5, "\x1b[8D"},     {10, 4, "\x1b[A"},      {10, 8, "\x1b[3B"},  {12, 7, "\x1b[8;13H"},
        {10, 5, ""},
    };
    for (const Case& c : cases) {
        Screen pc;
        TermScreen s;
        frame(s, pc.cells, false);
        std::string out;
        term_render_cursor(s, 10, 5, false, out);
        ASSERT_EQ(out, "\x1b[6;11H");
        out.clear();
        term_render_cursor(s, c.col, c.row, false, out);
        EXPECT_EQ(out, c.bytes) << "to column " << c.col << ", row " << c.row;
    }
}

// The status row goes under the PC screen on a terminal of 26 rows or more,
// the overlay cannot cover it, and a change of one of its cells writes that
// cell only.
TEST(TermRender, StatusRowUnderThePcScreen) {
    Screen pc;
    uint8_t status[SCREEN_COLS * 2];
    for (int c = 0; c < SCREEN_COLS; ++c) {
        status[c * 2] = ' ';
        status[c * 2 + 1] = 0x3E;
    }
    std::memcpy(status, "L\x3e" "1\x3e", 4);
    auto status_frame = [&](TermScreen& s, int rows, TermOverlayDraw draw, void* ctx) {
        std::vector<TermCell> grid(static_cast<size_t>(COLS * rows));
        compose_frame(pc.cells, grid.data(), COLS, rows, draw, ctx, 0, status);
        std::string out;
        term_render_frame(s, grid.data(), COLS, rows, false, out);
        return std::make_pair(grid, out);
    };
    // 25 rows: no room, nothing of it.
    TermScreen small;
    const auto with = status_frame(small, 25, nullptr, nullptr).first;
    std::vector<TermCell> without(static_cast<size_t>(COLS * 25));
    compose_frame(pc.cells, without.data(), COLS, 25, nullptr, nullptr, 0);
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i) ASSERT_EQ(with[i].ch, without[i].ch) << i;

    TermScreen s;
    TestOverlay ov;
    auto [grid, out] = status_frame(s, 31, draw_overlay, &ov);
    EXPECT_EQ(grid[25 * COLS + 0].ch, U'L');
    EXPECT_EQ(grid[25 * COLS + 1].ch, U'1');
    EXPECT_EQ(grid[25 * COLS + 1].bg, pc_colour(3));
    EXPECT_EQ(grid[30 * COLS + 0].ch, char32_t{0x1B}) << "rows below it are the overlay's";
    // An overlay that writes over the status row does not show there.
    TermScreen other;
    const TermOverlayDraw over_status = [](void*, TermCell* g, int cols, int, uint64_t) {
        g[25 * cols] = TermCell{U'Z', 0, 0, 0};
    };
    EXPECT_EQ(status_frame(other, 26, over_status, nullptr).first[25 * COLS].ch, U'L');
    status[1 * 2] = '2';
    out = status_frame(s, 31, draw_overlay, &ov).second;
    EXPECT_EQ(out, "\x1b[26;2H\x1b[93;46m2");
}

// In a wider window the status row takes the cells it was painted with, as
// far as the window goes; the overlay has the rest of that row.
TEST(TermRender, StatusRowAsWideAsItWasPainted) {
    Screen pc;
    constexpr int WIDE = 100;
    std::vector<uint8_t> status(STATUS_MAX_COLS * 2, 0);
    for (int c = 0; c < WIDE; ++c) {
        status[static_cast<size_t>(c) * 2] = static_cast<uint8_t>('a' + c % 26);
        status[static_cast<size_t>(c) * 2 + 1] = 0x3E;
    }
    const TermOverlayDraw fill = [](void*, TermCell* g, int cols, int rows, uint64_t) {
        for (int i = 0; i < cols * rows; ++i) g[i] = TermCell{U'#', 0, 0, 0};
    };
    for (const int cols : {90, 120}) {
        SCOPED_TRACE(cols);
        std::vector<TermCell> grid(static_cast<size_t>(cols * 26));
        compose_frame(pc.cells, grid.data(), cols, 26, fill, nullptr, 0, status.data(), 0, 0, WIDE);
        for (int c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(25 * cols + c);
            EXPECT_EQ(grid[i].ch, c < WIDE ? char32_t('a' + c % 26) : U'#') << c;
        }
    }
}
