// The example pages shipped in examples/, sent whole with End and read back
// on the built-in terminal: each page must draw what its comment promises.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "output/page_commands.h"
#include "support/editor_fixture.h"
#include "videotex/vtx_chars.h"
#include "videotex/vtx_model.h"

namespace {

// Reads examples/NAME as 25-byte records into lines 1.., sets last_line as a
// load does (records + 2), sends the page with End and decodes what went out.
VtxScreen send_example(const std::string& name) {
    std::ifstream in(std::string(VTXED_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size() % 25, 0u) << name;
    const int records = static_cast<int>(bytes.size() / 25);
    for (int i = 0; i < records; ++i) EditorTest::set_line(i + 1, bytes.substr(static_cast<size_t>(i) * 25, 25));
    g_edit.last_line = static_cast<int16_t>(records + 2);
    g_recording.sent.clear();
    estimate_time();
    VtxDecoder d;
    vtx_reset(d);
    const std::vector<uint8_t> sent = EditorTest::sent();
    vtx_feed(d, sent.data(), sent.size());
    return d.screen;
}

bool drawn(const VtxScreen& s, int row, int col) {
    const VtxCell& c = s.cells[row][col - 1];
    return c.code != 0x20 && !(c.kind == VTX_MOSAIC && c.code == 0x20);
}

std::string row_text(const VtxScreen& s, int row, int col, int len) {
    std::string out;
    for (int c = col; c < col + len; ++c) out += static_cast<char>(s.cells[row][c - 1].code);
    return out;
}

// The same cells as the terminal shows them, in UTF-8.
std::string shown_text(const VtxScreen& s, int row, int col, int len) {
    VtxShown shown[VTX_COLS];
    vtx_resolve_row(s, row, shown);
    std::string out;
    for (int c = col; c < col + len; ++c) out += vtx_cell_utf8(shown[c - 1]);
    return out;
}

class ExamplesTest : public EditorTest {};

TEST_F(ExamplesTest, FrameSidesRunTheirFullPasses) {
    const VtxScreen s = send_example("cadre.src");
    for (int c = 10; c <= 29; ++c) {
        EXPECT_TRUE(drawn(s, 5, c)) << "top, col " << c;
        EXPECT_TRUE(drawn(s, 11, c)) << "bottom, col " << c;
    }
    // The sides: one pass when the lines are reached, four more from ")04".
    for (int r = 6; r <= 10; ++r) {
        EXPECT_TRUE(drawn(s, r, 9)) << "left side, row " << r;
        EXPECT_TRUE(drawn(s, r, 30)) << "right side, row " << r;
    }
    EXPECT_FALSE(drawn(s, 11, 9));
    EXPECT_FALSE(drawn(s, 11, 30));
    EXPECT_EQ(row_text(s, 8, 16, 5), "Cadre");
}

TEST_F(ExamplesTest, LoopsFillWholeRows) {
    const VtxScreen s = send_example("boucle.src");
    EXPECT_EQ(row_text(s, 2, 1, 21), "Boucles de repetition");
    for (int c = 1; c <= 40; ++c) {
        EXPECT_EQ(s.cells[4][c - 1].kind, VTX_MOSAIC) << "col " << c;
        EXPECT_TRUE(drawn(s, 4, c)) << "col " << c;
        EXPECT_EQ(s.cells[6][c - 1].code, c % 2 ? '*' : '-') << "col " << c;
    }
}

TEST_F(ExamplesTest, TitleMosaicAndRectanglePagesLandWhereTheirSourceSays) {
    const VtxScreen titre = send_example("titre.src");
    // The accents go through SS2: one cell each, shown as the accented letter.
    EXPECT_EQ(shown_text(titre, 7, 3, 24), "Pages vidéotex en direct");
    EXPECT_EQ(shown_text(titre, 12, 5, 7), "1 Météo");
    // Underlining takes effect at the next space: the page sends one
    // (VALIDE) after DSOULI, so the whole title is underlined, and the text
    // after FSOULI's next space is not.
    EXPECT_EQ(row_text(titre, 10, 3, 8), "Sommaire");
    VtxShown shown[VTX_COLS];
    vtx_resolve_row(titre, 10, shown);
    for (int c = 3; c <= 10; ++c) EXPECT_TRUE(shown[c - 1].underline) << "col " << c;
    vtx_resolve_row(titre, 12, shown);
    EXPECT_FALSE(shown[5 - 1].underline);

    reset_headless_editor();
    const VtxScreen fil = send_example("fil.src");
    EXPECT_EQ(row_text(fil, 20, 5, 13), "Quatre aplats");
    for (int r = 2; r <= 8; ++r) EXPECT_EQ(fil.cells[r][1].bg, 1) << "red rectangle, row " << r;

    reset_headless_editor();
    const VtxScreen maison = send_example("mosaique.src");
    EXPECT_EQ(row_text(maison, 13, 14, 10), "Une maison");
    for (int c = 1; c <= 40; ++c) EXPECT_EQ(maison.cells[11][c - 1].kind, VTX_MOSAIC) << "ground, col " << c;
}

}  // namespace
