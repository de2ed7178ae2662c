// The painter in the editor: F8 on a document, keys, and the lines it leaves:
// inserted above the cursor, or replacing a marked drawing; compiled after
// the page's lines they draw the canvas; Escape and refusals change nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "compiler/drawing.h"
#include "compiler/line_rules.h"
#include "console/headless_console.h"
#include "console/key_decoder.h"
#include "editor/commands.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "editor/line_store.h"
#include "editor/painter.h"
#include "editor/message_row.h"
#include "output/output_channel.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"
#include "videotex/vtx_picture.h"
#include "videotex/vtx_compare.h"

namespace {

using namespace std::string_literals;

// Rows 01..24 of two screens show the same cells.
bool same_cells(const VtxScreen& a, const VtxScreen& b) {
    VtxShown ra[VTX_COLS], rb[VTX_COLS];
    for (int r = 1; r < VTX_ROWS; ++r) {
        vtx_resolve_row(a, r, ra);
        vtx_resolve_row(b, r, rb);
        for (int c = 0; c < VTX_COLS; ++c)
            if (ra[c].kind != rb[c].kind || ra[c].code != rb[c].code || ra[c].fg != rb[c].fg || ra[c].bg != rb[c].bg)
                return false;
    }
    return true;
}

class PainterTest : public EditorTest {
protected:
    // A document as the program starts it: every line blank.
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
        reset_history();
    }
    // Lines 1.. of the document; the cursor on the line after them.
    static void document(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) set_line(static_cast<int>(i) + 1, lines[i]);
        g_edit.last_line = static_cast<int16_t>(lines.size() + 1);
        show_edit_line(static_cast<int>(lines.size()) + 1, 0);
    }
    static std::string trimmed(int n) {
        std::string s = line_text(n);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // The painter opened with F8, fed `keys` (ending with the key that leaves).
    static void paint(const std::string& keys) {
        headless_push_keys(keys);
        dispatch_scan(SCAN_F8);
        EXPECT_EQ(headless_pending_keys(), 0) << "the painter left before its last key";
    }
    // The terminal after lines 1..last, from power-on.
    static VtxScreen page_screen(int last) {
        static VtxDecoder d;
        vtx_reset(d);
        const CodeSink sink{[](void* ctx, int, uint8_t c) { vtx_feed(*static_cast<VtxDecoder*>(ctx), c); }, nullptr,
                            nullptr, &d};
        RepeatState repeat{};
        const LineCompiler lc{&g_lines, &repeat, sink};
        for (int n = 1; n <= last; ++n) EXPECT_NE(compile_store_line(n, lc).rule, LineRule::none) << "line " << n;
        return d.screen;
    }
};

const std::string F(int n) { return std::string("\0", 1) + static_cast<char>(SCAN_F1 + n - 1); }
const std::string kRight = std::string("\0", 1) + static_cast<char>(SCAN_RIGHT);
const std::string kDown = std::string("\0", 1) + static_cast<char>(SCAN_DOWN);

