// The import: code files into source lines. Small streams against the lines
// they must give, then the round trip over generated pages and the example
// pages: import, compile, decode both on the built-in terminal, same screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compiler/import.h"
#include "compiler/text_codes.h"
#include "console/headless_console.h"
#include "support/editor_fixture.h"
#include "support/page_pass.h"
#include "support/photo_fixture.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_photo.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string trimmed(const SourceLine& l) {
    std::string s(l.begin(), l.end());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::vector<std::string> trimmed(const std::vector<SourceLine>& lines) {
    std::vector<std::string> out;
    for (const SourceLine& l : lines) out.push_back(trimmed(l));
    return out;
}

Bytes compile_lines(const std::vector<SourceLine>& lines) { return compile_fresh_page(lines, "an imported line"); }

// Whether byte c may stand in an imported line: 7 bits, or a letter or symbol
// the text rule sends through SS2; a photo's byte in a raw text line, or in a
// text line that sends it as it is.
bool importable_byte(const SourceLine& line, unsigned char c) {
    if (c < 0x80 || line[0] == '\'') return true;
    uint8_t codes[3];
    return text_char_codes(c, codes) >= 2 || codes[0] == c;
}

VtxScreen decode(const Bytes& b) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, b.data(), b.size());
    return d.screen;
}

// The page's bytes as the terminal reads them: 7 bits, but all eight of a
// photo's, which a terminal that shows photos reads.
Bytes seven_bits(const Bytes& b) {
    Bytes out;
    for (uint8_t c : b) out.push_back(c & 0x7F);
    for (const VtxPhoto& p : vtx_find_photos(b.data(), b.size()))
        std::copy(b.begin() + p.begin, b.begin() + p.end, out.begin() + p.begin);
    return out;
}

// Imports `page` in `style`, compiles the lines and checks: no byte of 80..FF
// but SS2 letters and symbols and a photo's, the compiled codes are the
// page's on 7 bits (a photo's on eight),
// and the terminal shows the same screen for both.
void check_round_trip(const Bytes& page, ImportStyle style, const std::string& what) {
    const std::vector<SourceLine> lines = import_lines(page.data(), page.size(), style);
    for (size_t i = 0; i < lines.size(); ++i)
        for (unsigned char c : lines[i]) ASSERT_TRUE(importable_byte(lines[i], c)) << what << " line " << i + 1 << ": " << int(c);
    const Bytes back = compile_lines(lines);
    EXPECT_EQ(back, seven_bits(page)) << what << " style " << style;
    char diff[128];
    const VtxScreen shown = decode(page), again = decode(back);
    EXPECT_STREQ(vtx_screen_difference(shown, again, diff, sizeof diff), "") << what << " style " << style;
    // The same codes on 7 bits leave the whole model the same, roll mode and bells included.
    EXPECT_STREQ(vtx_model_difference(shown, again, diff, sizeof diff), "") << what << " style " << style;
}

class ImportTest : public EditorTest {};

// --- small streams ---------------------------------------------------------

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // trailing spaces cut
};

