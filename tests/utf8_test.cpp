// The one UTF-8 encoder and decoder: every length, the boundaries between
// lengths, and each kind of malformed input with where decoding resumes.
#include <gtest/gtest.h>

#include <string>

#include "console/utf8.h"

namespace {

// The values sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
// and 0x10000. U+00E9 shows the split: 0xC3 carries 3 and 0xA9 carries 0x29, and 3 * 64 + 0x29 =
// 0xE9.
TEST(Utf8, EncodesEveryLengthAndDecodesItBack) {
    struct Case {
        char32_t c;
        std::string bytes;
    };
    const Case cases[] = {
        {U'\0', std::string(1, '\0')},         {U'A', "A"},          {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},                    {U'é', "\xC3\xA9"},   {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},               {U'░', "\xE2\x96\x91"}, {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},         {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& k : cases) {
        std::string out;
        utf8_append(out, k.c);
        EXPECT_EQ(out, k.bytes) << static_cast<unsigned>(k.c);
        size_t i = 0;
        // The decoder moves i past the sequence it read, and its result is signed because -1
        // stands for failure.
        EXPECT_EQ(utf8_decode(out, i), static_cast<long>(k.c)) << static_cast<unsigned>(k.c);
        EXPECT_EQ(i, out.size());
    }
}

TEST(Utf8, MalformedSequencesFailAndResumeAtTheNextByte) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Some of these have well-formed bytes but a forbidden value: E0 80 AF would give 0x2F, which
    // fits in one byte, ED A0 80 gives U+D800, and F4 90 80 80 gives U+110000.
    const Case cases[] = {
        {"stray continuation byte", "\x80"},
        {"lead byte C0 (overlong by construction)", "\xC0\x80"},
        {"lead byte F5 (past U+10FFFF)", "\xF5\x80\x80\x80"},
        {"truncated two-byte form", "\xC3"},
        {"truncated four-byte form", "\xF0\x90\x80"},
        {"continuation replaced by ASCII", "\xC3" "A"},
        {"overlong three-byte form", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
    };
    for (const Case& k : cases) {
        size_t i = 0;
        EXPECT_EQ(utf8_decode(k.bytes, i), -1) << k.name;
        // The index moves by one byte however long the bad sequence is, so a caller's loop always
        // advances and skips no valid character.
        EXPECT_EQ(i, 1u) << k.name;
    }
    // Decoding goes on after a bad byte: "\xC3" then "A" gives -1 then 'A'.
    const std::string s = "\xC3" "A";
    size_t i = 0;
    EXPECT_EQ(utf8_decode(s, i), -1);
    EXPECT_EQ(utf8_decode(s, i), 'A');
    EXPECT_EQ(i, s.size());
}

}  // namespace
