// Downloaded character sets: the download grammar, the designations, and
// cells that refer to their glyph instead of copying it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "videotex/vtx_chars.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_term.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::array<uint8_t, VTX_DRCS_ROWS>;


const Bytes HEADER_G0 = {US, 0x23, 0x20, 0x20, 0x20, 0x42, 0x49};
const Bytes HEADER_G1 = {US, 0x23, 0x20, 0x20, 0x20, 0x43, 0x49};
const Bytes USE_G0 = {ESC, 0x28, 0x20, 0x42};
const Bytes STD_G0 = {ESC, 0x28, 0x40};
const Bytes USE_G1 = {ESC, 0x29, 0x20, 0x43};
const Bytes STD_G1 = {ESC, 0x29, 0x63};

Bytes start(uint8_t code) { return {US, 0x23, code, 0x30}; }

// The 14 data bytes of a glyph: its 80 bits, 6 to a byte, most significant
// first, each byte 0x40 + its bits (the last byte carries 2 bits and 4 zeros).
Bytes pack(const Rows& rows) {
    Bytes out;
    int acc = 0, n = 0;
    for (int bit = 0; bit < VTX_DRCS_ROWS * 8; ++bit) {
        acc = (acc << 1) | ((rows[static_cast<size_t>(bit / 8)] >> (7 - bit % 8)) & 1);
        if (++n == 6) {
            out.push_back(static_cast<uint8_t>(0x40 + acc));
            acc = n = 0;
        }
    }
    out.push_back(static_cast<uint8_t>(0x40 + (acc << (6 - n))));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

VtxDecoder decode(const Bytes& in) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, in.data(), in.size());
    return d;
}

Rows glyph_of(const VtxDecoder& d, int set, uint8_t code) {
    Rows r{};
    const uint8_t* g = vtx_drcs_glyph(d.screen.drcs, set, code);
    if (g != nullptr) std::memcpy(r.data(), g, r.size());
    return r;
}

bool defined(const VtxDecoder& d, int set, uint8_t code) { return vtx_drcs_glyph(d.screen.drcs, set, code) != nullptr; }

VtxShown shown(const VtxScreen& s, int row, int col) {
    VtxShown r[VTX_COLS];
    vtx_resolve_row(s, row, r);
    return r[col - 1];
}

const Rows ARROW = {0x18, 0x3C, 0x7E, 0xFF, 0x18, 0x18, 0x18, 0x18, 0x00, 0x81};
const Rows CHECKER = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
const Rows ZIGZAG = {0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0};
const Rows TOP_HALF = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};