TEST_F(ImportTest, SmallStreamsGiveTheirReadableLines) {
    const std::string q = "\"";
    const std::vector<Case> cases = {
        {"nothing", "", {}},
        {"clear", "\x0C", {"EFFACE"}},
        {"CR LF is one keyword", "\x0D\x0A", {"CRLF"}},
        {"LF CR are two", "\x0A\x0D", {"BAS", "RETOUR"}},
        {"cursor codes", "\x11\x14\x0B\x09\x08\x1E\x18", {"CURSON", "CURSOFF", "HAUT", "DROITE", "GAUCHE", "HOME", "EFFLIGNE"}},
        {"ESC pairs", "\x1B\x41\x1B\x57\x1B\x4F\x1B\x5D\x1B\x5F", {"CR", "FL", "DOUBLET", "DINVER", "FMASQ"}},
        {"four-code keywords", "\x1B\x3A\x69\x43\x1B\x23\x20\x5F", {"DEBROLL", "MASQOFF"}},
        {"positioning", "\x1F\x45\x4A", {"POS 05 10"}},
        {"positioning off the grid", "\x1F\x7F\x40", {"POS 63 00"}},
        {"old-form positioning", "\x1F\x30\x35", {q + "\x1F" + "05" + q}},
        {"cut-off positioning", "\x1F\x45", {q + "\x1F" + "E" + q}},
        {"repeat", "A\x12\x4A", {q + "A" + q, "REP 10"}},
        {"repeat with a C0 count", "\x12\x0A", {q + "\x12" + q, "BAS"}},
        {"text", "Bonjour", {q + "Bonjour" + q}},
        {"trailing spaces kept", "ab  ", {q + "ab  " + q}},
        {"attribute then text", "\x1B\x41Menu", {"CR", q + "Menu" + q}},
        {"lone space", "\x1B\x54 ", {"FB", "VALIDE"}},
        {"lone line characters", "\x1F\x41\x41`\x1F\x42\x41}", {"POS 01 01", "HORM", "POS 02 01", "VERD"}},
        {"quote in text", "a\"b", {q + "a" + q, "#8        " + q, q + "b" + q}},
        {"mosaics", "\x0E\x1B\x54\x5F\x12\x4A\x21\x60\x0F", {"DGRAPH", "FB", "#784512", "REP 10", "#7", "#2", "FGRAPH"}},
        {"quote is a mosaic in the mosaic set", "\x0E\x22", {"DGRAPH", "#8"}},
        {"empty mosaic", "\x0E ", {"DGRAPH", "VALIDE"}},
        {"mosaics no # line sends", "\x0E\x40\x7F", {"DGRAPH", q + "\x40\x7F" + q}},
        {"PRO1 sequence", "\x1B\x39\x7B", {q + "\x1B" + "9{" + q}},
        {"NUL and BEL", std::string("\x00\x07", 2), {q + std::string("\x00\x07", 2) + q}},
        {"accents become letters", "Caf\x19\x42\x65 \x19\x41\x61 No\x19\x48\x65l", {q + "Caf\x82 \x85 No\x89l" + q}},
        {"G2 symbols become symbols", "\x19\x23\x19\x30\x19\x7B", {q + "\x9C\xF8\xE1" + q}},
        {"an accent over a capital stays codes", "\x19\x42\x45", {q + "\x19\x42\x45" + q}},
        {"an accent cut off stays codes", "\x19\x42", {q + "\x19\x42" + q}},
        {"an accent sent with 16 stays codes", "\x16\x42\x65", {q + "\x16\x42\x65" + q}},
        {"an accent in the mosaic set is a letter too", "\x0E\x19\x4B\x63", {"DGRAPH", q + "\x87" + q}},
        {"eighth bit dropped", "\xC1\x9B\x41", {q + "A" + q, "CR"}},
        {"the set follows US", "\x0E\x1F\x41\x41\x21", {"DGRAPH", "POS 01 01", q + "!" + q}},
        {"a painted row", "\x1F\x45\x4A\x1B\x51\x20\x12\x45", {"FIL 05 10 05 15 R"}},
        {"rows two apart are two FILs", "\x1F\x41\x41\x1B\x51\x20\x1F\x43\x41\x1B\x51\x20",
         {"FIL 01 01 01 01 R", "FIL 03 01 03 01 R"}},
        {"rows of other colours", "\x1F\x41\x41\x1B\x51\x20\x1F\x42\x41\x1B\x52\x20",
         {"FIL 01 01 01 01 R", "FIL 02 01 02 01 V"}},
        {"REP 0 stays a REP", "\x1F\x41\x41\x1B\x51\x20\x12\x40", {"FIL 01 01 01 01 R", "REP 00"}},
        {"a far column past 99 stays a REP", "\x1F\x41\x7F\x1B\x51\x20\x12\x7F", {"FIL 01 63 01 63 R", "REP 63"}},
        {"no colour is no FIL", "\x1F\x41\x41\x1B\x20", {"POS 01 01", q + "\x1B " + q}},
    };
    for (const Case& c : cases) {
        const Bytes b = bytes_of(c.bytes);
        EXPECT_EQ(trimmed(import_lines(b.data(), b.size(), IMPORT_READABLE)), c.lines) << c.name;
    }
}

