#pragma once
// What each character of a text line sends down the line.
//
// The line holds the PC's code page 437 bytes; the terminal reads 7 bits and
// writes its accents and a few symbols from its G2 set, reached with SS2
// (0x19). The translation happens when the line is compiled: the line, the
// screen and the source file keep the PC byte.
//
// - A small letter with an accent the terminal has (grave, acute, circumflex
//   or diaeresis on a e i o u, diaeresis on y, cedilla on c) goes as SS2, the
//   accent code, the base letter: é is 19 42 65.
// - £ ° ± ÷ ¼ ½ ß go as SS2 and their G2 code: £ is 19 23.
// - A capital with an accent (É Ç Ä Ö Ü Å Ñ) has no accented form on the
//   terminal and goes as the plain capital.
// - Every other byte, 0x20..0x7E and the rest alike, goes unchanged.
#include <cstddef>
#include <cstdint>

#include "videotex/vtx_codes.h"  // SS2 and the G2 accents

// One code page 437 byte that a text line does not send as it is.
struct TextCharCodes {
    uint8_t pc;        // the byte on the line
    uint8_t count;     // 1..3 codes
    uint8_t codes[3];  // what goes down the line
};

// Every byte that the text rule translates, in byte order. Several bytes may
// send the same codes (É and E both send E); the entries of count 2 and 3 are
// each the only byte sending their codes.
extern const TextCharCodes TEXT_CHAR_TABLE[];
extern const size_t TEXT_CHAR_COUNT;

// The codes a text line sends for the byte `c`: its table entry, or the byte
// itself. Fills `out` (room for 3) and returns the count.
int text_char_codes(uint8_t c, uint8_t out[3]);
