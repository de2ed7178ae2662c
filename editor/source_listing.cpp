/*
 * Converts between page records, fixed at `LINE_TEXT` bytes of code page 437, and a UTF-8 listing
 * with one line a record. Writing drops trailing spaces and reading pads them back, so full
 * records survive the round trip if the two glyph tables agree. Reading is strict: the first line
 * that does not fit stops it with a line number and a reason.
 */
#include "editor/source_listing.h"

#include <cstdint>
#include <cstdio>

#include "console/cp437.h"
#include "console/utf8.h"
#include "editor/line_store.h"

namespace {
std::string describe(char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    std::string out = hex;
    // Control characters are given by number alone, as printing them could upset the message;
    // U+20AC is followed by its glyph in quotes.
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
        out += " '";
        utf8_append(out, c);
        out += "'";
    }
    return out;
}
}  // namespace

std::string records_to_listing(const unsigned char* data, size_t size) {
    std::string out;
    for (size_t start = 0; start < size; start += LINE_TEXT) {
        // A last record cut short is still listed: 60 bytes give lines of 25, 25 and 10 before
        // trimming.
        size_t end = start + LINE_TEXT < size ? start + LINE_TEXT : size;
        while (end > start && data[end - 1] == ' ') --end;
        for (size_t i = start; i < end; ++i) utf8_append(out, cp437_listing_glyph(data[i]));
        out.push_back('\n');
    }
    return out;
}

// `records` is replaced only on success, and `error` is set only on failure. Empty text gives no
// records, and a final newline adds no blank one.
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
        // The view stops at the line's end but starts at the text's beginning, so `i` indexes both
        // and a character cut off by the line's end cannot take bytes from the next line.
        // `utf8_decode` advances `i`.
        const std::string_view line_text(text.data(), end);
        for (size_t i = pos; i < end;) {
            const long c = utf8_decode(line_text, i);
            if (c < 0) {
                error = {line, "malformed UTF-8"};
                return false;
            }
            const int b = cp437_listing_byte(static_cast<char32_t>(c));
            if (b < 0) {
                error = {line, describe(static_cast<char32_t>(c)) + " is not a code page 437 glyph"};
                return false;
            }
            // Tested before storing, so 25 characters pass and the 26th fails. For a line of 30,
            // `total` starts at 26 and the loop adds the other 4.
            if (count == LINE_TEXT) {
                // Count the whole line for the message.
                int total = count + 1;
                while (i < end) {
                    if (utf8_decode(line_text, i) < 0) break;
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