// Pages written only in the forms the import writes come back line for line.
TEST_F(ImportTest, PagesInTheImportsOwnFormsComeBackAsWritten) {
    const std::vector<std::vector<std::string>> pages = {
        {"EFFACE", "CURSOFF", "FIL 01 01 04 40 B", "POS 03 09", "FB", "DOUBLET", "CJ", "\" LE PETIT ECRAN\"",
         "POS 07 03", "CL", "DSOULI", "\"Sommaire\"", "FSOULI", "\"Pages videotex en direct", "CRLF", "\"Caf\x82 \x85 No\x89l \x9C\""},
        {"FIL 16 39 10 22 C", "FIL 10 02 16 20 J", "FIL 05 07 05 07 N", "POS 20 05", "HORM", "REP 38", "VERG"},
        {"DGRAPH", "FV", "#784512", "REP 38", "#7", "#2", "VALIDE", "FGRAPH", "DEBROLL", "MASQOFF", "#8        \""},
    };
    for (const std::vector<std::string>& page : pages) {
        std::vector<SourceLine> lines;
        for (const std::string& text : page) {
            SourceLine l;
            l.fill(' ');
            std::copy(text.begin(), text.end(), l.begin());
            lines.push_back(l);
        }
        const Bytes code = compile_lines(lines);
        EXPECT_EQ(trimmed(import_lines(code.data(), code.size(), IMPORT_READABLE)), page) << page[0];
    }
}

TEST_F(ImportTest, TextLinesHoldTwentyFourCharactersAndCloseOnlyWhenShorter) {
    const std::string q = "\"";
    const std::string s24 = "abcdefghijklmnopqrstuvwx";
    const std::vector<Case> cases = {
        {"exactly 24", s24, {q + s24}},
        // The spaces are positions 22..24 of the record, sent since no quote closes it.
        {"24 ending in spaces", "abcdefghijklmnopqrstu   ", {q + "abcdefghijklmnopqrstu"}},
        {"25", s24 + "y", {q + s24, q + "y" + q}},
        {"a lone space after a full line stays text", s24 + " ", {q + s24, q + " " + q}},
    };
    for (const Case& c : cases) {
        const Bytes b = bytes_of(c.bytes);
        const std::vector<SourceLine> lines = import_lines(b.data(), b.size(), IMPORT_READABLE);
        EXPECT_EQ(trimmed(lines), c.lines) << c.name;
        EXPECT_EQ(compile_lines(lines), b) << c.name;
    }
}

TEST_F(ImportTest, PhotosComeBackByteForByte) {
    // One message: raw text lines carry every byte but the apostrophe, which
    // goes in a text line with the bytes after it that a text line sends as
    // they are; a byte that it would send through SS2 starts a raw line again.
    const std::string q = "\"", a = "'";
    const Bytes message = photo_message('S', {0x82, '\'', 'a', 0xE9, 0x85, '"'});
    EXPECT_EQ(trimmed(import_lines(message.data(), message.size(), IMPORT_READABLE)),
              (std::vector<std::string>{a + "\x1Bp#@\x7FGS\x82" + a, q + "'a\xE9" + q, a + "\x85\"" + a}));
    // Whole photos among codes, one cut short by the end of the page, come
    // back whole in every style; the codes around them on 7 bits.
    const Bytes photo = small_photo(), other = small_photo(5);
    const Bytes page = cat_bytes({{0x0C, 0x1B, 0x41}, bytes_of("Photo \xC1"), photo, {0x0E, 0x5F, 0x12, 0x45},
                                  other, bytes_of("\x19\x42\x65t\x19\x42\x65"), Bytes(photo.begin(), photo.end() - 30)});
    for (ImportStyle style : {IMPORT_READABLE, IMPORT_COMPACT, IMPORT_PACKED}) check_round_trip(page, style, "photos");
    const Bytes back = compile_lines(import_lines(page.data(), page.size(), IMPORT_READABLE));
    ASSERT_EQ(back.size(), page.size());
    EXPECT_TRUE(std::equal(photo.begin(), photo.end(), back.begin() + 10));
    EXPECT_NE(back[9], page[9]);  // the eighth bit outside the photos is left out
}

