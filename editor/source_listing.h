#pragma once
// Source records as plain text and back: one text line per 25-byte record,
// each byte written as the UTF-8 of its listing glyph (console/cp437.h), so a
// page can be read, diffed and grepped, and edited text turned back into
// records. Text, then records, gives back the same records byte for byte.
#include <cstddef>
#include <string>
#include <vector>

// One line per record, trailing spaces cut, each ended by '\n'. A last
// record shorter than 25 bytes (a file whose length is no multiple of 25) is
// listed as far as it goes.
std::string records_to_listing(const unsigned char* data, size_t size);

struct ListingError {
    int line;             // 1-based line of the text at fault (0: the text as a whole)
    std::string message;  // what is wrong, without the line number
};

// The records of `text`: one per line, each padded with spaces to 25 bytes.
// Lines end with '\n' (a '\r' before it is dropped, so CRLF text reads the
// same); a last line without one counts, an empty text has no records. A line
// of more than 25 characters, malformed UTF-8, a character that is no listing
// glyph, or more than `max_lines` lines: false, `error` set, `records` left as
// it was.
bool listing_to_records(const std::string& text, int max_lines, std::vector<unsigned char>& records,
                        ListingError& error);
