// Pictures as mosaics: the two colours each cell takes, dithering between
// two of the eight, a picture of mosaics giving back its cells, and the
// lines `vtxsrc picture` writes drawing what the conversion made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "compiler/drawing.h"
#include "compiler/picture.h"
#include "support/page_pass.h"
#include "support/temp_cwd.h"
#include "support/vtxsrc_run.h"
#include "videotex/vtx_chars.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_picture.h"
#include "vtxsrc/vtxsrc.h"

namespace {

VtxPicture picture(int w, int h, uint32_t (*colour)(int x, int y)) {
    VtxPicture p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.pixels.push_back(colour(x, y));
    return p;
}

VtxScreen cleared() {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, 0x0C);
    return d.screen;
}

// The colour a block of a mosaic cell shows.
uint8_t block_colour(const VtxCell& c, int bit) {
    return (vtx_mosaic_pattern(c.code) & (1 << bit)) ? c.fg : c.bg;
}

// Pictures of exact colours, one pixel a block: each block takes its colour
// and the error is nought.
TEST(Picture, ExactColoursGiveTheirBlocks) {
    // 4 x 6 blocks: two cells across, two down; cell (1,1) red and blue
    // blocks in a checker, cell (1,2) all green, the lower cells yellow over
    // black by halves.
    const VtxPicture p = picture(4, 6, [](int x, int y) -> uint32_t {
        if (y < 3 && x < 2) return vtx_rgb((x + y) % 2 ? 4 : 1, false);
        if (y < 3) return vtx_rgb(2, false);
        return vtx_rgb(x < 2 ? 3 : 0, false);
    });
    VtxScreen s = cleared();
    const PictureArea area{5, 10, 2, 2};
    EXPECT_DOUBLE_EQ(picture_mosaics(p, area, false, s), 0.0);
    for (int bit = 0; bit < 6; ++bit) {
        EXPECT_EQ(block_colour(s.cells[5][9], bit), (bit % 2 + bit / 2) % 2 ? 4 : 1) << bit;
        EXPECT_EQ(block_colour(s.cells[5][10], bit), 2);
        EXPECT_EQ(block_colour(s.cells[6][9], bit), 3) << "the lower left cell is yellow";
        EXPECT_EQ(block_colour(s.cells[6][10], bit), 0);
    }
    EXPECT_EQ(s.cells[5][10].code, 0x20) << "one colour: bare paper";
    EXPECT_EQ(s.cells[5][10].bg, 2);
    EXPECT_TRUE(vtx_same_cell(s.cells[6][10], cleared().cells[6][10])) << "black: a cleared cell, nothing to write";
    EXPECT_TRUE(vtx_same_cell(s.cells[4][9], cleared().cells[4][9])) << "outside the area";
    // An area off the screen changes nothing.
    VtxScreen off = cleared();
    EXPECT_EQ(picture_mosaics(p, PictureArea{24, 40, 2, 1}, false, off), 0.0);
    EXPECT_EQ(drawing_changed_cells(cleared(), off), 0);
}

// A grey between the eight colours: plain, every block takes the one
// nearest; dithered, several come, and their mean comes nearer the grey.
TEST(Picture, DitheringMixesTheNearestColours) {
    const VtxPicture grey = picture(80, 72, [](int, int) -> uint32_t { return 0x606060; });
    VtxScreen plain = cleared(), mixed = cleared();
    picture_mosaics(grey, PictureArea{}, false, plain);
    picture_mosaics(grey, PictureArea{}, true, mixed);
    // The colours the blocks show, and how far their mean lies from the grey.
    const auto look = [](const VtxScreen& s, int& colours) {
        bool seen[8] = {};
        double r = 0, g = 0, b = 0;
        for (int row = 1; row <= 24; ++row)
            for (int c = 0; c < 40; ++c)
                for (int bit = 0; bit < 6; ++bit) {
                    const uint8_t k = block_colour(s.cells[row][c], bit);
                    seen[k] = true;
                    const uint32_t rgb = vtx_rgb(k, false);
                    r += rgb >> 16 & 0xFF;
                    g += rgb >> 8 & 0xFF;
                    b += rgb & 0xFF;
                }
        colours = 0;
        for (bool x : seen) colours += x;
        const double n = 24 * 40 * 6;
        return std::abs(r / n - 0x60) + std::abs(g / n - 0x60) + std::abs(b / n - 0x60);
    };
    int plain_colours = 0, mixed_colours = 0;
    const double plain_off = look(plain, plain_colours), mixed_off = look(mixed, mixed_colours);
    EXPECT_EQ(plain_colours, 1);
    EXPECT_GE(mixed_colours, 2);
    EXPECT_LT(mixed_off, plain_off / 4) << plain_off << " against " << mixed_off;
}