TEST_F(ImportTest, DenserStylesPackMosaicsThenEverything) {
    const std::string q = "\"";
    const std::string page = "\x0E\x21\x23\x24\x1F\x41\x41\x1B\x41Z\"\x12\x43";
    const Bytes b = bytes_of(page);
    EXPECT_EQ(trimmed(import_lines(b.data(), b.size(), IMPORT_COMPACT)),
              (std::vector<std::string>{"DGRAPH", q + "!#$" + q, "POS 01 01", "CR", q + "Z" + q, "#8        " + q,
                                        "REP 03"}));
    EXPECT_EQ(trimmed(import_lines(b.data(), b.size(), IMPORT_PACKED)),
              (std::vector<std::string>{q + "\x0E!#$\x1F" + "AA\x1B" + "AZ" + q, "#8", q + "\x12" + "C" + q}));
}

// --- choosing the style ------------------------------------------------------

TEST_F(ImportTest, TheMostReadableStyleThatFitsIsChosen) {
    struct StyleCase {
        const char* name;
        Bytes page;
        bool ok;
        ImportStyle style;
        int needed;
    };
    // 999 mosaics after SO need 1000 one-mosaic lines; packed into text
    // lines, 1 + ceil(999 / 24) = 43.
    Bytes mosaics(1000, 0x21);
    mosaics[0] = 0x0E;
    // 1000 codes with a keyword each; packed, ceil(1000 / 24) = 42 lines.
    const Bytes clears(1000, 0x0C);
    // 997 keywords and a mosaic: 998 lines, the most a loaded page compiles
    // whole; one keyword more takes the packed style.
    Bytes full(998, 0x0C);
    full.back() = 0x21;
    Bytes over(999, 0x0C);
    over.back() = 0x21;
    // Text only: 998 full text lines fit, one more code does not.
    const Bytes text_fits(998 * 24, 'A');
    const Bytes text_over(998 * 24 + 1, 'A');
    const std::vector<StyleCase> cases = {
        {"mosaics", mosaics, true, IMPORT_COMPACT, 43},
        {"keywords", clears, true, IMPORT_PACKED, 42},
        {"998 lines", full, true, IMPORT_READABLE, 998},
        {"999 lines", over, true, IMPORT_PACKED, 42},
        {"text that fits", text_fits, true, IMPORT_READABLE, 998},
        {"text one code over", text_over, false, IMPORT_PACKED, 999},
        // Counted to the end however long: ceil(100000 / 24) lines.
        {"a long page", Bytes(100000, 0x0C), false, IMPORT_PACKED, 4167},
    };
    for (const StyleCase& c : cases) {
        const ImportResult r = import_page(c.page.data(), c.page.size());
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.style, c.style) << c.name;
        EXPECT_EQ(r.needed, c.needed) << c.name;
        EXPECT_EQ(r.lines.size(), c.ok ? static_cast<size_t>(c.needed) : 0u) << c.name;
        if (c.ok) check_round_trip(c.page, r.style, c.name);
    }
}

// --- round trips ---------------------------------------------------------------

