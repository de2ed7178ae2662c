#pragma once
// The 52 fixed keywords of the source language and the codes each sends.
#include <cstdint>

constexpr int KEYWORD_FIELD = 10;  // a keyword is matched as a 10-character field
constexpr int KEYWORD_COUNT = 52;
// Keywords 0..49 (HORM..MASQOFF) are tried before the parameterised rules,
// 50 and 51 (DGRAPH, FGRAPH) after them.
constexpr int KEYWORDS_BEFORE_PARAMS = 50;

struct Keyword {
    const char* word;
    uint8_t codes[4];
    uint8_t count;
};

extern const Keyword KEYWORDS[KEYWORD_COUNT];

// True when the 25-character working copy starts with `word` padded with
// spaces to 10 characters.
bool matches_keyword(const unsigned char* work, const char* word);
