// The composer's own output on the built-in terminal, and the preview drawn
// beside the PC screen: lines compiled by the headless editor reach the
// terminal through the line's tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/compile_line.h"
#include "editor/preview.h"
#include "support/editor_fixture.h"
#include "videotex/vtx_chars.h"
#include "videotex/vtx_render.h"

namespace {

uint64_t g_fake_ms = 0;
uint64_t fake_clock() { return g_fake_ms; }

class PreviewTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        g_fake_ms = 1000;
        preview_set_clock(fake_clock);
        preview_install();
    }
    void TearDown() override {
        preview_uninstall();
        preview_set_clock(nullptr);
    }

    // Compiles `lines` as lines 1.. of the document, one after the other.
    static void compile(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            set_line(n, lines[i]);
            show_edit_line(n, 0);
            compile_line();
        }
    }

    static VtxShown cell(int row, int col) {
        VtxShown r[VTX_COLS];
        vtx_resolve_row(g_preview.term.screen, row, r);
        return r[col - 1];
    }

    static std::string text(int row, int col, int len) {
        std::string out;
        for (int c = col; c < col + len; ++c) out += vtx_cell_utf8(cell(row, c));
        return out;
    }
};

TEST_F(PreviewTest, FilPaintsBandAndTextLandsWherePosPutIt) {
    compile({"EFFACE", "FIL 01 01 03 40 B", "POS 02 05", "\"Bonjour\"", "POS 06 10", "\"Salut\""});
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 40; ++c) ASSERT_EQ(cell(r, c).bg, 4) << "row " << r << " col " << c;
    for (int c = 1; c <= 40; ++c) ASSERT_EQ(cell(4, c).bg, 0) << "col " << c;
    EXPECT_EQ(text(2, 5, 7), "Bonjour");
    EXPECT_EQ(cell(2, 5).fg, 7);
    EXPECT_EQ(text(6, 10, 5), "Salut");
    EXPECT_EQ(cell(6, 10).bg, 0);
    EXPECT_EQ(g_preview.term.screen.row, 6);
    EXPECT_EQ(g_preview.term.screen.col, 15);
}

// HORH, HORM, HORB light a whole scan line (top, middle, bottom); VERG,
// VERM, VERD a whole column (left, centre, right), so frames join.
TEST_F(PreviewTest, FrameKeywordsDrawTheirBars) {
    compile({"EFFACE", "POS 05 10", "CB", "HORH", "HORM", "HORB", "VERG", "VERM", "VERD", "POS 07 10", "HORH",
             "REP 19"});
    struct Bar {
        int col;
        bool row_bar;  // a scan line, else a column of dots
        int index;     // which scan line (0..9) or dot (0..7)
    };
    const Bar bars[] = {{10, true, 0}, {11, true, 4}, {12, true, 9}, {13, false, 0}, {14, false, 3}, {15, false, 7}};
    for (const Bar& b : bars) {
        SCOPED_TRACE("column " + std::to_string(b.col));
        const VtxShown s = cell(5, b.col);
        EXPECT_EQ(s.fg, 4);
        uint8_t dots[VTX_CELL_H];
        vtx_cell_dots(s, dots);
        if (b.row_bar) {
            EXPECT_EQ(dots[b.index], 0xFF);
        } else {
            for (int y = 0; y < VTX_CELL_H; ++y) EXPECT_TRUE(dots[y] & (0x80 >> b.index)) << "scan line " << y;
        }
    }
    // A repeated top bar: 20 cells, then nothing.
    for (int c = 10; c <= 29; ++c) EXPECT_EQ(cell(7, c).code, 0x7E) << c;
    EXPECT_EQ(cell(7, 30).kind, VTX_MOSAIC);
}

