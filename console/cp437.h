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
