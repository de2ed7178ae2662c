#include "editor/source_listing.h"

#include <cstdint>
#include <cstdio>

#include "console/cp437.h"
#include "editor/line_store.h"

namespace {
void append_utf8(std::string& out, char32_t c) {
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

// Decodes one UTF-8 character of s[i..end); advances i. -1 for a malformed
// sequence (overlong forms, surrogates and values past U+10FFFF included).
long decode_utf8(const std::string& s, size_t& i, size_t end) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int more = 0;
    char32_t c = 0;
    char32_t min = 0;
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
        if (i >= end) return -1;
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return -1;
        c = (c << 6) | (b & 0x3F);
        ++i;
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    return static_cast<long>(c);
}

std::string describe(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    std::string out = hex;
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
        out += " '";
        append_utf8(out, c);
        out += "'";
    }
    return out;
}
}  // namespace

std::string records_to_listing(const unsigned char* data, size_t size) {
    std::string out;
    for (size_t start = 0; start < size; start += LINE_TEXT) {
        size_t end = start + LINE_TEXT < size ? start + LINE_TEXT : size;
        while (end > start && data[end - 1] == ' ') --end;
        for (size_t i = start; i < end; ++i) append_utf8(out, cp437_listing_glyph(data[i]));
        out.push_back('\n');
    }
    return out;
}

bool listing_to_records(const std::string& text, int max_lines, std::vector<unsigned char>& records,
                        ListingError& error) {
    std::vector<unsigned char> out;
    int line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++line;
        size_t end = text.find('\n', pos);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        if (end > pos && text[end - 1] == '\r') --end;
        if (line > max_lines) {
            error = {line, "more than " + std::to_string(max_lines) + " lines"};
            return false;
        }
        unsigned char record[LINE_TEXT];
        int count = 0;
        for (size_t i = pos; i < end;) {
            const long c = decode_utf8(text, i, end);
            if (c < 0) {
                error = {line, "malformed UTF-8"};
                return false;
            }
            const int b = cp437_listing_byte(static_cast<char32_t>(c));
            if (b < 0) {
                error = {line, describe(static_cast<char32_t>(c)) + " is not a code page 437 glyph"};
                return false;
            }
            if (count == LINE_TEXT) {
                // Count the whole line for the message.
                int total = count + 1;
                while (i < end) {
                    if (decode_utf8(text, i, end) < 0) break;
                    ++total;
                }
                error = {line, std::to_string(total) + " characters, a record holds " + std::to_string(LINE_TEXT)};
                return false;
            }
            record[count++] = static_cast<unsigned char>(b);
        }
        for (int k = count; k < LINE_TEXT; ++k) record[k] = ' ';
        out.insert(out.end(), record, record + LINE_TEXT);
        pos = next;
    }
    records.swap(out);
    return true;
}
