/*
 * Converts between code page 437 bytes and Unicode through two tables, one for 0x00-0x1F and one
 * for 0x80-0xFF, with ASCII passing straight through. Going to a byte is a linear search of the
 * same tables, so a changed entry changes both directions. The two UTF-8 functions only pack and
 * unpack sequences and leave each character to the keyboard or screen mapping. The listing pair
 * differs from that mapping so that it can be reversed for every byte.
 */
#include "console/cp437.h"

namespace {
// Bytes 0x00-0x1F: the PC's glyphs for the control range.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Bytes 0x80-0xFF, generated once with `iconv -f IBM437 -t UTF-32BE`;
// tests/cp437_test.cpp checks it against glibc's converter.
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
}  // namespace

char32_t cp437_to_unicode(uint8_t b) {
    if (b < 0x20) return kLow[b];
    // 0x7F lies between the two tables, so its glyph is given here.
    if (b == 0x7F) return 0x2302;
    if (b >= 0x80) return kHigh[b - 0x80];
    return b;
}

int unicode_to_cp437(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    // The index found gives the byte: U+00E9 is entry 2, hence 0x82.
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

char32_t cp437_listing_glyph(uint8_t b) { return b == 0x00 ? char32_t{0x2400} : cp437_to_unicode(b); }

int cp437_listing_byte(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    if (c == 0x2400) return 0x00;
    if (c == 0x2302) return 0x7F;
    // Starts at 1 because entry 0 is the space, which already went back as 0x20; byte 0x00 is
    // reached through U+2400 alone.
    for (int i = 1; i < 32; ++i)
        if (kLow[i] == c) return i;
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

std::string cp437_from_utf8(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits give the sequence length; 0 marks a stray continuation byte or
        // an impossible lead.
        int len = b < 0x80 ? 1 : (b >> 5) == 0x06 ? 2 : (b >> 4) == 0x0E ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // Tested before the loop below, which would otherwise read past the end on a cut sequence.
        bool ok = len > 0 && i + static_cast<size_t>(len) <= utf8.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cb = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            ok = (cb & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 =
            // 0xE9.
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) {
            out.push_back('?');
            // Skips one byte, not the claimed length, so a valid character right after a broken
            // lead is still read; E2 82 at the end gives two '?'.
            ++i;
            continue;
        }
        const int pc = unicode_to_cp437(c);
        // Control characters end here too: a newline has no typed byte and becomes '?'.
        out.push_back(pc < 0 ? '?' : static_cast<char>(pc));
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string cp437_to_utf8(std::string_view pc) {
    std::string out;
    for (char ch : pc) {
        const char32_t c = cp437_to_unicode(static_cast<uint8_t>(ch));
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Three bytes are enough, as no table entry goes beyond U+FFFF.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
