// The compiled font table is the readable font in data/font, glyph for glyph.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "videotex/vtx_chars.h"
#include "videotex/vtx_render.h"

namespace {

using Glyph = std::vector<uint8_t>;
using Key = std::pair<std::string, int>;  // set ("G0", "G2", "ACCENT") and code

// Goes up two levels from this source file, out of tests, and down to data/font. The path comes
// from __FILE__, so if the compiler was given a relative path, the font is looked for relative to
// the working directory.
std::filesystem::path font_path() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "font" / "vtx_font.txt";
}

// Problems are appended to error instead of ending the read, so one run can report several bad
// lines. The caller must check that error is empty before using the map.
std::map<Key, Glyph> read_font(std::string& error) {
    std::map<Key, Glyph> glyphs;
    std::ifstream in(font_path());
    if (!in) {
        error = "cannot open " + font_path().string();
        return glyphs;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // Blank lines and ';' lines are skipped only between glyphs; inside a glyph they fail the
        // row check below.
        if (line.empty() || line[0] == ';') continue;
        std::istringstream head(line);
        std::string set, code;
        head >> set >> code;
        // The code is read as hexadecimal, so "G0 41" becomes the key {"G0", 0x41}.
        const Key key{set, std::stoi(code, nullptr, 16)};
        if (glyphs.count(key) != 0) error += "line " + std::to_string(n) + ": defined twice\n";
        Glyph g;
        for (int r = 0; r < VTX_CELL_H; ++r) {
            if (!std::getline(in, line) || line.size() != 8 || line.find_first_not_of("#.") != std::string::npos) {
                error += "line " + std::to_string(n + r + 1) + ": not a row of 8 dots\n";
                break;
            }
            // The leftmost dot goes to the highest bit: "#......." gives 0x80, ".......#" gives
            // 0x01 and "##......" gives 0xC0.
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x)
                if (line[static_cast<size_t>(x)] == '#') bits = static_cast<uint8_t>(bits | (0x80 >> x));
            g.push_back(bits);
        }
        n += VTX_CELL_H;
        glyphs[key] = g;
    }
    return glyphs;
}

// A null pointer becomes an empty glyph, so a code without a glyph can be compared with the same
// EXPECT_EQ as one that has dots. Any other pointer must have VTX_CELL_H readable bytes behind it.
Glyph table(const uint8_t* g) { return g == nullptr ? Glyph{} : Glyph(g, g + VTX_CELL_H); }

TEST(VtxFont, TableMatchesTheReadableFont) {
    std::string error;
    const std::map<Key, Glyph> font = read_font(error);
    ASSERT_EQ(error, "");
    for (int c = 0x20; c <= 0x7F; ++c) {
        SCOPED_TRACE("code " + std::to_string(c));
        const auto g0 = font.find({"G0", c});
        ASSERT_NE(g0, font.end()) << "every G0 code has a glyph";
        EXPECT_EQ(table(vtx_font_g0(static_cast<uint8_t>(c))), g0->second);
        const auto g2 = font.find({"G2", c});
        // A G2 code absent from the readable font must give a null pointer in the table, not a
        // blank glyph.
        EXPECT_EQ(table(vtx_font_g2(static_cast<uint8_t>(c))), g2 == font.end() ? Glyph{} : g2->second);
        // The font draws exactly the G2 symbols the terminal defines.
        EXPECT_EQ(g2 != font.end(), vtx_g2_defined(static_cast<uint8_t>(c)));
    }
    for (int a : {0x41, 0x42, 0x43, 0x48, 0x4B}) {
        const auto it = font.find({"ACCENT", a});
        ASSERT_NE(it, font.end()) << a;
        EXPECT_EQ(table(vtx_font_accent(static_cast<uint8_t>(a))), it->second);
    }
}

TEST(VtxFont, PrintableGlyphsLightSomeDotsAndLineShapesReachTheEdges) {
    for (int c = 0x21; c <= 0x7F; ++c) {
        const Glyph g = table(vtx_font_g0(static_cast<uint8_t>(c)));
        int lit = 0;
        // This counts rows with at least one dot, not single dots.
        for (uint8_t r : g) lit += r != 0;
        EXPECT_GT(lit, 0) << "code " << c;
    }
    // Diagonals run corner to corner so that they join across cells.
    const Glyph slash = table(vtx_font_g0(0x2F)), backslash = table(vtx_font_g0(0x5C));
    // Bit 0x01 is the right edge and 0x80 the left, so the slash starts top right and ends bottom
    // left in row 9; the backslash mirrors it.
    EXPECT_TRUE(slash[0] & 0x01);
    EXPECT_TRUE(slash[9] & 0x80);
    EXPECT_TRUE(backslash[0] & 0x80);
    EXPECT_TRUE(backslash[9] & 0x01);
}

TEST(VtxFont, AccentedLettersCombineBaseAndMark) {
    uint8_t e[VTX_CELL_H], e_acute[VTX_CELL_H], c_cedilla[VTX_CELL_H], c[VTX_CELL_H];
    vtx_text_glyph(VTX_G0, 'e', 0, e);
    vtx_text_glyph(VTX_G2, 'e', 0x42, e_acute);
    vtx_text_glyph(VTX_G0, 'c', 0, c);
    vtx_text_glyph(VTX_G2, 'c', 0x4B, c_cedilla);
    const uint8_t* acute = vtx_font_accent(0x42);
    const uint8_t* cedilla = vtx_font_accent(0x4B);
    for (int r = 0; r < VTX_CELL_H; ++r) {
        // The mark is laid over the letter with OR, so dots they share stay lit and the accent
        // removes none of the letter's dots.
        EXPECT_EQ(e_acute[r], e[r] | acute[r]) << r;
        EXPECT_EQ(c_cedilla[r], c[r] | cedilla[r]) << r;
    }
    // An undefined G2 code shows the low bar.
    uint8_t undefined[VTX_CELL_H];
    vtx_text_glyph(VTX_G2, 0x21, 0, undefined);
    EXPECT_EQ(table(undefined), table(vtx_font_g0(0x5F)));
}

}  // namespace