TEST(VtxDrcs, DataBytesCarrySixBitsMostSignificantFirst) {
    // 0x7F carries six lit dots, 0x40 none: fourteen 0x7F light all 80 dots.
    const VtxDecoder all = decode(cat({HEADER_G0, start(0x21), Bytes(14, 0x7F), {0x30}}));
    EXPECT_EQ(glyph_of(all, 0, 0x21), (Rows{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // 0x60 (bits 100000) then 0x41 (000001): dots 0 and 11, then nothing.
    const VtxDecoder two = decode(cat({HEADER_G0, start(0x21), {0x60, 0x41, 0x30}}));
    EXPECT_EQ(glyph_of(two, 0, 0x21), (Rows{0x80, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (const Rows& r : {ARROW, CHECKER, TOP_HALF}) {
        const VtxDecoder d = decode(cat({HEADER_G0, start(0x41), pack(r), {0x30}}));
        EXPECT_EQ(glyph_of(d, 0, 0x41), r);
    }
}

// The grammar of a download, one case a line: what is defined afterwards.
struct GrammarCase {
    const char* name;
    Bytes in;
    std::vector<std::pair<int, uint8_t>> defined;      // (set, code) downloaded
    std::vector<std::pair<int, uint8_t>> not_defined;  // (set, code) not downloaded
};

const GrammarCase kGrammar[] = {
    {"glyphs_follow_one_another",
     cat({HEADER_G0, start(0x41), pack(ARROW), {0x30}, pack(CHECKER), {0x30}, {US, 0x41, 0x41}}),
     {{0, 0x41}, {0, 0x42}},
     {{0, 0x40}, {0, 0x43}, {1, 0x41}}},
    // Decision: most real downloads end with a US right after the last
    // glyph's data; that glyph is stored. After a 0x30 nothing is pending.
    {"last_glyph_without_separator_stored", cat({HEADER_G0, start(0x50), {0x7F}, {US, 0x41, 0x41}}), {{0, 0x50}}, {}},
    {"separator_then_us_stores_no_extra_glyph",
     cat({HEADER_G0, start(0x50), {0x7F, 0x30}, {US, 0x41, 0x41}}),
     {{0, 0x50}},
     {{0, 0x51}}},
    {"empty_glyph_between_separators", cat({HEADER_G0, start(0x50), {0x30, 0x30, 0x7F, 0x30}}), {{0, 0x50}, {0, 0x51}, {0, 0x52}}, {{0, 0x53}}},
    {"g1_header", cat({HEADER_G1, start(0x21), pack(ARROW), {0x30}}), {{1, 0x21}}, {{0, 0x21}}},
    {"start_jumps_to_another_code",
     cat({HEADER_G1, start(0x21), {0x7F, 0x30}, start(0x7E), {0x7F}}),
     {{1, 0x21}, {1, 0x7E}},
     {{1, 0x22}, {1, 0x7F}}},
    // Decision: a start before any header loads G'0; a header's choice holds
    // for later starts, even after a positioning.
    {"start_without_header_loads_g0", cat({start(0x30), {0x7F}}), {{0, 0x30}}, {{1, 0x30}}},
    {"header_holds_after_positioning",
     cat({HEADER_G1, start(0x21), {0x7F}, {US, 0x41, 0x41, 'A'}, start(0x22), {0x7F}}),
     {{1, 0x21}, {1, 0x22}},
     {{0, 0x22}}},
    // Decision: 94 glyphs a set, 0x21..0x7E; 0x7F is never downloaded.
    {"no_glyph_past_0x7e", cat({HEADER_G0, start(0x7E), {0x7F, 0x30, 0x7F, 0x30, 0x7F}}), {{0, 0x7E}}, {{0, 0x7F}, {0, 0x21}}},
    {"start_at_0x7f_loads_nothing", cat({HEADER_G1, start(0x7F), {0x7F, 0x30, 0x7F}}), {}, {{1, 0x7F}, {1, 0x21}}},
    // Decision: a start may give its code twice, as some pages do.
    {"start_with_code_twice", cat({HEADER_G0, {US, 0x23, 0x57, 0x57, 0x30, 0x7F, 0x30, 0x7F}}), {{0, 0x57}, {0, 0x58}}, {{0, 0x56}}},
    {"start_with_two_codes_dropped", cat({HEADER_G0, {US, 0x23, 0x57, 0x58, 0x30, 0x7F}}), {}, {{0, 0x57}, {0, 0x58}}},
    {"malformed_start_dropped", cat({HEADER_G0, {US, 0x23, 0x41, 0x31, 0x7F, 0x30}}), {}, {{0, 0x41}, {0, 0x42}}},
    {"space_cannot_be_downloaded", cat({HEADER_G0, {US, 0x23, 0x20, 0x30, 0x7F}}), {}, {{0, 0x21}}},
    // Any C0 code ends the download; the glyph in progress is stored.
    {"ff_ends_download", cat({HEADER_G0, start(0x61), {0x7F, FF, 0x7F, 0x30}}), {{0, 0x61}}, {{0, 0x62}}},
};

// A case prints as its name, so a failure names it (instead of the struct's bytes).
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << c.name; }

class GrammarTable : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(GrammarTable, Defines) {
    const GrammarCase& c = GetParam();
    const VtxDecoder d = decode(c.in);
    for (const auto& [set, code] : c.defined) EXPECT_TRUE(defined(d, set, code)) << "set " << set << " code " << int(code);
    for (const auto& [set, code] : c.not_defined)
        EXPECT_FALSE(defined(d, set, code)) << "set " << set << " code " << int(code);
}

INSTANTIATE_TEST_SUITE_P(Vtx, GrammarTable, ::testing::ValuesIn(kGrammar),
                         [](const ::testing::TestParamInfo<GrammarCase>& i) { return std::string(i.param.name); });

TEST(VtxDrcs, DownloadDrawsNothingAndUsActsAfterIt) {
    const VtxDecoder d = decode(cat({{'A'}, HEADER_G0, start(0x41), pack(ARROW), {US, 0x45, 0x46, 'B'}}));
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 1, 1)), "A");
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 1, 2)), " ") << "the download bytes are not text";
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 5, 6)), "B");
    EXPECT_EQ(d.screen.row, 5);
    EXPECT_EQ(d.screen.col, 7);
}