TEST_F(PainterTest, TheDrawingGoesAboveTheCursorLineAndDrawsTheCanvas) {
    document({"EFFACE", "FIL 01 01 04 40 B", "POS 10 10", "\"Bonjour\""});
    show_edit_line(3, 0);  // the drawing goes between the FIL and the text
    // A red 3x2 figure on blue paper at rows 1..2, columns 1..3: full
    // blocks, the lower middle one hollow.
    paint(F(5) + "R" + F(6) + "B" + "+" + kRight + "+" + kRight + "+" + kDown + "+" + "\x00\x4B"s + "qwzx" + "\x00\x4B"s + "+" + "\r");
    ASSERT_EQ(trimmed(3), " DESSIN 1") << "the drawing's name first";
    EXPECT_EQ(g_edit.block_start, 3);
    const int end = g_edit.block_end;
    EXPECT_GT(end, 5);
    EXPECT_EQ(trimmed(end + 1), "POS 10 10") << "the page's lines follow the drawing";
    EXPECT_EQ(g_edit.last_line, 5 + end - 2);
    EXPECT_TRUE(document_changed());
    // The page up to the drawing, then the drawing: the canvas the painter showed.
    const VtxScreen shown = page_screen(end);
    EXPECT_TRUE(same_cells(shown, g_painter.cells));
    VtxShown row[VTX_COLS];
    vtx_resolve_row(shown, 1, row);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(vtx_mosaic_pattern(row[c].code), 0x3F) << "row 1 col " << c + 1;
    EXPECT_EQ(row[0].fg, 1);
    EXPECT_EQ(row[0].bg, 4) << "on the FIL's blue";
    vtx_resolve_row(shown, 2, row);
    EXPECT_EQ(vtx_mosaic_pattern(row[0].code), 0x3F);
    EXPECT_EQ(vtx_mosaic_pattern(row[1].code), 0x33) << "the middle cell hollow";
    EXPECT_EQ(vtx_mosaic_pattern(row[2].code), 0x3F);
    EXPECT_EQ(row[3].kind, VTX_TEXT) << "the FIL's paper beside the figure is left alone";
    EXPECT_EQ(row[3].bg, 4);
}

// Lines before the drawing that pass the page's limits (a FIL of 2277 rows
// replayed 2277 times) would take hours to draw: F8 is refused at once with
// one beep and the line on the message row, and no key goes to a painter.
TEST_F(PainterTest, APagePastTheLimitsIsNotOpened) {
    document({"EFFACE", "FIL 01 01 \xff\xff 40 R", ")\xff\xff", "\"Bonjour\""});
    headless_push_keys("\r");
    dispatch_scan(SCAN_F8);
    EXPECT_EQ(headless_pending_keys(), 1);
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_TRUE(failure_message_shown());
    EXPECT_EQ(g_edit.last_line, 5);
    EXPECT_FALSE(document_changed());
}

TEST_F(PainterTest, EscapeLeavesTheDocumentAsItWas) {
    document({"EFFACE", "\"Bonjour\""});
    const std::string before = line_text(1) + line_text(2) + line_text(3);
    paint("++" + F(9) + F(2) + "abc\x1b");
    EXPECT_EQ(line_text(1) + line_text(2) + line_text(3), before);
    EXPECT_EQ(g_edit.last_line, 3);
    EXPECT_FALSE(document_changed());
    EXPECT_EQ(g_edit.quit_requested, false) << "Escape leaves the painter, not the editor";
    // Nothing drawn, Enter leaves nothing either.
    paint("\r");
    EXPECT_EQ(g_edit.last_line, 3);
    EXPECT_FALSE(document_changed());
}

TEST_F(PainterTest, AMarkedDrawingOpensAgainAndIsReplaced) {
    document({"EFFACE"});
    paint(F(9) + kRight + F(9) + "\r");
    ASSERT_EQ(trimmed(2), " DESSIN 1");
    // Reopened on the marked block: the cursor on its first cell; one block
    // of the second cell cleared.
    headless_push_keys(kRight + "x\r");
    dispatch_scan(SCAN_F8);
    EXPECT_EQ(trimmed(2), " DESSIN 1") << "the drawing keeps its name";
    EXPECT_EQ(g_edit.block_start, 2);
    const VtxScreen shown = page_screen(g_edit.block_end);
    EXPECT_EQ(vtx_mosaic_pattern(shown.cells[1][0].code), 0x3F);
    EXPECT_EQ(vtx_mosaic_pattern(shown.cells[1][1].code), 0x1F) << "the bottom right block cleared";
    EXPECT_EQ(g_edit.last_line - g_edit.block_end, 1) << "nothing but the drawing replaced";
    // Opened again and left with Escape: the same lines.
    const std::string before = line_text(2) + line_text(3);
    headless_push_keys("+\x1b");
    dispatch_scan(SCAN_F8);
    EXPECT_EQ(line_text(2) + line_text(3), before);
}