TEST_F(PreviewTest, MosaicLineShowsItsBlocksAfterDgraph) {
    compile({"EFFACE", "POS 11 01", "DGRAPH", "CV", "#78", "#784512", "#12", "#7", "REP 02"});
    const struct {
        int col;
        uint8_t pattern;  // bit 0 top-left .. bit 5 bottom-right
    } want[] = {{1, 0x03}, {2, 0x3F}, {3, 0x30}, {4, 0x01}, {5, 0x01}, {6, 0x01}};
    for (const auto& w : want) {
        const VtxShown s = cell(11, w.col);
        EXPECT_EQ(s.kind, VTX_MOSAIC) << w.col;
        EXPECT_EQ(s.fg, 2) << w.col;
        EXPECT_EQ(vtx_mosaic_pattern(s.code), w.pattern) << w.col;
        EXPECT_EQ(vtx_cell_char(s), vtx_sextant(w.pattern)) << w.col;
    }
    EXPECT_EQ(cell(11, 7).code, 0x20);
}

std::vector<TermCell> draw(int cols, int rows) {
    std::vector<TermCell> grid(static_cast<size_t>(cols) * static_cast<size_t>(rows), TermCell{U'.', 1, 2, 0});
    preview_draw(nullptr, grid.data(), cols, rows, 0);
    return grid;
}

std::u32string grid_text(const std::vector<TermCell>& grid, int cols, int row, int col, int len) {
    std::u32string out;
    for (int c = col; c < col + len; ++c) out += grid[static_cast<size_t>(row * cols + c)].ch;
    return out;
}

TEST_F(PreviewTest, DrawnAtColumns82To121WithStatusLine) {
    compile({"EFFACE", "CJ", "FB", "\" Hi\""});
    show_edit_line(5, 0);  // a blank line, which marks no cell
    const int cols = 122, rows = 26;
    const std::vector<TermCell> grid = draw(cols, rows);
    // Nothing left of the preview column, nor past it.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < PREVIEW_COL; ++c) ASSERT_EQ(grid[static_cast<size_t>(r * cols + c)].ch, U'.');
        ASSERT_EQ(grid[static_cast<size_t>(r * cols + 121)].ch, U'.');
    }
    // Page row 01 is terminal row 1; page column 1 is terminal column 81.
    EXPECT_EQ(grid_text(grid, cols, 1, PREVIEW_COL, 4), U" Hi ");
    const TermCell& h = grid[static_cast<size_t>(1 * cols + PREVIEW_COL + 1)];
    EXPECT_EQ(h.fg, vtx_rgb(3, false));
    EXPECT_EQ(h.bg, vtx_rgb(4, false));
    EXPECT_TRUE(h.flags & TERM_RGB) << "exact colours, in the 256-colour palette where there is no 24-bit colour";
    const std::u32string status = grid_text(grid, cols, PREVIEW_STATUS_ROW, PREVIEW_COL, VTX_COLS);
    EXPECT_EQ(status.substr(0, 8), U"interne ") << "the line label of a port never opened";
    EXPECT_NE(status.find(U" \u00B7 8 codes 0,0 s"), std::u32string::npos);
}

