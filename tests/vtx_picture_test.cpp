// Pictures of the screen model: dots, colours, and the PNG read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "videotex/vtx_chars.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_picture.h"

#if defined(VTXED_HAVE_PNG)
#include <png.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t BLACK = 0x000000, RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

// Row 01: a red full block, a green separated full block, then a blue
// concealed zone holding a white full-block character.
const Bytes kPage = {SO,  ESC, 0x41, 0x7F, ESC, 0x42, ESC, 0x5A, 0x7F, SI, ESC, 0x47,
                     ESC, 0x54, ESC, 0x58, 0x20, 0x7F, US,  0x43, 0x41, ESC, 0x48, 0x7F};

VtxScreen decode(const Bytes& in) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, in.data(), in.size());
    return d.screen;
}

// The picture's colour of dot (x, y) of cell (row, col), in unscaled dots.
uint32_t dot(const VtxPicture& p, int scale, int row, int col, int x, int y) {
    const int px = ((col - 1) * 8 + x) * scale, py = (row * 10 + y) * scale;
    return p.pixels[static_cast<size_t>(py) * static_cast<size_t>(p.width) + static_cast<size_t>(px)];
}

TEST(VtxPicture, SizeIsEightByTenDotsACellTimesScale) {
    const VtxScreen s = decode({});
    for (int scale : {1, 2, 3}) {
        VtxPictureOptions opt;
        opt.scale = scale;
        VtxPicture p;
        vtx_render_picture(s, opt, p);
        EXPECT_EQ(p.width, 320 * scale);
        EXPECT_EQ(p.height, 250 * scale);
        EXPECT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    }
}

TEST(VtxPicture, MosaicBlocksAndSeparatedGaps) {
    const VtxScreen s = decode(kPage);
    VtxPicture p;
    vtx_render_picture(s, VtxPictureOptions{}, p);
    // A joined full block: every dot lit.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dot(p, 2, 1, 1, x, y), RED) << x << "," << y;
    // Separated: each block loses its left column and its bottom scan line
    // (bands of 3, 4 and 3 scan lines).
    struct Dot {
        int x, y;
        uint32_t colour;
    };
    const Dot sep[] = {{0, 0, BLACK}, {1, 0, GREEN}, {3, 1, GREEN}, {1, 2, BLACK}, {4, 0, BLACK}, {5, 0, GREEN},
                       {7, 1, GREEN}, {5, 3, GREEN}, {5, 5, GREEN}, {5, 6, BLACK}, {1, 7, GREEN}, {1, 8, GREEN},
                       {1, 9, BLACK}, {0, 8, BLACK}};
    for (const Dot& d : sep) EXPECT_EQ(dot(p, 2, 1, 2, d.x, d.y), d.colour) << d.x << "," << d.y;
    // The second dot of a scaled dot has the same colour.
    EXPECT_EQ(p.pixels[static_cast<size_t>(10 * 2 + 1) * static_cast<size_t>(p.width) + (8 + 1) * 2 + 1], GREEN);
}

TEST(VtxPicture, ConcealedHiddenUnlessRevealAndGreyLevels) {
    const VtxScreen s = decode(kPage);
    VtxPicture hidden, shown, grey;
    vtx_render_picture(s, VtxPictureOptions{}, hidden);
    VtxPictureOptions reveal;
    reveal.reveal = true;
    vtx_render_picture(s, reveal, shown);
    VtxPictureOptions g;
    g.grey = true;
    vtx_render_picture(s, g, grey);
    // Column 3 is the delimiter (blue), column 4 the concealed block.
    EXPECT_EQ(dot(hidden, 2, 1, 3, 4, 4), BLUE);
    EXPECT_EQ(dot(hidden, 2, 1, 4, 4, 4), BLUE);
    EXPECT_EQ(dot(shown, 2, 1, 4, 4, 4), WHITE);
    EXPECT_EQ(dot(grey, 2, 1, 1, 4, 4), 0x808080u);  // red: 50%
    EXPECT_EQ(dot(grey, 2, 1, 3, 4, 4), 0x666666u);  // blue: 40%
    EXPECT_EQ(dot(grey, 2, 1, 2, 1, 0), 0xB3B3B3u);  // green: 70%
    // A flashing cell is drawn in its visible phase.
    EXPECT_EQ(dot(hidden, 2, 3, 1, 4, 4), WHITE);
}

