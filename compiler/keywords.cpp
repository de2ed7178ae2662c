#include "compiler/keywords.h"

#include <cstring>

// In rule order. ESC is 0x1B.
const Keyword KEYWORDS[KEYWORD_COUNT] = {
    {"HORM", {0x60}, 1},     {"HORH", {0x7E}, 1},     {"HORB", {0x5F}, 1},
    {"VERM", {0x7C}, 1},     {"VERG", {0x7B}, 1},     {"VERD", {0x7D}, 1},
    {"CURSON", {0x11}, 1},   {"CURSOFF", {0x14}, 1},  {"HAUT", {0x0B}, 1},
    {"BAS", {0x0A}, 1},      {"DROITE", {0x09}, 1},   {"GAUCHE", {0x08}, 1},
    {"RETOUR", {0x0D}, 1},   {"HOME", {0x1E}, 1},     {"CRLF", {0x0D, 0x0A}, 2},
    {"EFFACE", {0x0C}, 1},   {"EFFLIGNE", {0x18}, 1}, {"VALIDE", {0x20}, 1},
    {"DEBROLL", {0x1B, 0x3A, 0x69, 0x43}, 4},
    {"FINROLL", {0x1B, 0x3A, 0x6A, 0x43}, 4},
    {"CN", {0x1B, 0x40}, 2}, {"CR", {0x1B, 0x41}, 2}, {"CV", {0x1B, 0x42}, 2},
    {"CJ", {0x1B, 0x43}, 2}, {"CB", {0x1B, 0x44}, 2}, {"CM", {0x1B, 0x45}, 2},
    {"CC", {0x1B, 0x46}, 2}, {"CL", {0x1B, 0x47}, 2},
    {"FN", {0x1B, 0x50}, 2}, {"FR", {0x1B, 0x51}, 2}, {"FV", {0x1B, 0x52}, 2},
    {"FJ", {0x1B, 0x53}, 2}, {"FB", {0x1B, 0x54}, 2}, {"FM", {0x1B, 0x55}, 2},
    {"FC", {0x1B, 0x56}, 2}, {"FL", {0x1B, 0x57}, 2},
    {"SIMPLEG", {0x1B, 0x4C}, 2}, {"DOUBLEH", {0x1B, 0x4D}, 2},
    {"DOUBLEL", {0x1B, 0x4E}, 2}, {"DOUBLET", {0x1B, 0x4F}, 2},
    {"DCLIGN", {0x1B, 0x48}, 2},  {"FCLIGN", {0x1B, 0x49}, 2},
    {"DSOULI", {0x1B, 0x5A}, 2},  {"FSOULI", {0x1B, 0x59}, 2},
    {"DINVER", {0x1B, 0x5D}, 2},  {"FINVER", {0x1B, 0x5C}, 2},
    {"DMASQ", {0x1B, 0x58}, 2},   {"FMASQ", {0x1B, 0x5F}, 2},
    {"MASQON", {0x1B, 0x23, 0x20, 0x58}, 4},
    {"MASQOFF", {0x1B, 0x23, 0x20, 0x5F}, 4},
    {"DGRAPH", {0x0E}, 1},   {"FGRAPH", {0x0F}, 1},
};

bool matches_keyword(const unsigned char* work, const char* word) {
    const size_t n = std::strlen(word);
    for (size_t i = 0; i < KEYWORD_FIELD; ++i) {
        const unsigned char want = i < n ? static_cast<unsigned char>(word[i]) : ' ';
        if (work[i] != want) return false;
    }
    return true;
}
