/*
 * Checks the code page 437 conversions against iconv, against chosen glyphs and against each
 * other. The display mapping gives 0x00 and 0x20 the same space, so it cannot be inverted for
 * every byte, and the reverse mapping for typed characters refuses some glyphs with -1. The
 * listing pair must be one to one over all 256 bytes. The tests share no state.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <set>

// The table against glibc's own converter, for every byte it maps.
TEST(Cp437, HighHalfMatchesIconv) {
    iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no IBM437 here";
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in[1] = {static_cast<char>(b)};
        unsigned char outbuf[4] = {};
        // iconv advances both pointers and lowers both counts as it converts, so they are set
        // afresh for each byte.
        char* ip = in;
        char* op = reinterpret_cast<char*>(outbuf);
        size_t il = 1, ol = 4;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << b;
        // Naming the byte order in UTF-32LE keeps iconv from writing a byte order mark, so the
        // four bytes are one character, low byte first: 0x82 gives E9 00 00 00, hence 0xE9.
        const char32_t want = outbuf[0] | (outbuf[1] << 8) | (outbuf[2] << 16) | (static_cast<char32_t>(outbuf[3]) << 24);
        EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(b)), want) << "byte " << b;
    }
    iconv_close(cd);
}

TEST(Cp437, ControlRangeShowsThePcGlyphs) {
    const struct {
        uint8_t b;
        char32_t u;
    } cases[] = {{0x00, U' '},   {0x01, 0x263A}, {0x02, 0x263B}, {0x07, 0x2022}, {0x0D, 0x266A},
                 {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x7F, 0x2302}, {0xB3, 0x2502}, {0xDA, 0x250C},
                 {0xFF, 0x00A0}, {'A', U'A'},    {0x20, U' '},   {0x7E, U'~'}};
    for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode(c.b), c.u) << int(c.b);
    // No byte shows as a control character.
    for (int b = 0; b < 256; ++b) {
        const char32_t u = cp437_to_unicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(u >= 0x20 && !(u >= 0x7F && u < 0xA0)) << b;
    }
}

TEST(Cp437, TypedCharactersRoundTrip) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        // 0x7F displays as 0x2302, which is refused as typed input.
        if (b == 0x7F) continue;
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
    }
    // Glyphs of the control range would type control keys: refused.
    for (int b = 0x01; b < 0x20; ++b) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), -1) << b;
    EXPECT_EQ(unicode_to_cp437(0x2302), -1);
    EXPECT_EQ(unicode_to_cp437(0x20AC), -1);  // euro sign
    EXPECT_EQ(unicode_to_cp437(0x0D), -1);
    EXPECT_EQ(unicode_to_cp437(0xE9), 0x82);
}

// The listing glyphs: one per byte, each read back to its byte, none a
// control character; the PC's glyphs except for 0x00.
TEST(Cp437, ListingGlyphsAreABijection) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t u = cp437_listing_glyph(static_cast<uint8_t>(b));
        EXPECT_TRUE(seen.insert(u).second) << "glyph of byte " << b << " used twice";
        EXPECT_EQ(cp437_listing_byte(u), b);
        EXPECT_TRUE(u >= 0x20 && !(u >= 0x7F && u < 0xA0)) << b;
        if (b != 0) {
            EXPECT_EQ(u, cp437_to_unicode(static_cast<uint8_t>(b))) << b;
        }
    }
    // 0x00 needs a glyph of its own: its display form, the space, already belongs to 0x20 and
    // would fail the uniqueness check.
    EXPECT_EQ(cp437_listing_glyph(0x00), char32_t{0x2400});
    for (char32_t u : {char32_t{0x0A}, char32_t{0x09}, char32_t{0x00}, char32_t{0x7F}, char32_t{0x20AC}})
        EXPECT_EQ(cp437_listing_byte(u), -1) << static_cast<uint32_t>(u);
}