// The picture of a screen of mosaics, as the built-in terminal renders it,
// converts back to the same colours of every block.
TEST(Picture, APictureOfMosaicsGivesBackItsBlocks) {
    VtxScreen s = cleared();
    for (int r = 1; r <= 24; ++r)
        for (int c = 1; c <= 40; ++c)
            s.cells[r][c - 1] = drawing_mosaic_cell(static_cast<uint8_t>((r * 7 + c * 13) % 64),
                                                    static_cast<uint8_t>((r + c) % 8), static_cast<uint8_t>((r * 3 + c) % 8), false);
    VtxPicture shot;
    VtxPictureOptions opt;
    opt.scale = 3;
    vtx_render_picture(s, opt, shot);
    // Rows 1..24 of the picture: 8 x 10 dots a cell, times the scale.
    VtxPicture rows;
    rows.width = shot.width;
    rows.height = shot.height - 10 * opt.scale;
    rows.pixels.assign(shot.pixels.begin() + static_cast<long>(10 * opt.scale) * shot.width, shot.pixels.end());
    VtxScreen back = cleared();
    picture_mosaics(rows, PictureArea{}, false, back);
    int wrong = 0;
    for (int r = 1; r <= 24; ++r)
        for (int c = 0; c < 40; ++c)
            for (int bit = 0; bit < 6; ++bit) wrong += block_colour(back.cells[r][c], bit) != block_colour(s.cells[r][c], bit);
    EXPECT_EQ(wrong, 0);
}

// vtxsrc picture: the PNG in, the lines out; compiled, they draw on a
// cleared screen exactly the cells the conversion made.
TEST(Picture, VtxsrcPictureWritesLinesThatDrawIt) {
    TempCwd cwd("vtxsrc-picture");
    const VtxPicture logo = picture(64, 48, [](int x, int y) -> uint32_t {
        const int dx = x - 32, dy = y - 24;
        return dx * dx + dy * dy < 300 ? 0xFF0000 : (y < 12 ? 0x0000FF : 0xFFFF00);
    });
    std::string png;
    ASSERT_TRUE(vtx_encode_png(logo, png));
    std::ofstream("logo.png", std::ios::binary) << png;
    std::ofstream("bad.png", std::ios::binary) << "not a picture";
    const auto run = [](std::vector<std::string> args, std::string* err_text) {
        const VtxsrcOutcome r = run_vtxsrc(std::move(args));
        if (err_text != nullptr) *err_text = r.err;
        return r.status;
    };
    std::string err;
    ASSERT_EQ(run({"picture", "logo.png", "-o", "logo.src", "--at", "3,5", "--size", "10,20"}, &err), 0) << err;
    EXPECT_NE(err.find("10 x 20 cells"), std::string::npos) << err;
    EXPECT_NE(err.find("s at 1200 baud, error "), std::string::npos) << err;
    // The seconds follow --baud: the same codes take a quarter of the time at 4800.
    const auto seconds_said = [](const std::string& text) {
        const size_t at = text.find(" codes, ");
        return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + 8, nullptr);
    };
    const double at_1200 = seconds_said(err);
    std::string err_4800;
    ASSERT_EQ(run({"picture", "logo.png", "-o", "logo.src", "--at", "3,5", "--size", "10,20", "--baud", "4800"},
                  &err_4800), 0) << err_4800;
    EXPECT_NE(err_4800.find("s at 4800 baud, error "), std::string::npos) << err_4800;
    EXPECT_NEAR(seconds_said(err_4800), at_1200 / 4, 0.06) << err << err_4800;
    std::ifstream in("logo.src", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size() % LINE_TEXT, 0u);
    std::vector<SourceLine> lines;
    for (size_t i = 0; i < bytes.size(); i += LINE_TEXT) {
        SourceLine l;
        l.fill(' ');
        std::copy(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + LINE_TEXT), l.begin());
        lines.push_back(l);
    }
    EXPECT_EQ(std::string(lines[0].begin(), lines[0].begin() + 6), "EFFACE");
    const std::vector<uint8_t> codes = compile_fresh_page(lines, "a line of the picture");
    VtxScreen want = cleared();
    picture_mosaics(logo, PictureArea{3, 5, 10, 20}, false, want);
    VtxDecoder start;
    vtx_reset(start);
    EXPECT_TRUE(drawing_shown(start, codes, want));
    EXPECT_EQ(drawing_changed_cells(cleared(), want) > 150, true) << "the logo fills most of its 200 cells";
    // Bad input: a clear message, nothing written, status 1; bad use, 2.
    EXPECT_EQ(run({"picture", "bad.png", "-o", "bad.src"}, &err), 1);
    EXPECT_NE(err.find("not a PNG picture"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists("bad.src"));
    EXPECT_EQ(run({"picture", "logo.png", "--at", "20,1", "--size", "10,10", "-o", "off.src"}, &err), 1);
    EXPECT_NE(err.find("leaves rows 1-24"), std::string::npos) << err;
    EXPECT_EQ(run({"picture", "logo.png", "--size", "0,10"}, &err), 2);
    EXPECT_EQ(run({"picture", "missing.png"}, &err), 1);
}

}  // namespace
