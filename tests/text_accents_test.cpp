// Accents and the G2 symbols in text lines: typed text, the PC bytes it puts
// on the line, the codes the line sends, and what the built-in terminal shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/text_codes.h"
#include "console/cp437.h"
#include "console/key_decoder.h"
#include "support/editor_fixture.h"
#include "videotex/vtx_chars.h"
#include "videotex/vtx_model.h"

namespace {
using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The PC key bytes the keyboard decoder makes of typed UTF-8.
std::string typed_to_pc(const std::string& utf8, int& beeps) {
    KeyDecoder d{};
    key_decoder_reset(d);
    KeyOutput out;
    for (char c : utf8) key_decoder_feed(d, static_cast<uint8_t>(c), out);
    key_decoder_timeout(d, out);
    beeps = out.beeps;
    return out.bytes;
}

// Row 1 of the built-in terminal after `codes`, as UTF-8, trailing spaces cut.
std::string terminal_row1(const Bytes& codes) {
    static VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, codes.data(), codes.size());
    VtxShown row[VTX_COLS];
    vtx_resolve_row(d.screen, 1, row);
    std::string out;
    for (const VtxShown& c : row) out += vtx_cell_utf8(c);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct AccentCase {
    const char* typed;  // UTF-8 at the keyboard, after the opening quote
    std::string line;   // code page 437 bytes in the line, after the quote
    Bytes codes;        // what the line sends
    const char* shown;  // row 1 of the terminal
};

const std::vector<AccentCase>& accent_cases() {
    static const std::vector<AccentCase> kCases = {
        {"Café à Noël", "Caf\x82 \x85 No\x89l",
         {'C', 'a', 'f', 0x19, 0x42, 'e', ' ', 0x19, 0x41, 'a', ' ', 'N', 'o', 0x19, 0x48, 'e', 'l'},
         "Café à Noël"},
        {"ça coûte 5£", "\x87" "a co\x96te 5\x9c",
         {0x19, 0x4B, 'c', 'a', ' ', 'c', 'o', 0x19, 0x43, 'u', 't', 'e', ' ', '5', 0x19, 0x23},
         "ça coûte 5£"},
        {"âäàéèêëïîì", "\x83\x84\x85\x82\x8A\x88\x89\x8B\x8C\x8D",
         {0x19, 0x43, 'a', 0x19, 0x48, 'a', 0x19, 0x41, 'a', 0x19, 0x42, 'e', 0x19, 0x41, 'e',
          0x19, 0x43, 'e', 0x19, 0x48, 'e', 0x19, 0x48, 'i', 0x19, 0x43, 'i', 0x19, 0x41, 'i'},
         "âäàéèêëïîì"},
        {"ôöòûùüÿáíóú", "\x93\x94\x95\x96\x97\x81\x98\xA0\xA1\xA2\xA3",
         {0x19, 0x43, 'o', 0x19, 0x48, 'o', 0x19, 0x41, 'o', 0x19, 0x43, 'u', 0x19, 0x41, 'u', 0x19, 0x48, 'u',
          0x19, 0x48, 'y', 0x19, 0x42, 'a', 0x19, 0x42, 'i', 0x19, 0x42, 'o', 0x19, 0x42, 'u'},
         "ôöòûùüÿáíóú"},
        {"½¼°±÷ß", "\xAB\xAC\xF8\xF1\xF6\xE1",
         {0x19, 0x3D, 0x19, 0x3C, 0x19, 0x30, 0x19, 0x31, 0x19, 0x38, 0x19, 0x7B}, "½¼°±÷ß"},
        // Capitals have no accented form on the terminal: the plain capital.
        {"ÉTÉ ÇA Ä Å Ö Ü Ñ", "\x90T\x90 \x80" "A \x8E \x8F \x99 \x9A \xA5", bytes_of("ETE CA A A O U N"),
         "ETE CA A A O U N"},
        // Printable ASCII goes as it is.
        {"Prix: 10 F (net)!", "Prix: 10 F (net)!", bytes_of("Prix: 10 F (net)!"), "Prix: 10 F (net)!"},
    };
    return kCases;
}

class TextAccentsTest : public EditorTest {};

TEST_F(TextAccentsTest, TypedTextReachesTheTerminal) {
    for (const AccentCase& c : accent_cases()) {
        SCOPED_TRACE(c.typed);
        reset_headless_editor();
        blank_document();
        int beeps = -1;
        const std::string pc = typed_to_pc(std::string("\"") + c.typed + "\"", beeps);
        EXPECT_EQ(beeps, 0);
        EXPECT_EQ(pc, "\"" + c.line + "\"");
        headless_push_keys(pc);
        headless_push_keys("\r");
        command_loop();
        // The line and the PC screen keep the PC bytes.
        EXPECT_EQ(line_text(1).substr(0, pc.size()), pc);
        EXPECT_EQ(screen_text(WINDOW_TOP, WINDOW_LEFT, static_cast<int>(pc.size())), pc);
        EXPECT_EQ(sent(), c.codes);
        // Every code counts: é costs three.
        EXPECT_EQ(g_output.byte_count, static_cast<int16_t>(c.codes.size()));
        EXPECT_EQ(terminal_row1(sent()), c.shown);
        EXPECT_EQ(headless_beeps(), 0);
    }
}

// Each translated small letter and symbol shows on the terminal as the PC
// shows its byte; each capital shows as its base letter; every other byte
// goes down the line unchanged.
TEST(TextCharTable, TerminalShowsWhatThePcShows) {
    bool translated[256] = {};
    for (size_t i = 0; i < TEXT_CHAR_COUNT; ++i) {
        const TextCharCodes& e = TEXT_CHAR_TABLE[i];
        SCOPED_TRACE(static_cast<int>(e.pc));
        EXPECT_FALSE(translated[e.pc]) << "byte listed twice";
        translated[e.pc] = true;
        EXPECT_GE(e.pc, 0x80);
        std::string glyph;  // what the PC screen shows for the byte
        vtx_append_utf8(glyph, cp437_to_unicode(e.pc));
        const Bytes codes(e.codes, e.codes + e.count);
        for (uint8_t b : codes) EXPECT_LT(b, 0x80) << "the line carries 7 bits";
        if (e.count == 1) {
            EXPECT_TRUE(e.codes[0] >= 'A' && e.codes[0] <= 'Z');
            EXPECT_EQ(terminal_row1(codes), std::string(1, static_cast<char>(e.codes[0])));
        } else {
            EXPECT_EQ(e.codes[0], SS2);
            EXPECT_EQ(terminal_row1(codes), glyph);
        }
    }
    for (int b = 0; b < 256; ++b) {
        uint8_t out[3] = {0xAA, 0xAA, 0xAA};
        const int n = text_char_codes(static_cast<uint8_t>(b), out);
        if (translated[b]) continue;
        EXPECT_EQ(n, 1) << b;
        EXPECT_EQ(out[0], b) << b;
    }
    // Every listed character is in the table.
    const char* listed = "àáâäéèêëíîïóôöúùûüÿç£°±÷¼½ßÉÇÄ";
    for (char32_t u : vtx_decode_utf8(listed)) {
        const int b = unicode_to_cp437(u);
        ASSERT_GE(b, 0) << static_cast<uint32_t>(u);
        EXPECT_TRUE(translated[b]) << static_cast<uint32_t>(u);
    }
}

// A capital and its small letter name the same base letter.
TEST(TextCharTable, CapitalsMatchTheirSmallLetters) {
    const struct {
        const char* capital;
        const char* small;
    } pairs[] = {{"É", "é"}, {"Ç", "ç"}, {"Ä", "ä"}, {"Ö", "ö"}, {"Ü", "ü"}};
    for (const auto& p : pairs) {
        uint8_t cap[3], sml[3];
        ASSERT_EQ(text_char_codes(static_cast<uint8_t>(unicode_to_cp437(vtx_decode_utf8(p.capital)[0])), cap), 1);
        ASSERT_EQ(text_char_codes(static_cast<uint8_t>(unicode_to_cp437(vtx_decode_utf8(p.small)[0])), sml), 3);
        EXPECT_EQ(cap[0], sml[2] - ('a' - 'A')) << p.capital;
    }
}
}  // namespace
