/*
 * Keeps the document's text in one fixed array; access by line number goes through line_slot,
 * whose null result becomes a blank read or a dropped write, while the whole-document loops index
 * the array directly within fixed bounds.
 */
#include "editor/line_store.h"

#include <cstring>

// Starts as zero bytes, not spaces, so last_text_line would give 999 until the slots are blanked
// or filled.
LineStore g_lines{};

unsigned char* line_slot(int n) { return slot_in_store(n) ? g_lines.slot[n] : nullptr; }

void copy_slot(int from, int to) {
    unsigned char* src = line_slot(from);
    unsigned char* dst = line_slot(to);
    if (src == nullptr || dst == nullptr || src == dst) return;
    std::memmove(dst, src, LINE_WIDTH);
}

void blank_slot(int n) {
    if (unsigned char* s = line_slot(n)) std::memset(s, ' ', LINE_WIDTH);
}

void blank_document() {
    for (int n = 1; n < MAX_LINES; ++n) std::memset(g_lines.slot[n], ' ', LINE_WIDTH);
}

unsigned char line_char(int n, int pos) {
    const unsigned char* s = line_slot(n);
    if (s == nullptr || pos < 0 || pos >= LINE_WIDTH) return ' ';
    return s[pos];
}

namespace {
// Positions 0..24 of a slot all spaces; compared whole, since the status
// row asks for the last line of text before every frame.
bool text_blank(const unsigned char* s) {
    // Every space is spelled out because entries missing after a larger LINE_TEXT would be zero,
    // and no blank line would match.
    static const unsigned char kSpaces[LINE_TEXT] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    return std::memcmp(s, kSpaces, LINE_TEXT) == 0;
}
}  // namespace

bool line_blank(int n) {
    const unsigned char* s = line_slot(n);
    return s == nullptr || text_blank(s);
}

int last_text_line() {
    for (int n = LAST_SLOT; n >= 1; --n)
        if (!text_blank(g_lines.slot[n])) return n;
    return 0;
}
