#include "compiler/text_codes.h"

namespace {
constexpr TextCharCodes accent(uint8_t pc, uint8_t g2, char base) {
    return {pc, 3, {SS2, g2, static_cast<uint8_t>(base)}};
}
constexpr TextCharCodes symbol(uint8_t pc, uint8_t g2) { return {pc, 2, {SS2, g2, 0}}; }
constexpr TextCharCodes plain(uint8_t pc, char capital) { return {pc, 1, {static_cast<uint8_t>(capital), 0, 0}}; }
}  // namespace

// ì (0x8D) and ò (0x95) take the grave accent like à è ù: the terminal puts
// any of its accents over any base letter. å (ring) and ñ (tilde) have no
// accent on the terminal and are left as the other bytes are.
const TextCharCodes TEXT_CHAR_TABLE[] = {
    plain(0x80, 'C'),                 // Ç
    accent(0x81, G2_DIAERESIS, 'u'),  // ü
    accent(0x82, G2_ACUTE, 'e'),      // é
    accent(0x83, G2_CIRCUMFLEX, 'a'), // â
    accent(0x84, G2_DIAERESIS, 'a'),  // ä
    accent(0x85, G2_GRAVE, 'a'),      // à
    accent(0x87, G2_CEDILLA, 'c'),    // ç
    accent(0x88, G2_CIRCUMFLEX, 'e'), // ê
    accent(0x89, G2_DIAERESIS, 'e'),  // ë
    accent(0x8A, G2_GRAVE, 'e'),      // è
    accent(0x8B, G2_DIAERESIS, 'i'),  // ï
    accent(0x8C, G2_CIRCUMFLEX, 'i'), // î
    accent(0x8D, G2_GRAVE, 'i'),      // ì
    plain(0x8E, 'A'),                 // Ä
    plain(0x8F, 'A'),                 // Å
    plain(0x90, 'E'),                 // É
    accent(0x93, G2_CIRCUMFLEX, 'o'), // ô
    accent(0x94, G2_DIAERESIS, 'o'),  // ö
    accent(0x95, G2_GRAVE, 'o'),      // ò
    accent(0x96, G2_CIRCUMFLEX, 'u'), // û
    accent(0x97, G2_GRAVE, 'u'),      // ù
    accent(0x98, G2_DIAERESIS, 'y'),  // ÿ
    plain(0x99, 'O'),                 // Ö
    plain(0x9A, 'U'),                 // Ü
    symbol(0x9C, 0x23),               // £
    accent(0xA0, G2_ACUTE, 'a'),      // á
    accent(0xA1, G2_ACUTE, 'i'),      // í
    accent(0xA2, G2_ACUTE, 'o'),      // ó
    accent(0xA3, G2_ACUTE, 'u'),      // ú
    plain(0xA5, 'N'),                 // Ñ
    symbol(0xAB, 0x3D),               // ½
    symbol(0xAC, 0x3C),               // ¼
    symbol(0xE1, 0x7B),               // ß
    symbol(0xF1, 0x31),               // ±
    symbol(0xF6, 0x38),               // ÷
    symbol(0xF8, 0x30),               // °
};
const size_t TEXT_CHAR_COUNT = sizeof TEXT_CHAR_TABLE / sizeof TEXT_CHAR_TABLE[0];

namespace {
// Byte -> table index + 1 (0: sent unchanged), built once from the table.
struct Index {
    uint8_t slot[256];
    Index() : slot{} {
        for (size_t i = 0; i < TEXT_CHAR_COUNT; ++i)
            slot[TEXT_CHAR_TABLE[i].pc] = static_cast<uint8_t>(i + 1);
    }
};
}  // namespace

int text_char_codes(uint8_t c, uint8_t out[3]) {
    static const Index index;
    const uint8_t k = index.slot[c];
    if (k == 0) {
        out[0] = c;
        return 1;
    }
    const TextCharCodes& e = TEXT_CHAR_TABLE[k - 1];
    for (int i = 0; i < e.count; ++i) out[i] = e.codes[i];
    return e.count;
}
