/*
 * Holds the table that ties each fixed keyword to its codes, and the test of a line against one
 * word. The table's order carries meaning, since the rules split it by index at
 * KEYWORDS_BEFORE_PARAMS: a row added or moved across that point changes when its keyword is
 * tried. `count` says how many of the four codes are sent; the rest are zero filler.
 */
#include "compiler/keywords.h"

#include <cstring>

#include "videotex/vtx_codes.h"

// In rule order.
const Keyword KEYWORDS[KEYWORD_COUNT] = {
    {"HORM", {0x60}, 1},     {"HORH", {0x7E}, 1},     {"HORB", {0x5F}, 1},
    {"VERM", {0x7C}, 1},     {"VERG", {0x7B}, 1},     {"VERD", {0x7D}, 1},
    {"CURSON", {CON}, 1},    {"CURSOFF", {COFF}, 1},  {"HAUT", {VT}, 1},
    {"BAS", {LF}, 1},        {"DROITE", {HT}, 1},     {"GAUCHE", {BS}, 1},
    {"RETOUR", {CR}, 1},     {"HOME", {RS}, 1},       {"CRLF", {CR, LF}, 2},
    {"EFFACE", {FF}, 1},     {"EFFLIGNE", {CAN}, 1},  {"VALIDE", {SP}, 1},
    {"DEBROLL", {ESC, PRO2, ROLL_START, ROLL_MODE}, 4},
    {"FINROLL", {ESC, PRO2, ROLL_STOP, ROLL_MODE}, 4},
    {"CN", {ESC, FG_COLOUR + 0}, 2}, {"CR", {ESC, FG_COLOUR + 1}, 2}, {"CV", {ESC, FG_COLOUR + 2}, 2},
    {"CJ", {ESC, FG_COLOUR + 3}, 2}, {"CB", {ESC, FG_COLOUR + 4}, 2}, {"CM", {ESC, FG_COLOUR + 5}, 2},
    {"CC", {ESC, FG_COLOUR + 6}, 2}, {"CL", {ESC, FG_COLOUR + 7}, 2},
    {"FN", {ESC, BG_COLOUR + 0}, 2}, {"FR", {ESC, BG_COLOUR + 1}, 2}, {"FV", {ESC, BG_COLOUR + 2}, 2},
    {"FJ", {ESC, BG_COLOUR + 3}, 2}, {"FB", {ESC, BG_COLOUR + 4}, 2}, {"FM", {ESC, BG_COLOUR + 5}, 2},
    {"FC", {ESC, BG_COLOUR + 6}, 2}, {"FL", {ESC, BG_COLOUR + 7}, 2},
    {"SIMPLEG", {ESC, NORMAL_SIZE}, 2}, {"DOUBLEH", {ESC, DOUBLE_HEIGHT}, 2},
    {"DOUBLEL", {ESC, DOUBLE_WIDTH}, 2},  {"DOUBLET", {ESC, DOUBLE_SIZE}, 2},
    {"DCLIGN", {ESC, FLASH_ON}, 2},     {"FCLIGN", {ESC, FLASH_OFF}, 2},
    {"DSOULI", {ESC, LINING_ON}, 2},    {"FSOULI", {ESC, LINING_OFF}, 2},
    {"DINVER", {ESC, INVERSE_ON}, 2},   {"FINVER", {ESC, INVERSE_OFF}, 2},
    {"DMASQ", {ESC, CONCEAL_ON}, 2},    {"FMASQ", {ESC, CONCEAL_OFF}, 2},
    {"MASQON", {ESC, SCREEN_ATTR, SP, CONCEAL_ON}, 4},
    {"MASQOFF", {ESC, SCREEN_ATTR, SP, CONCEAL_OFF}, 4},
    {"DGRAPH", {SO}, 1},     {"FGRAPH", {SI}, 1},
};

bool matches_keyword(const unsigned char* work, const char* word) {
    const size_t n = std::strlen(word);
    // Comparing the padding too keeps words with a common start apart: CR against a CRLF line
    // fails at position 2, where a space is wanted and L stands. Positions from 10 on are not
    // read, which leaves them free for a comment.
    for (size_t i = 0; i < KEYWORD_FIELD; ++i) {
        const unsigned char want = i < n ? static_cast<unsigned char>(word[i]) : ' ';
        if (work[i] != want) return false;
    }
    return true;
}