TEST_F(PainterTest, AReplacedBlockLeavesTheLinesAfterItDrawingWhereTheyDid) {
    // The block leaves the cursor after "AB" at row 5 in red; "CD" follows it.
    document({"EFFACE", "POS 05 05", "CR", "\"AB\"", "\"CD\""});
    g_edit.block_start = 2;
    g_edit.block_end = 4;
    show_edit_line(3, 0);  // F8 inside the block reopens it
    // Opened on the block's drawing, the cursor on its first cell, A at (5,5):
    // a full block at (12,5).
    paint(kDown + kDown + kDown + kDown + kDown + kDown + kDown + "+\r");
    ASSERT_EQ(trimmed(2), " DESSIN 1");
    EXPECT_EQ(trimmed(g_edit.block_end + 1), "\"CD\"");
    const VtxScreen shown = page_screen(g_edit.block_end + 1);
    VtxShown row[VTX_COLS];
    vtx_resolve_row(shown, 5, row);
    const std::string text{char(row[4].code), char(row[5].code), char(row[6].code), char(row[7].code)};
    EXPECT_EQ(text, "ABCD") << "CD goes on after AB";
    EXPECT_EQ(row[6].fg, 1) << "in red, as the block left the colour";
    EXPECT_EQ(vtx_mosaic_pattern(shown.cells[12][4].code), 0x3F);
}

TEST_F(PainterTest, TheDrawingIsOneStepOfTheHistory) {
    document({"EFFACE", "\"Bonjour\""});
    show_edit_line(2, 0);
    reset_history();  // the document as loaded
    const std::string before = line_text(1) + line_text(2) + line_text(3);
    const size_t depth = history_undo_depth();
    // F8 through the key dispatch, as the command loop runs it.
    headless_push_keys(kDown + F(5) + "V++" + kRight + "+\r");  // below the "Bonjour" of line 2
    dispatch_scan(SCAN_F8);
    ASSERT_EQ(trimmed(2), " DESSIN 1");
    const int last = g_edit.last_line;
    const std::string drawn = line_text(2) + line_text(3) + line_text(last - 1);
    EXPECT_EQ(history_undo_depth(), depth + 1) << "one step";
    undo_step();
    EXPECT_EQ(line_text(1) + line_text(2) + line_text(3), before) << "one undo takes the whole drawing back";
    EXPECT_EQ(g_edit.last_line, 3);
    redo_step();
    EXPECT_EQ(line_text(2) + line_text(3) + line_text(last - 1), drawn);
    EXPECT_EQ(g_edit.last_line, last);
    // Escape records nothing.
    const size_t now = history_undo_depth();
    headless_push_keys("+\x1b");
    dispatch_scan(SCAN_F8);
    EXPECT_EQ(history_undo_depth(), now);
}

// F8 with the cursor outside the marked drawing starts a new one above the
// cursor line; inside it, the drawing opens again.
TEST_F(PainterTest, F8OutsideTheMarkedDrawingStartsANewOne) {
    document({"EFFACE"});
    paint("+\r");
    ASSERT_EQ(trimmed(2), " DESSIN 1");
    const int first_end = g_edit.block_end;
    show_edit_line(first_end + 1, 0);  // below the drawing, still marked
    paint(kDown + "+\r");
    EXPECT_EQ(trimmed(2), " DESSIN 1") << "the first drawing stays";
    EXPECT_EQ(trimmed(first_end + 1), " DESSIN 2") << "a new drawing, above the cursor line";
    EXPECT_EQ(g_edit.block_start, first_end + 1);
    const VtxScreen shown = page_screen(g_edit.block_end);
    EXPECT_EQ(vtx_mosaic_pattern(shown.cells[1][0].code), 0x3F);
    EXPECT_EQ(vtx_mosaic_pattern(shown.cells[2][0].code), 0x3F);
    // Inside the first one: it opens again, with its own cells.
    g_edit.block_start = 2;
    g_edit.block_end = static_cast<int16_t>(first_end);
    show_edit_line(3, 0);
    paint(kRight + "+\r");
    EXPECT_EQ(trimmed(2), " DESSIN 1");
    EXPECT_EQ(g_edit.block_start, 2);
    const VtxScreen again = page_screen(g_edit.block_end);
    EXPECT_EQ(vtx_mosaic_pattern(again.cells[1][1].code), 0x3F);
}