// The cells the line under the cursor changes, on the page the lines above
// it draw, are marked: half orange behind them, an arrow beside their row.
TEST_F(PreviewTest, MarksTheCellsOfTheLineUnderTheCursor) {
    compile({"EFFACE", "POS 02 05", "\"AB\"", "POS 02 05", "\"AX\"", "POS 04 01"});
    const int cols = 122, rows = 26;
    const uint32_t black_marked = 0x7F4000;
    struct Case {
        int line;
        std::vector<int> row2;  // the marked columns of page row 02
    } cases[] = {{3, {5, 6}}, {5, {6}}, {6, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        show_edit_line(c.line, 0);
        const std::vector<TermCell> grid = draw(cols, rows);
        for (int r = 0; r < 25; ++r) {
            for (int col = 1; col <= 40; ++col) {
                const bool want = r == 2 && std::find(c.row2.begin(), c.row2.end(), col) != c.row2.end();
                const TermCell& cell = grid[static_cast<size_t>(r * cols + PREVIEW_COL + col - 1)];
                ASSERT_EQ(cell.bg == black_marked, want) << "row " << r << " col " << col;
            }
            const char32_t gap = grid[static_cast<size_t>(r * cols + PREVIEW_COL - 1)].ch;
            ASSERT_EQ(gap, r == 2 && !c.row2.empty() ? U'\u25B6' : U'.') << "row " << r;
        }
        // The page's own cells are drawn as they are, under the mark.
        EXPECT_EQ(grid_text(grid, cols, 2, PREVIEW_COL + 4, 2), U"AX");
    }
}

TEST_F(PreviewTest, TooSmallTerminalsShowNoPreviewAndNoStatusUnder26Rows) {
    compile({"EFFACE", "\"Hi\""});
    for (const auto& [cols, rows] : {std::pair{121, 30}, std::pair{200, 24}}) {
        const std::vector<TermCell> grid = draw(cols, rows);
        for (const TermCell& c : grid) ASSERT_EQ(c.ch, U'.') << cols << "x" << rows;
    }
    const std::vector<TermCell> grid = draw(122, 25);
    EXPECT_EQ(grid_text(grid, 122, 1, PREVIEW_COL, 2), U"Hi");
}

TEST_F(PreviewTest, CursorShownWhileThePagesCursorIsOn) {
    compile({"EFFACE", "CURSON", "\"A\""});
    std::vector<TermCell> grid = draw(122, 25);
    const TermCell& at = grid[static_cast<size_t>(1 * 122 + PREVIEW_COL + 1)];  // (1,2)
    EXPECT_EQ(at.bg, 0xFFFFFFu);
    compile({"CURSOFF"});
    grid = draw(122, 25);
    EXPECT_EQ(grid[static_cast<size_t>(1 * 122 + PREVIEW_COL + 1)].bg, 0u);
}

// The status line counts the codes of the last command that sent any, and
// the time from that command's start to its last code, to the nearest tenth.
TEST_F(PreviewTest, StatusCountsTheCodesOfTheLastCommandThatSentAny) {
    g_fake_ms = 1000;
    preview_command_started();
    g_fake_ms = 2000;
    compile({"EFFACE", "\"Hello\""});
    EXPECT_EQ(g_preview.command_codes, 6u);
    g_fake_ms = 3450;
    compile({"\"A\""});
    const auto padded = [](std::u32string t) {
        t.resize(40, U' ');
        return t;
    };
    EXPECT_EQ(preview_status_text("x"), padded(U"x \u00B7 7 codes 2,5 s"));
    // Commands that send nothing (a cursor key) leave the count and its seconds.
    g_fake_ms = 9000;
    preview_command_started();
    g_fake_ms = 9900;
    preview_command_started();
    EXPECT_EQ(g_preview.command_codes, 7u);
    EXPECT_EQ(preview_status_text("x"), padded(U"x \u00B7 7 codes 2,5 s"));
    // The next command that sends starts its own count from its own start.
    g_fake_ms = 9940;
    compile({"HOME"});
    EXPECT_EQ(g_preview.command_codes, 1u);
    EXPECT_EQ(preview_status_text("interne 1200 7E1"), padded(U"interne 1200 7E1 \u00B7 1 code 0,0 s"));
}

TEST_F(PreviewTest, CommandLoopStartsACountAtEachCommand) {
    headless_push_keys("EFFACE\r\"AB\"\r\x1b");
    command_loop();
    EXPECT_EQ(g_preview.command_codes, 2u);
    EXPECT_EQ(vtx_cell_utf8(cell(1, 1)), "A");
}

TEST(PreviewStatus, LongLabelKeepsItsEnd) {
    g_preview.command_codes = 12;
    g_preview.command_start_ms = 0;
    g_preview.last_code_ms = 61234;
    const std::u32string s = preview_status_text("/dev/serial/by-id/usb-very-long-adapter-name 1200 7E1");
    ASSERT_EQ(s.size(), 40u);
    EXPECT_EQ(s[0], U'\u2026');
    EXPECT_NE(s.find(U"1200 7E1 \u00B7 12 codes 61,2 s"), std::u32string::npos);
    EXPECT_EQ(preview_status_text("interne 1200 7E1").substr(0, 17), U"interne 1200 7E1 ");
}

}  // namespace
