/*
 * Turns decoded videotex cells into Unicode characters, UTF-8 text and RGB colours. A cell goes
 * through vtx_cell_char, which picks a block sextant for mosaics and downloaded glyphs or looks
 * the code up in the G0, G2 or accent mappings. vtx_cell_utf8 encodes that result and adds a
 * combining mark where no single accented character was found. The tables are constant and no
 * state is kept between calls, so the functions can be called in any order.
 */
#include "videotex/vtx_chars.h"

#include <bit>

#include "console/term_cell.h"
#include "console/utf8.h"
#include "videotex/vtx_codes.h"

namespace {

// Accented letters with a precomposed Unicode form, by G2 accent code.
struct Accented {
    uint8_t accent;
    char base;
    char32_t cp;
};

// A pair that is not listed is no error: precomposed returns 0 for it, and vtx_cell_utf8 then
// writes the base letter followed by a combining mark.
constexpr Accented ACCENTED[] = {
    {G2_GRAVE, 'a', U'\u00E0'}, {G2_GRAVE, 'e', U'\u00E8'}, {G2_GRAVE, 'i', U'\u00EC'},
    {G2_GRAVE, 'o', U'\u00F2'}, {G2_GRAVE, 'u', U'\u00F9'}, {G2_GRAVE, 'A', U'\u00C0'},
    {G2_GRAVE, 'E', U'\u00C8'}, {G2_GRAVE, 'I', U'\u00CC'}, {G2_GRAVE, 'O', U'\u00D2'},
    {G2_GRAVE, 'U', U'\u00D9'},
    {G2_ACUTE, 'a', U'\u00E1'}, {G2_ACUTE, 'e', U'\u00E9'}, {G2_ACUTE, 'i', U'\u00ED'},
    {G2_ACUTE, 'o', U'\u00F3'}, {G2_ACUTE, 'u', U'\u00FA'}, {G2_ACUTE, 'y', U'\u00FD'},
    {G2_ACUTE, 'A', U'\u00C1'}, {G2_ACUTE, 'E', U'\u00C9'}, {G2_ACUTE, 'I', U'\u00CD'},
    {G2_ACUTE, 'O', U'\u00D3'}, {G2_ACUTE, 'U', U'\u00DA'}, {G2_ACUTE, 'Y', U'\u00DD'},
    {G2_CIRCUMFLEX, 'a', U'\u00E2'}, {G2_CIRCUMFLEX, 'e', U'\u00EA'}, {G2_CIRCUMFLEX, 'i', U'\u00EE'},
    {G2_CIRCUMFLEX, 'o', U'\u00F4'}, {G2_CIRCUMFLEX, 'u', U'\u00FB'}, {G2_CIRCUMFLEX, 'A', U'\u00C2'},
    {G2_CIRCUMFLEX, 'E', U'\u00CA'}, {G2_CIRCUMFLEX, 'I', U'\u00CE'}, {G2_CIRCUMFLEX, 'O', U'\u00D4'},
    {G2_CIRCUMFLEX, 'U', U'\u00DB'},
    {G2_DIAERESIS, 'a', U'\u00E4'}, {G2_DIAERESIS, 'e', U'\u00EB'}, {G2_DIAERESIS, 'i', U'\u00EF'},
    {G2_DIAERESIS, 'o', U'\u00F6'}, {G2_DIAERESIS, 'u', U'\u00FC'}, {G2_DIAERESIS, 'y', U'\u00FF'},
    {G2_DIAERESIS, 'A', U'\u00C4'}, {G2_DIAERESIS, 'E', U'\u00CB'}, {G2_DIAERESIS, 'I', U'\u00CF'},
    {G2_DIAERESIS, 'O', U'\u00D6'}, {G2_DIAERESIS, 'U', U'\u00DC'}, {G2_DIAERESIS, 'Y', U'\u0178'},
    {G2_CEDILLA, 'c', U'\u00E7'}, {G2_CEDILLA, 'C', U'\u00C7'},
};

// Linear search on both accent and base letter. Zero can mean "not found" because no entry maps to
// U+0000.
char32_t precomposed(uint8_t accent, uint8_t base) {
    for (const Accented& a : ACCENTED)
        if (a.accent == accent && static_cast<uint8_t>(a.base) == base) return a.cp;
    return 0;
}

// In Unicode the mark follows its base letter, so callers append it after the letter. Any code
// other than the four named ones gives the cedilla.
char32_t combining(uint8_t accent) {
    switch (accent) {
    case G2_GRAVE: return U'\u0300';
    case G2_ACUTE: return U'\u0301';
    case G2_CIRCUMFLEX: return U'\u0302';
    case G2_DIAERESIS: return U'\u0308';
    default: return U'\u0327';
    }
}

// The accent alone, on a space.
char32_t spacing_accent(uint8_t accent) {
    switch (accent) {
    case G2_GRAVE: return U'\u0060';
    case G2_ACUTE: return U'\u00B4';
    case G2_CIRCUMFLEX: return U'\u005E';
    case G2_DIAERESIS: return U'\u00A8';
    default: return U'\u00B8';
    }
}

char32_t g0_char(uint8_t code) {
    switch (code) {
    case 0x5E: return U'\u2191';  // up arrow
    case 0x60: return U'\u2500';  // bar through the middle
    case 0x7B: return U'\u258F';  // vertical bar at the left edge
    case 0x7C: return U'\u2502';  // vertical bar in the centre
    case 0x7D: return U'\u2595';  // vertical bar at the right edge
    case 0x7E: return U'\u2594';  // bar on the top scan line
    case 0x7F: return U'\u2588';  // full block
    // Other printable codes equal their ASCII values; control codes and everything from 0x80 up
    // become a space.
    default: return (code >= 0x20 && code < 0x7F) ? char32_t{code} : U' ';
    }
}

char32_t g2_char(uint8_t code) {
    switch (code) {
    case 0x23: return U'\u00A3';
    case 0x24: return U'$';
    case 0x26: return U'#';
    case 0x27: return U'\u00A7';
    case 0x2C: return U'\u2190';
    case 0x2D: return U'\u2191';
    case 0x2E: return U'\u2192';
    case 0x2F: return U'\u2193';
    case 0x30: return U'\u00B0';
    case 0x31: return U'\u00B1';
    case 0x38: return U'\u00F7';
    case 0x3C: return U'\u00BC';
    case 0x3D: return U'\u00BD';
    case 0x3E: return U'\u00BE';
    case 0x6A: return U'\u0152';
    case 0x7A: return U'\u0153';
    case 0x7B: return U'\u00DF';
    // vtx_g2_defined recognises undefined codes by this very character, so no defined code may be
    // mapped to '_'.
    default: return U'_';  // undefined G2 codes show the low bar
    }
}

}  // namespace

