/*
 * Converts between code points and UTF-8 bytes, where a lead byte carries the top bits and each
 * continuation byte six more. The decoder takes the length and the smallest legal value from the
 * lead byte, gathers the rest, then checks the range.
 */
#include "console/utf8.h"

void utf8_append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

long utf8_decode(std::string_view s, size_t& i) {
    const size_t start = i;
    // The caller must pass i < s.size(), as this read is unchecked.
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int more = 0;
    char32_t c = 0;
    char32_t min = 0;
    // 0xC0 and 0xC1 could only begin overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        more = 1, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        more = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    for (int k = 0; k < more; ++k) {
        // Past the end a 0 stands in and fails the continuation test below.
        const auto b = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
        if ((b & 0xC0) != 0x80) {
            i = start + 1;
            return -1;
        }
        c = (c << 6) | (b & 0x3F);
        ++i;
    }
    // E0 80 AF yields 0x2F, below min 0x800, so it is refused here.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        i = start + 1;
        return -1;
    }
    return static_cast<long>(c);
}
