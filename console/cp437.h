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

#include <string>
#include <string_view>

// A UTF-8 text as PC bytes, for the editor's own messages: each character
// through unicode_to_cp437; one the PC lacks (or a malformed byte) becomes '?'.
std::string cp437_from_utf8(std::string_view utf8);
// PC bytes as UTF-8, through cp437_to_unicode (0x00 as a space).
std::string cp437_to_utf8(std::string_view pc);
