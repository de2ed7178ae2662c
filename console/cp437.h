#pragma once
// The PC character set (code page 437) and Unicode.
#include <cstdint>

// The glyph the PC shows for byte `b`: 0x00 is a blank, 0x01-0x1F and 0x7F are
// the PC's symbol glyphs (smileys, arrows, the house), not control characters.
char32_t cp437_to_unicode(uint8_t b);

// The byte for a character typed at the keyboard, or -1 when the PC cannot
// type it. Printable ASCII maps to itself and 0x80-0xFF come from the table.
// The symbol glyphs of 0x01-0x1F and 0x7F are refused: as key bytes they are
// control keys (U+266A would be Enter, U+25D8 Backspace), so a pasted symbol
// must not run a command.
int unicode_to_cp437(char32_t c);

// The glyphs of a text listing of source records (`vtxsrc list` and
// `vtxsrc records`): one character for each of the 256 bytes, so that every
// record reads back byte for byte. They are the PC's glyphs, except for 0x00,
// which the PC shows as a blank and a listing as U+2400 (the NUL symbol);
// bytes 0x01-0x1F and 0x7F are their PC symbols, not control characters.
char32_t cp437_listing_glyph(uint8_t b);
// The byte whose listing glyph is `c`, or -1 for a character that is none.
int cp437_listing_byte(char32_t c);

#include <string>
#include <string_view>

// A UTF-8 text as PC bytes, for the editor's own messages: each character
// through unicode_to_cp437; one the PC lacks (or a malformed byte) becomes '?'.
std::string cp437_from_utf8(std::string_view utf8);
// PC bytes as UTF-8, through cp437_to_unicode (0x00 as a space).
std::string cp437_to_utf8(std::string_view pc);