bool vtx_g2_defined(uint8_t code) { return g2_char(code) != U'_'; }

// Bits run left to right, then top to bottom, with bit 0 at the upper left. The Unicode sextants
// from U+1FB00 leave out the empty, left-half, right-half and full patterns, which have characters
// elsewhere. Each half pattern passed shifts the rest down by one: 1 gives U+1FB00, 22 gives
// U+1FB14, 43 gives U+1FB28 and 62 gives U+1FB3B.
char32_t vtx_sextant(uint8_t pattern) {
    const unsigned p = pattern & 0x3Fu;
    switch (p) {
    case 0: return U' ';
    case 21: return U'\u258C';
    case 42: return U'\u2590';
    case 63: return U'\u2588';
    default: return static_cast<char32_t>(0x1FB00u + p - 1u - (p > 21u ? 1u : 0u) - (p > 42u ? 1u : 0u));
    }
}

// Reduces a glyph of ten rows, eight pixels each, to 2x3 blocks using bands of 3, 4 and 3 rows.
// The high four bits of a row are its left half.
uint8_t vtx_nearest_pattern(const uint8_t rows[10]) {
    static constexpr int BAND_TOP[3] = {0, 3, 7};
    static constexpr int BAND_H[3] = {3, 4, 3};
    uint8_t pattern = 0;
    for (int band = 0; band < 3; ++band) {
        for (int side = 0; side < 2; ++side) {
            const unsigned mask = side == 0 ? 0xF0u : 0x0Fu;
            int lit = 0;
            for (int r = BAND_TOP[band]; r < BAND_TOP[band] + BAND_H[band]; ++r)
                lit += std::popcount(static_cast<unsigned>(rows[r] & mask));
            // A block is set only if more than half its pixels are lit: at least 7 of 12 in the
            // outer bands, 9 of 16 in the middle one. If rows 3 to 6 are all 0xF0, then 2 * 16 >
            // 16 and bit 2 is set, giving pattern 4.
            if (2 * lit > 4 * BAND_H[band]) pattern = static_cast<uint8_t>(pattern | (1 << (band * 2 + side)));
        }
    }
    return pattern;
}