// A random page of the codes the terminal knows, with some of the faults real
// pages have: positionings off the grid or cut off, repeats with bad counts,
// sequences interrupted, bytes with the eighth bit set.
Bytes random_page(std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Bytes p;
    const int tokens = 1 + pick(300);
    static const uint8_t kC0[] = {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x11, 0x13,
                                  0x14, 0x16, 0x18, 0x19, 0x1A, 0x1D, 0x1E, 0x1B, 0x12, 0x1F, 0x7F};
    static const uint8_t kAccents[] = {0x41, 0x42, 0x43, 0x48, 0x4B};
    for (int t = 0; t < tokens; ++t) {
        switch (pick(13)) {
        case 0:
        case 1: {  // text, quotes and line characters included
            const int len = 1 + pick(30);
            for (int i = 0; i < len; ++i) p.push_back(static_cast<uint8_t>(0x20 + pick(0x5F)));
            break;
        }
        case 2: p.push_back(kC0[pick(sizeof kC0)]); break;
        case 3: p.insert(p.end(), {0x1B, static_cast<uint8_t>(0x40 + pick(0x20))}); break;
        case 4: p.insert(p.end(), {0x1F, static_cast<uint8_t>(0x40 + pick(26)), static_cast<uint8_t>(0x40 + pick(42))}); break;
        case 5: p.insert(p.end(), {0x1F, static_cast<uint8_t>(0x30 + pick(3)), static_cast<uint8_t>(0x30 + pick(10))}); break;
        case 6: p.insert(p.end(), {0x12, static_cast<uint8_t>(0x38 + pick(0x48))}); break;
        case 7: {  // mosaics
            p.push_back(0x0E);
            const int len = 1 + pick(20);
            for (int i = 0; i < len; ++i) p.push_back(static_cast<uint8_t>(0x20 + pick(0x60)));
            break;
        }
        case 8:  // accents over any letter, G2 symbols, and 16 in place of SS2
            if (pick(3) == 0) {
                static const uint8_t kSymbols[] = {0x23, 0x24, 0x30, 0x31, 0x38, 0x3C, 0x3D, 0x6A, 0x7B};
                p.insert(p.end(), {0x19, kSymbols[pick(sizeof kSymbols)]});
            } else {
                p.insert(p.end(), {static_cast<uint8_t>(pick(4) ? 0x19 : 0x16), kAccents[pick(5)],
                                   static_cast<uint8_t>((pick(4) ? 'a' : 'A') + pick(26))});
            }
            break;
        case 9: {  // PRO1/2/3, roll mode, whole-screen mask
            static const Bytes kSeqs[] = {{0x1B, 0x39, 0x70}, {0x1B, 0x3A, 0x69, 0x43}, {0x1B, 0x3A, 0x6A, 0x43},
                                          {0x1B, 0x3B, 0x60, 0x58, 0x52}, {0x1B, 0x23, 0x20, 0x5F},
                                          {0x1B, 0x23, 0x20, 0x58}};
            const Bytes& s = kSeqs[pick(6)];
            p.insert(p.end(), s.begin(), s.end());
            break;
        }
        case 10: p.push_back(static_cast<uint8_t>(0x80 + pick(0x80))); break;
        case 11: {  // painted rows, as FIL sends them, sometimes a row off
            const int rows = 1 + pick(5), step = pick(2) ? 1 : -1, col = 1 + pick(60);
            const uint8_t colour = static_cast<uint8_t>(0x50 + pick(8)), more = static_cast<uint8_t>(0x40 + pick(64));
            int row = 1 + pick(24);
            for (int r = 0; r < rows; ++r, row += step) {
                p.insert(p.end(), {0x1F, static_cast<uint8_t>(0x40 + row), static_cast<uint8_t>(0x40 + col + pick(8) / 7),
                                   0x1B, colour, 0x20});
                if (more != 0x40) p.insert(p.end(), {0x12, more});
            }
            break;
        }
        default: p.push_back(static_cast<uint8_t>(pick(256))); break;
        }
    }
    return p;
}

TEST_F(ImportTest, GeneratedPagesRoundTripInEveryStyle) {
    std::mt19937 rng(20261224);
    for (int n = 0; n < 300; ++n) {
        const Bytes page = random_page(rng);
        for (ImportStyle style : {IMPORT_READABLE, IMPORT_COMPACT, IMPORT_PACKED})
            check_round_trip(page, style, "page " + std::to_string(n));
        if (HasFailure()) return;
    }
}

// The code file of each example page (its lines compiled from the top, as F7
// writes image.cod) imports into lines that draw the same screen.
TEST_F(ImportTest, ExamplePagesRoundTrip) {
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VTXED_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".src") continue;
        ++pages;
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<SourceLine> lines(src.size() / LINE_TEXT);
        for (size_t i = 0; i < lines.size(); ++i)
            std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(i * LINE_TEXT), LINE_TEXT, lines[i].begin());
        const Bytes code = compile_lines(lines);
        ASSERT_FALSE(code.empty()) << name;
        const ImportResult r = import_page(code.data(), code.size());
        ASSERT_TRUE(r.ok) << name;
        EXPECT_EQ(r.style, IMPORT_READABLE) << name;
        check_round_trip(code, r.style, name);
    }
    EXPECT_GE(pages, 5);
}

}  // namespace
