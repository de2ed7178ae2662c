#include <algorithm>
#include <cstring>

#include "compiler/compile_line.h"
#include "compiler/line_lookahead.h"
#include "compiler/rules.h"
#include "compiler/text_codes.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "output/output_channel.h"

// Parameterised rules: POS, REP, FIL, the repeat markers, mosaics and text.
// They match on the working copy and read their fields from the store line
// itself, through line_char, so no field read ever leaves the store.

RepeatState g_repeat{};

void reset_repeat_state() { g_repeat = RepeatState{}; }

namespace {
bool starts_with(const unsigned char* work, const char* pattern) {
    return std::memcmp(work, pattern, std::strlen(pattern)) == 0;
}

// Character at position p of the line being compiled.
int at(int p) { return line_char(g_edit.current_line, p); }

// The two-character field at p and p+1: 10 * code(p) + code(p+1) - 528 in
// 16-bit arithmetic. Two digits spell 00..99; nothing checks that they are
// digits, any other characters give what the arithmetic gives (-528..2277).
int16_t field(int p) { return static_cast<int16_t>(10 * at(p) + at(p + 1) - 528); }

// A coordinate or count as the terminal reads it: 0x40 + v, modulo 256.
int field_code(int v) { return (0x40 + v) & 0xFF; }

// Background colour code of a FIL colour letter, or -1 for any other character.
int fil_colour(int letter) {
    static constexpr char kLetters[] = "NRVJBMCL";
    for (int i = 0; i < 8; ++i)
        if (letter == kLetters[i]) return 0x50 + i;
    return -1;
}

// One row of a FIL: position at (row, col), a background-coloured space, then
// that space repeated `more` times when more is not 0.
void fil_row(int row, int col, int colour, int16_t more) {
    emit_code(0x1F);
    emit_code(field_code(row));
    emit_code(field_code(col));
    emit_code(0x1B);
    if (colour >= 0) emit_code(colour);
    emit_code(0x20);
    if (more != 0) {
        emit_code(0x12);
        emit_code(field_code(more));
    }
}

// One pass of a repeat: every line from loop_start_line up to (not including)
// loop_end_line, both read afresh at each step since a nested end marker may
// change them. compile_line gives current_line back at the line it compiled,
// so each pass moves forwards and ends.
void run_pass() {
    g_edit.current_line = g_repeat.loop_start_line;
    // A stopped send ends the pass: nothing more would go out.
    while (g_edit.current_line < g_repeat.loop_end_line && !send_stopped()) {
        compile_line();
        ++g_edit.current_line;
    }
}
}  // namespace

bool rule_pos(const unsigned char* work) {
    if (!starts_with(work, "POS ")) return false;
    emit_code(0x1F);
    emit_code(field_code(field(4)));
    emit_code(field_code(field(7)));  // position 6 is not read
    return true;
}

bool rule_rep(const unsigned char* work) {
    if (!starts_with(work, "REP ")) return false;
    emit_code(0x12);
    emit_code(field_code(field(4)));
    return true;
}

bool rule_fil(const unsigned char* work) {
    if (!starts_with(work, "FIL ")) return false;
    const int16_t r1 = field(4);
    const int16_t c1 = field(7);
    const int16_t r2 = field(10);
    const int16_t c2 = field(13);
    const int colour = fil_colour(at(16));
    // Each row starts at the smaller column and repeats the difference,
    // whichever corners are given, so a rectangle given by any two opposite
    // corners is painted whole; the rows run from r1 towards r2.
    const int16_t left = std::min(c1, c2);
    const auto width = static_cast<int16_t>(std::max(c1, c2) - left);
    if (r1 <= r2) {
        for (int r = r1; r <= r2; ++r) fil_row(r, left, colour, width);
    } else {
        for (int r = r1; r >= r2; --r) fil_row(r, left, colour, width);
    }
    return true;
}

bool rule_repeat_start(const unsigned char* work) {
    if (work[0] != '(') return false;
    if (LineLookahead* la = lookahead_in_progress()) {
        la->kind = LookaheadKind::repeat_start;
        return true;
    }
    g_repeat.loop_start_line = static_cast<int16_t>(g_edit.current_line + 1);
    g_repeat.pass_count = 0;
    return true;
}

bool rule_repeat_end(const unsigned char* work) {
    if (work[0] != ')') return false;
    if (LineLookahead* la = lookahead_in_progress()) {
        const int16_t count = field(1);
        la->kind = LookaheadKind::repeat_end;
        la->passes = count > 1 ? count : 1;
        return true;
    }
    // The only value kept per execution: the end marker's own line, which
    // current_line returns to whatever the passes did with the shared state.
    const int16_t own_line = g_edit.current_line;
    g_repeat.pass_count = field(1);
    g_repeat.loop_end_line = g_edit.current_line;
    // A count of 0, 1 or below still runs one pass; the count is at most 2277.
    g_repeat.pass_index = 1;
    while (g_repeat.pass_index < g_repeat.pass_count && !send_stopped()) {
        run_pass();
        ++g_repeat.pass_index;
    }
    run_pass();
    g_edit.current_line = own_line;
    return true;
}

bool rule_mosaic(const unsigned char* work) {
    if (work[0] != '#') return false;
    // The digits name the six blocks as they lie on a numeric keypad:
    // 7 8 top, 4 5 middle, 1 2 bottom. 0x7F is no mosaic code: the full
    // block is 0x5F.
    int value = 0;
    for (int p = 1; p <= 6; ++p) {
        switch (at(p)) {
            case '1': value |= 0x30; break;
            case '2': value |= 0x60; break;
            case '4': value |= 0x24; break;
            case '5': value |= 0x28; break;
            case '7': value |= 0x21; break;
            case '8': value |= 0x22; break;
            default: break;
        }
        if (value == 0x7F) value = 0x5F;
    }
    emit_code(value);
    return true;
}

bool rule_text(const unsigned char* work) {
    if (work[0] != '"') return false;
    // Up to the closing quote; without one, positions 1..24, trailing spaces
    // included. Accented letters and the G2 symbols go through SS2.
    for (int i = 1; i < LINE_TEXT; ++i) {
        const int c = at(i);
        if (c == '"') break;
        uint8_t codes[3];
        const int n = text_char_codes(static_cast<uint8_t>(c), codes);
        for (int k = 0; k < n; ++k) emit_code(codes[k]);
    }
    return true;
}