// Bytes past the 14th of a glyph are dropped; bytes 0x20..0x3F other than
// 0x30 inside a download are ignored.
TEST(VtxDrcs, ExtraDataBytesDroppedAndOtherBytesIgnored) {
    const VtxDecoder d = decode(cat({HEADER_G0, start(0x41), pack(ARROW), {0x7F, 0x7F, 0x30}, pack(CHECKER)}));
    EXPECT_EQ(glyph_of(d, 0, 0x41), ARROW);
    EXPECT_EQ(glyph_of(d, 0, 0x42), CHECKER);
    const VtxDecoder e = decode(cat({HEADER_G0, start(0x41), {0x7F, 0x20, 0x25, 0x3F, 0x31, 0x7F, 0x30, 0x60}}));
    EXPECT_EQ(glyph_of(e, 0, 0x41), (Rows{0xFF, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(glyph_of(e, 0, 0x42), (Rows{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Which cells are drawn from a downloaded set, and from which.
struct DesignationCase {
    const char* name;
    Bytes in;
    int row, col;
    bool drcs;
    uint8_t kind;
};

const DesignationCase kDesignations[] = {
    {"g0_designated", cat({USE_G0, {'A'}}), 1, 1, true, VTX_TEXT},
    {"g0_back_to_standard", cat({USE_G0, {'A'}, STD_G0, {'B'}}), 1, 2, false, VTX_TEXT},
    {"g1_designated", cat({USE_G1, {SO, 0x41}}), 1, 1, true, VTX_MOSAIC},
    {"g1_back_to_standard", cat({USE_G1, {SO, 0x41}, STD_G1, {0x42}}), 1, 2, false, VTX_MOSAIC},
    {"g1_designation_leaves_g0_alone", cat({USE_G1, {'A'}}), 1, 1, false, VTX_TEXT},
    {"g0_designation_leaves_g1_alone", cat({USE_G0, {SO, 0x41}}), 1, 1, false, VTX_MOSAIC},
    {"survives_so_si", cat({USE_G0, {SO, SI, 'A'}}), 1, 1, true, VTX_TEXT},
    {"survives_us", cat({USE_G0, {US, 0x43, 0x43, 'A'}}), 3, 3, true, VTX_TEXT},
    {"survives_rs", cat({USE_G1, {RS, SO, 0x41}}), 1, 1, true, VTX_MOSAIC},
    {"survives_ff", cat({USE_G0, {FF, 'A'}}), 1, 1, true, VTX_TEXT},
    {"rep_repeats_downloaded", cat({USE_G0, {'A', REP, 0x41}}), 1, 2, true, VTX_TEXT},
    // Decision: row 00 always shows the terminal's own sets.
    {"row00_stays_standard", cat({USE_G0, {US, 0x40, 0x41, 'A'}}), 0, 1, false, VTX_TEXT},
    {"row00_old_form_stays_standard", cat({USE_G0, {US, 0x30, 0x30, 'A', LF, 'B'}}), 1, 1, true, VTX_TEXT},
    {"space_stays_standard", cat({USE_G0, {'A', 0x20}}), 1, 2, false, VTX_TEXT},
    {"full_block_stays_standard", cat({USE_G0, {0x7F}}), 1, 1, false, VTX_TEXT},
    {"full_mosaic_stays_standard", cat({USE_G1, {SO, 0x7F}}), 1, 1, false, VTX_MOSAIC},
    {"space_still_delimits", cat({USE_G0, {ESC, 0x54, 0x20}}), 1, 1, false, VTX_DELIM},
    {"accents_stay_standard", cat({USE_G0, {0x19, 0x42, 'e'}}), 1, 1, false, VTX_TEXT},
    {"unknown_designation_dropped", cat({USE_G0, {ESC, 0x28, 0x20, 0x43, 'A'}}), 1, 1, true, VTX_TEXT},
    {"designation_abandoned_by_c0", cat({{ESC, 0x28, 0x20, CR, 'A'}}), 1, 1, false, VTX_TEXT},
};

// Every code 0x21..0x7E of both sets downloaded, the cursor back at (1,1).
Bytes all_glyphs() {
    Bytes out;
    for (const Bytes& header : {HEADER_G0, HEADER_G1}) {
        out = cat({out, header, start(0x21)});
        for (int code = 0x21; code <= 0x7E; ++code) out = cat({out, {0x7F, 0x30}});
    }
    return cat({out, {US, 0x41, 0x41}});
}

void PrintTo(const DesignationCase& c, std::ostream* os) { *os << c.name; }

class DesignationTable : public ::testing::TestWithParam<DesignationCase> {};

TEST_P(DesignationTable, Marks) {
    const DesignationCase& c = GetParam();
    const VtxDecoder d = decode(cat({all_glyphs(), c.in}));
    const VtxShown s = shown(d.screen, c.row, c.col);
    EXPECT_EQ(s.drcs, c.drcs);
    EXPECT_EQ(s.kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(Vtx, DesignationTable, ::testing::ValuesIn(kDesignations),
                         [](const ::testing::TestParamInfo<DesignationCase>& i) { return std::string(i.param.name); });

// A cell refers to its glyph: downloading the code again, even after the
// cell was drawn, changes what the cell shows.
TEST(VtxDrcs, CellsFollowLaterDownloads) {
    VtxDecoder d = decode(cat({USE_G0, {'A'}, STD_G0, {'A'}}));
    VtxShown s = shown(d.screen, 1, 1);
    // Decision: until the code is downloaded, no dots.
    EXPECT_TRUE(s.drcs);
    EXPECT_EQ(Rows{}, (Rows{s.glyph[0], s.glyph[1], s.glyph[2], s.glyph[3], s.glyph[4], s.glyph[5], s.glyph[6],
                             s.glyph[7], s.glyph[8], s.glyph[9]}));
    EXPECT_EQ(vtx_cell_utf8(s), " ");
    const Bytes first = cat({HEADER_G0, start('A'), pack(TOP_HALF), {US, 0x41, 0x43}});
    vtx_feed(d, first.data(), first.size());
    s = shown(d.screen, 1, 1);
    EXPECT_EQ(vtx_cell_utf8(s), "\U0001FB02") << "top band lit: sextant 1-2";
    const Bytes again = cat({HEADER_G0, start('A'), pack(CHECKER), {US, 0x41, 0x43}});
    vtx_feed(d, again.data(), again.size());
    s = shown(d.screen, 1, 1);
    EXPECT_EQ(0, std::memcmp(s.glyph, CHECKER.data(), CHECKER.size()));
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 1, 2)), "A") << "the standard A is untouched";
}

// Glyphs are kept by FF and RS; only power-on clears them.
TEST(VtxDrcs, ClearedAtPowerOnOnly) {
    VtxDecoder d = decode(cat({HEADER_G1, start(0x21), pack(ARROW), {FF, RS}}));
    EXPECT_EQ(glyph_of(d, 1, 0x21), ARROW);
    vtx_reset(d);
    EXPECT_FALSE(defined(d, 1, 0x21));
    const Bytes use = cat({all_glyphs(), USE_G0, {'A'}});
    vtx_feed(d, use.data(), use.size());
    EXPECT_TRUE(shown(d.screen, 1, 1).drcs);
    vtx_reset(d);
    const Bytes again = cat({all_glyphs(), {'A'}});
    vtx_feed(d, again.data(), again.size());
    EXPECT_FALSE(shown(d.screen, 1, 1).drcs) << "power-on ends the designation";
}

// Downloaded mosaics keep the mosaic rules: colours, background validation.
TEST(VtxDrcs, DownloadedMosaicsKeepMosaicColours) {
    const VtxDecoder d = decode(cat({all_glyphs(), USE_G1, {SO, ESC, 0x41, ESC, 0x54, 0x41, SI, 'x'}}));
    const VtxShown m = shown(d.screen, 1, 1);
    EXPECT_TRUE(m.drcs);
    EXPECT_EQ(m.kind, VTX_MOSAIC);
    EXPECT_EQ(m.fg, 1);
    EXPECT_EQ(m.bg, 4);
    EXPECT_EQ(shown(d.screen, 1, 2).bg, 4) << "the mosaic validated the background";
}

// The nearest sextant: a block is lit when more than half of its dots are.
TEST(VtxDrcs, NearestPattern) {
    struct Case {
        Rows rows;
        uint8_t pattern;
    };
    const Case cases[] = {
        {Rows{}, 0},
        {Rows{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 63},
        {TOP_HALF, 3},     // rows 0..4: the top band and half of the middle one
        {CHECKER, 0},      // exactly half of every block: not more than half
        {Rows{0xF0, 0xF0, 0xF0, 0, 0, 0, 0, 0x0F, 0x0F, 0x0F}, 1 | 32},
        {Rows{0, 0, 0, 0x0F, 0x0F, 0x0F, 0x00, 0, 0, 0}, 8},  // 12 of 16 dots
        {Rows{0, 0, 0, 0xF0, 0xF0, 0, 0, 0, 0, 0}, 0},        // 8 of 16: not more than half
        {Rows{0xE0, 0xE0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},        // 6 of 12
        {Rows{0xE0, 0xE0, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},     // 7 of 12
    };
    for (const Case& c : cases) EXPECT_EQ(vtx_nearest_pattern(c.rows.data()), c.pattern);
}

// Two screens compared: downloaded glyphs count by their dots, in the cells
// and in the sets.
struct CompareCase {
    const char* name;
    Bytes a, b;
    const char* difference;  // "" when the screens are the same; else its start
};

const CompareCase kCompare[] = {
    {"same_downloads_in_another_order",
     cat({HEADER_G0, start(0x41), pack(ARROW), start(0x42), pack(CHECKER), {US, 0x41, 0x41}, USE_G0, {'A', 'B'}}),
     cat({HEADER_G0, start(0x42), pack(CHECKER), start(0x41), pack(ARROW), {US, 0x41, 0x41}, USE_G0, {'A', 'B'}}),
     ""},
    {"drawn_glyph_dots_differ",
     cat({HEADER_G0, start(0x41), pack(ARROW), {US, 0x41, 0x41}, USE_G0, {'A'}}),
     cat({HEADER_G0, start(0x41), pack(CHECKER), {US, 0x41, 0x41}, USE_G0, {'A'}}),
     "row 1 col 1: code 41/41 kind 0/0 fg 7/7 bg 0/0 downloaded glyph"},
    {"downloaded_against_standard",
     cat({HEADER_G0, start(0x41), pack(ARROW), {US, 0x41, 0x41}, USE_G0, {'A'}}),
     cat({HEADER_G0, start(0x41), pack(ARROW), {US, 0x41, 0x41}, {'A'}}),
     "row 1 col 1: code 41/41 kind 0/0 fg 7/7 bg 0/0 downloaded glyph"},
    {"unused_glyph_differs", cat({HEADER_G1, start(0x5A), pack(ARROW)}), cat({HEADER_G1, start(0x5A), pack(TOP_HALF)}),
     "downloaded G'1 glyph 5A"},
    {"glyph_in_one_screen_only", cat({HEADER_G0, start(0x23), {0x30}, {US, 0x41, 0x41}}), Bytes{US, 0x41, 0x41},
     "downloaded G'0 glyph 23"},
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareTable : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTable, Difference) {
    const CompareCase& c = GetParam();
    const VtxDecoder a = decode(c.a), b = decode(c.b);
    char buf[128];
    EXPECT_STREQ(vtx_screen_difference(a.screen, b.screen, buf, sizeof buf), c.difference);
    EXPECT_EQ(vtx_same_screen(a.screen, b.screen), c.difference[0] == '\0');
}

INSTANTIATE_TEST_SUITE_P(Vtx, CompareTable, ::testing::ValuesIn(kCompare),
                         [](const ::testing::TestParamInfo<CompareCase>& i) { return std::string(i.param.name); });

// On a character terminal a downloaded glyph is the sextant nearest to its
// dots, in the cell's colours.
TEST(VtxDrcs, TerminalShowsNearestSextant) {
    const VtxDecoder d = decode(cat({HEADER_G1, start(0x21), pack(TOP_HALF), HEADER_G0, start(0x21), pack(ZIGZAG),
                                     {US, 0x41, 0x41}, USE_G0, USE_G1, {SO, ESC, 0x41, ESC, 0x54, 0x21, SI,
                                     ESC, 0x5D, ESC, 0x42, 0x21}}));
    std::vector<TermCell> grid(static_cast<size_t>(VTX_COLS) * VTX_ROWS);
    vtx_draw_term(d.screen, VtxTermOptions{}, grid.data(), VTX_COLS, VTX_ROWS, 0, 0);
    const TermCell& mosaic = grid[VTX_COLS + 0];
    EXPECT_EQ(mosaic.ch, U'\U0001FB02');  // top band: sextant 1-2
    EXPECT_EQ(mosaic.fg, 0xFF0000u);
    EXPECT_EQ(mosaic.bg, 0x0000FFu);
    // Top-left, middle-right and bottom-left blocks lit: sextant 1-4-5.
    const TermCell& text = grid[VTX_COLS + 1];
    EXPECT_EQ(text.ch, U'\U0001FB17');
    EXPECT_EQ(text.fg, 0x0000FFu) << "inverse: the zone's blue background";
    EXPECT_EQ(text.bg, 0x00FF00u);
}

// Random bytes around download sequences never leave the model inconsistent.
TEST(VtxDrcs, RandomDownloadsStayInBounds) {
    uint32_t seed = 777;
    VtxDecoder d;
    vtx_reset(d);
    const uint8_t alphabet[] = {US, 0x23, 0x20, 0x42, 0x43, 0x49, 0x30, 0x7F, 0x40, 0x55, ESC, 0x28, 0x29, 0x63, 'A', SO, SI, LF, CR};
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245u + 12345u;
        vtx_feed(d, alphabet[(seed >> 16) % sizeof alphabet]);
        ASSERT_GE(d.screen.row, 0);
        ASSERT_LT(d.screen.row, VTX_ROWS);
        ASSERT_GE(d.screen.col, 1);
        ASSERT_LE(d.screen.col, VTX_COLS);
    }
    // Only codes 0x21..0x7F of text and mosaics are drawn from a downloaded set.
    VtxShown row[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(d.screen, r, row);
        for (const VtxShown& c : row)
            if (c.drcs) {
                EXPECT_NE(c.kind, VTX_DELIM);
                EXPECT_GE(c.code, 0x21);
            }
    }
}

}  // namespace