// Painted cells that the lines after the drawing write over: keeping says so
// and keeps nothing; Enter again keeps. Cells no later line writes keep at once.
TEST_F(PainterTest, CoveredCellsAreSaidOnKeeping) {
    document({"EFFACE", "POS 03 02", "\"ABCD\"", "FIL 10 01 10 40 R"});
    show_edit_line(2, 0);  // the drawing goes after EFFACE: lines 2..4 follow it
    headless_clear_beeps();
    paint(kDown + kDown + "+" + kRight + "+" + kRight + "+" + "\r\x1b");
    EXPECT_EQ(painter_cover_text(), "2 cases recouvertes par la ligne 3") << "columns 2 and 3 under ABCD";
    EXPECT_EQ(trimmed(2), "POS 03 02") << "nothing kept yet";
    EXPECT_EQ(headless_beeps(), 0) << "a warning, not a refusal";
    paint(kDown + kDown + "+" + kRight + "+" + kDown + "\x00\x4D"s + kDown + kDown + kDown + kDown + kDown + kDown + "+" +
          "\r\r");
    EXPECT_EQ(painter_cover_text(), "2 cases recouvertes par les lignes 3-4") << "(3,2) under B, (10,3) under the FIL";
    EXPECT_EQ(trimmed(2), " DESSIN 1") << "the second Enter keeps";
    // Not covered: kept at the first Enter.
    show_edit_line(2, 0);
    g_edit.block_start = g_edit.block_end = 0;
    paint(kDown + kDown + kDown + kDown + "+\r");
    EXPECT_EQ(painter_cover_text(), "");
    EXPECT_EQ(trimmed(2), " DESSIN 2");
}

// Alt-M: a PNG named on the panel, put as mosaics over the marked
// rectangle; one edit that Alt-U takes back; kept, its lines draw it.
TEST_F(PainterTest, APictureIsAnEditOfTheDrawing) {
    TempCwd cwd("painter-picture");
    VtxPicture pic;
    pic.width = 4;
    pic.height = 6;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) pic.pixels.push_back(x < 2 ? 0xFF0000 : (y < 3 ? 0x00FF00 : 0x0000FF));
    std::string png;
    ASSERT_TRUE(vtx_encode_png(pic, png));
    std::ofstream("p.png", std::ios::binary) << png;
    std::ofstream("bad.png", std::ios::binary) << "no";
    document({"EFFACE"});
    const std::string alt_m = "\0\x32"s, alt_u = "\0\x16"s;
    // Refused: a file that is no PNG (a beep and a message); then the
    // picture over rows 3-4, columns 2-3, undone, and put again.
    headless_clear_beeps();
    const std::string up = "\0"s + static_cast<char>(SCAN_UP), left = "\0"s + static_cast<char>(SCAN_LEFT);
    paint(alt_m + "bad.png\r" + kDown + kDown + kRight + F(1) + kDown + kRight + alt_m + "p.png\r" + alt_u + F(1) + up +
          left + alt_m + "p.png\r" + "\r");
    EXPECT_EQ(headless_beeps(), 1);
    const VtxScreen shown = page_screen(g_edit.block_end);
    VtxShown row[VTX_COLS];
    vtx_resolve_row(shown, 3, row);
    EXPECT_EQ(row[1].kind, VTX_MOSAIC);
    EXPECT_EQ(row[1].bg, 1) << "the left half red";
    EXPECT_EQ(row[2].bg, 2) << "the upper right green";
    vtx_resolve_row(shown, 4, row);
    EXPECT_EQ(row[2].bg, 4) << "the lower right blue";
    EXPECT_EQ(row[3].kind, VTX_MOSAIC);
    EXPECT_EQ(vtx_mosaic_pattern(row[3].code), 0) << "outside the rectangle: the page's";
    EXPECT_EQ(row[3].bg, 0);
}