char32_t vtx_cell_char(const VtxShown& cell) {
    // Tested before kind and accent, because a downloaded glyph replaces whatever the code would
    // otherwise show.
    if (cell.drcs) return vtx_sextant(vtx_nearest_pattern(cell.glyph));
    switch (cell.kind) {
    case VTX_DELIM: return U' ';
    case VTX_MOSAIC: return vtx_sextant(vtx_mosaic_pattern(cell.code));
    default: break;
    }
    // An accented cell takes its base letter from G0 whatever its set says, so this comes before
    // the choice of set.
    if (cell.accent != 0) {
        if (cell.code == 0x20) return spacing_accent(cell.accent);
        const char32_t cp = precomposed(cell.accent, cell.code);
        return cp != 0 ? cp : g0_char(cell.code);
    }
    return cell.set == VTX_G2 ? g2_char(cell.code) : g0_char(cell.code);
}

std::string vtx_cell_utf8(const VtxShown& cell) {
    std::string out;
    vtx_append_utf8(out, vtx_cell_char(cell));
    // A mark is added only when the character does not show the accent yet: a space has already
    // become the spacing accent, and a precomposed letter contains it. An acute on 'n' is not in
    // the table, so it becomes 'n' followed by U+0301.
    if (cell.kind == VTX_TEXT && cell.accent != 0 && cell.code != 0x20 && precomposed(cell.accent, cell.code) == 0)
        vtx_append_utf8(out, combining(cell.accent));
    return out;
}

uint32_t vtx_rgb(uint8_t colour, bool grey) {
    const unsigned c = colour & 7u;
    if (grey) {
        // Black 0%, blue 40%, red 50%, magenta 60%, green 70%, cyan 80%,
        // yellow 90%, white 100%.
        static constexpr unsigned PERCENT[8] = {0, 50, 70, 90, 40, 60, 80, 100};
        // PERCENT is indexed by colour code, not by brightness. Adding 50 rounds to the nearest
        // integer: red at 50% gives (12750 + 50) / 100 = 128, or 0x808080.
        const uint32_t v = (PERCENT[c] * 255u + 50u) / 100u;
        return (v << 16) | (v << 8) | v;
    }
    // Bit 0 is red, bit 1 green and bit 2 blue, so colour 3 is yellow, 0xFFFF00.
    return ((c & 1u) ? 0xFF0000u : 0u) | ((c & 2u) ? 0x00FF00u : 0u) | ((c & 4u) ? 0x0000FFu : 0u);
}

void vtx_append_utf8(std::string& out, char32_t cp) { append_utf8(out, cp); }

std::u32string vtx_decode_utf8(const std::string& text) {
    std::u32string out;
    // The loop has no step of its own and depends on utf8_decode to move i forward, for malformed
    // input as well.
    for (size_t i = 0; i < text.size();) {
        const long c = utf8_decode(text, i);
        if (c < 0) {
            out.push_back(U'\uFFFD');
        } else {
            const auto cp = static_cast<char32_t>(c);
            // Control characters, newline and tab among them, become '?' and are not dropped, so
            // each decoding step yields exactly one output character.
            out.push_back(cp < 0x20 || cp == 0x7F ? U'?' : cp);
        }
    }
    return out;
}
