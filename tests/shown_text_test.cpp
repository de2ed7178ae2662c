// Control characters in quoted names are shown escaped; text stays.
#include "console/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownText, ControlCharactersEscapedTextKept) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"page.src", "page.src"},
        {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x98\x80"},  // UTF-8 stays
        {"a\\b", "a\\b"},                                    // backslashes too
        {"\x1b[2J", "\\e[2J"},                               // ESC
        {std::string("\x07\x00\x01\x1f\x7f", 5), "\\x07\\x00\\x01\\x1f\\x7f"},
        {"a\nb\tc\r", "a\\x0ab\\x09c\\x0d"},
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},                   // C1 CSI as UTF-8
        {"\xc2\xa0\xc2", "\xc2\xa0\xc2"},                    // no-break space; a lead at the end
        {"\x9b" "2J \xe9", "\\x9b2J \xe9"},                  // a lone C1 byte; a lone Latin-1 byte
        {"\xe2\x80\x9b", "\xe2\x80\x9b"},                    // 0x9B continuing a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(escape_controls(c.in), c.out);
        // Piece by piece, a byte at a time, as a stream receives it.
        ControlEscaper e;
        std::string out;
        for (const char ch : c.in) escape_bytes(e, &ch, 1, out);
        escape_end(e, out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(ShownText, StreamKeepsNewlines) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* to = open_memstream(&buf, &len);
    std::FILE* f = escaping_stream(to);
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "vtxsrc: cannot open %s: %s\n", "x\x1b" "y\xc2", "gone");
    std::fputs("\x9b\n", f);
    std::fclose(f);
    std::fclose(to);
    EXPECT_EQ(std::string(buf, len), "vtxsrc: cannot open x\\ey\xc2: gone\n\\x9b\n");
    std::free(buf);
}

}  // namespace