TEST_F(PainterTest, ADrawingPastLine999IsRefusedAndThePainterStaysOpen) {
    for (int n = 1; n <= 997; ++n) set_line(n, "CR");
    g_edit.last_line = 997;
    show_edit_line(997, 0);
    headless_clear_beeps();
    paint("+" + kRight + kRight + F(5) + "V+\r\x1b");
    EXPECT_GE(headless_beeps(), 1);
    EXPECT_EQ(g_edit.last_line, 997);
    EXPECT_EQ(trimmed(997), "CR");
    EXPECT_FALSE(document_changed());
}

TEST_F(PainterTest, TheMousePaintsThroughItsReports) {
    document({"EFFACE"});
    // Left button pressed on screen cell (5, 3) = terminal row 2, then dragged to (6, 3).
    const std::string press = std::string("\0", 1) + static_cast<char>(SCAN_MOUSE) + '\x00' + '\x05' + '\x03';
    const std::string drag = std::string("\0", 1) + static_cast<char>(SCAN_MOUSE) + '\x20' + '\x06' + '\x03';
    const std::string release = std::string("\0", 1) + static_cast<char>(SCAN_MOUSE) + '\x80' + '\x06' + '\x03';
    paint(press + drag + release + "\r");
    const VtxScreen shown = page_screen(g_edit.block_end);
    EXPECT_EQ(vtx_mosaic_pattern(shown.cells[2][4].code), 0x3F);
    EXPECT_EQ(vtx_mosaic_pattern(shown.cells[2][5].code), 0x3F);
    EXPECT_EQ(shown.cells[2][6].code, 0x20);
}

TEST_F(PainterTest, AltF1ShowsThePaintersHelpUntilAKey) {
    // Alt-1 is the chord of Alt-F1 for desktops that keep Alt-F1.
    for (uint8_t scan : {SCAN_ALT_F1, alt_digit_scan(1)}) {
        document({"EFFACE"});
        // The '+' after the help key closes the help page and paints nothing.
        paint(std::string("\0", 1) + static_cast<char>(scan) + "+\r");
        EXPECT_EQ(g_edit.last_line, 2) << int(scan);
        EXPECT_FALSE(document_changed()) << int(scan);
    }
}

TEST_F(PainterTest, TheStatusSaysWhereAndHowMuch) {
    document({"EFFACE"});
    headless_push_keys(kDown + kDown + kDown + kDown + "\t\t\t+");
    // The status as the painter shows it before its next key.
    headless_push_keys("\x1b");
    dispatch_scan(SCAN_F8);
    EXPECT_EQ(painter_place_text(), "ligne 5 col 1 · bloc 5");
    // US to row 5, SO, the block, RS back to (1,1): 6 codes.
    EXPECT_EQ(painter_cost_text(), "6 codes · 0,1 s à 1200 bauds");
    // The cost follows COM1's speed, to the nearest tenth.
    const struct {
        int baud;
        const char* cost;
    } speeds[] = {{300, "6 codes · 0,2 s à 300 bauds"}, {4800, "6 codes · 0,0 s à 4800 bauds"},
                  {9600, "6 codes · 0,0 s à 9600 bauds"}};
    for (const auto& s : speeds) {
        set_line_baud(s.baud);
        EXPECT_EQ(painter_cost_text(), s.cost);
    }
}

}  // namespace
