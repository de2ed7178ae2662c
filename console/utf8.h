#pragma once
// UTF-8, the encoding of every text the programs read and write: one encoder
// and one strict decoder for the editor, the command-line tools and the
// screen generator.
#include <cstddef>
#include <string>
#include <string_view>

// Appends the UTF-8 form of `c`, a value up to U+10FFFF. Controls are encoded
// as they are: a caller that must not write them substitutes first.
void utf8_append(std::string& out, char32_t c);

// Decodes the character that starts at s[i] and moves i past it. Returns -1
// for a malformed sequence (a stray or missing continuation byte, a truncated
// end, an overlong form, a surrogate, a value past U+10FFFF); i then moves one
// byte, so a caller that goes on resynchronises at the next byte.
long utf8_decode(std::string_view s, size_t& i);