// Downloaded glyphs are drawn dot for dot: a G'0 glyph in the text colours,
// inverse and double width included; a G'1 glyph in the mosaic colours, with
// the gaps of separated mosaics when separation is on.
TEST(VtxPicture, DownloadedGlyphsDotForDot) {
    // Glyph 0x21 of both sets: the left column and the top scan line lit
    // (data bytes 0x7F 0x78 0x42 0x40 0x60 0x48 0x42 0x40 0x60 0x48 0x42 0x40 0x60).
    Bytes page;
    for (const uint8_t set : {0x42, 0x43}) {
        const Bytes part = {US, 0x23, 0x20, 0x20, 0x20, set, 0x49, US, 0x23, 0x21, 0x30,
                            0x7F, 0x78, 0x42, 0x40, 0x60, 0x48, 0x42, 0x40, 0x60, 0x48, 0x42, 0x40, 0x60};
        page.insert(page.end(), part.begin(), part.end());
    }
    const Bytes draw = {US,   0x41, 0x41, ESC, 0x28, 0x20, 0x42, ESC, 0x29, 0x20, 0x43, ESC, 0x41, '!',
                        ESC,  0x5D, '!',  ESC, 0x5C, ESC, 0x4E, '!', ESC, 0x4C, SO,  ESC, 0x42, ESC,
                        0x54, '!',  ESC,  0x5A, '!'};
    page.insert(page.end(), draw.begin(), draw.end());
    const VtxScreen s = decode(page);
    VtxPicture p;
    vtx_render_picture(s, VtxPictureOptions{}, p);
    const auto lit = [](int x, int y) { return x == 0 || y == 0; };
    struct Cell {
        int col;
        uint32_t fg, bg;
        int x_scale;  // 2: the left half of a double-width glyph
        bool separated;
    };
    const Cell cells[] = {
        {1, RED, BLACK, 1, false},   // red text
        {2, BLACK, RED, 1, false},   // inverse
        {3, RED, BLACK, 2, false},   // double width, left half
        {5, GREEN, BLUE, 1, false},  // mosaic colours
        {6, GREEN, BLUE, 1, true},   // separated
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE("column " + std::to_string(c.col));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = lit(x / c.x_scale, y);
                if (c.separated && (x % 4 == 0 || y == 2 || y == 6 || y == 9)) on = false;
                ASSERT_EQ(dot(p, 2, 1, c.col, x, y), on ? c.fg : c.bg) << "dot " << x << "," << y;
            }
    }
}

TEST(VtxPicture, UnwritablePathFailsWithMessage) {
    VtxPicture p;
    vtx_render_picture(decode({}), VtxPictureOptions{}, p);
    std::string error;
    EXPECT_FALSE(vtx_write_png("/nonexistent-dir/x.png", p, error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
}

#if defined(VTXED_HAVE_PNG)
struct ReadPng {
    png_uint_32 width = 0, height = 0;
    int colour_type = -1, depth = 0;
    std::vector<std::vector<png_byte>> rows;
};

bool read_png(const std::string& path, ReadPng& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.colour_type = png_get_color_type(png, info);
    out.depth = png_get_bit_depth(png, info);
    out.rows.assign(out.height, std::vector<png_byte>(png_get_rowbytes(png, info)));
    for (auto& r : out.rows) png_read_row(png, r.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

uint32_t png_pixel(const ReadPng& r, int x, int y) {
    const png_byte* p = &r.rows[static_cast<size_t>(y)][static_cast<size_t>(x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

TEST(VtxPicture, PngReadBack) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vtx_picture_test_" + std::to_string(getpid()) + ".png");
    VtxPicture p;
    vtx_render_picture(decode(kPage), VtxPictureOptions{}, p);
    std::string error;
    ASSERT_TRUE(vtx_write_png(path.string(), p, error)) << error;
    ReadPng r;
    ASSERT_TRUE(read_png(path.string(), r));
    std::filesystem::remove(path);
    EXPECT_EQ(r.width, 640u);
    EXPECT_EQ(r.height, 500u);
    EXPECT_EQ(r.colour_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(r.depth, 8);
    EXPECT_EQ(png_pixel(r, 0, 20), RED);            // cell (1,1), its first dot
    EXPECT_EQ(png_pixel(r, 16, 20), BLACK);         // cell (1,2): the separated gap at the left
    EXPECT_EQ(png_pixel(r, 18, 20), GREEN);         // and the block beside it
    EXPECT_EQ(png_pixel(r, 18, 20 + 2 * 2), BLACK); // the gap under the top band
    EXPECT_EQ(png_pixel(r, 639, 499), BLACK);
}
#endif

}  // namespace
