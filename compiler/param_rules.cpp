#include <algorithm>
#include <cstring>

#include "compiler/param_tables.h"
#include "compiler/rules.h"
#include "compiler/text_codes.h"
#include "videotex/vtx_codes.h"

// Parameterised rules: POS, REP, FIL, the repeat markers, mosaics and text.
// They match on the line's 25 characters and read their fields from them by
// position (no field lies beyond position 24).

RepeatState g_repeat{};

void reset_repeat_state() { g_repeat = RepeatState{}; }

namespace {
bool starts_with(const unsigned char* work, const char* pattern) {
    return std::memcmp(work, pattern, std::strlen(pattern)) == 0;
}

bool stopped(const LineCompiler& lc) { return lc.sink.stopped != nullptr && lc.sink.stopped(lc.sink.ctx); }

// A coordinate or count as the terminal reads it: 0x40 + v, modulo 256.
int field_code(int v) { return (FIELD_BASE + v) & 0xFF; }

// One row of a FIL: position at (row, col), a background-coloured space, then
// that space repeated `more` times when more is not 0.
void fil_row(const RuleCall& rc, int row, int col, int colour, int16_t more) {
    emit_code(rc, US);
    emit_code(rc, field_code(row));
    emit_code(rc, field_code(col));
    emit_code(rc, ESC);
    if (colour >= 0) emit_code(rc, colour);
    emit_code(rc, SP);
    if (more != 0) {
        emit_code(rc, REP);
        emit_code(rc, field_code(more));
    }
}

// One pass of a repeat: every line of the document from loop_start_line up
// to (not including) loop_end_line, the end read afresh at each step since a
// nested end marker may change it. Each pass moves forwards and ends.
void run_pass(const LineCompiler& lc) {
    // A stopped send ends the pass: nothing more would go out.
    for (int n = lc.repeat->loop_start_line; n < lc.repeat->loop_end_line && !stopped(lc); ++n)
        compile_store_line(n, lc);
}
}  // namespace

bool rule_pos(const RuleCall& rc) {
    if (!starts_with(rc.line, "POS ")) return false;
    emit_code(rc, US);
    emit_code(rc, field_code(line_field(rc.line, 4)));
    emit_code(rc, field_code(line_field(rc.line, 7)));  // position 6 is not read
    return true;
}

bool rule_rep(const RuleCall& rc) {
    if (!starts_with(rc.line, "REP ")) return false;
    emit_code(rc, REP);
    emit_code(rc, field_code(line_field(rc.line, 4)));
    return true;
}

bool rule_fil(const RuleCall& rc) {
    if (!starts_with(rc.line, "FIL ")) return false;
    const int16_t r1 = line_field(rc.line, 4);
    const int16_t c1 = line_field(rc.line, 7);
    const int16_t r2 = line_field(rc.line, 10);
    const int16_t c2 = line_field(rc.line, 13);
    const int colour = fil_colour_code(rc.line[16]);
    // Each row starts at the smaller column and repeats the difference,
    // whichever corners are given, so a rectangle given by any two opposite
    // corners is painted whole; the rows run from r1 towards r2.
    const int16_t left = std::min(c1, c2);
    const auto width = static_cast<int16_t>(std::max(c1, c2) - left);
    if (r1 <= r2) {
        for (int r = r1; r <= r2; ++r) fil_row(rc, r, left, colour, width);
    } else {
        for (int r = r1; r >= r2; --r) fil_row(rc, r, left, colour, width);
    }
    return true;
}

bool rule_repeat_start(const RuleCall& rc) {
    if (rc.line[0] != '(') return false;
    RepeatState* const rs = rc.lc.repeat;
    if (rs == nullptr) return true;  // a dry run: recognised only
    rs->loop_start_line = static_cast<int16_t>(rc.line_number + 1);
    rs->pass_count = 0;
    return true;
}

bool rule_repeat_end(const RuleCall& rc) {
    if (rc.line[0] != ')') return false;
    RepeatState* const rs = rc.lc.repeat;
    if (rs == nullptr) return true;  // a dry run: recognised, nothing replayed
    // The end marker's own line is the only value kept per execution (it is
    // the call's line number); the passes share the rest with any end
    // marker they meet.
    rs->pass_count = line_field(rc.line, 1);
    rs->loop_end_line = static_cast<int16_t>(rc.line_number);
    // A count of 0, 1 or below still runs one pass; the count is at most 2277.
    rs->pass_index = 1;
    while (rs->pass_index < rs->pass_count && !stopped(rc.lc)) {
        run_pass(rc.lc);
        ++rs->pass_index;
    }
    run_pass(rc.lc);
    return true;
}

bool rule_mosaic(const RuleCall& rc) {
    if (rc.line[0] != '#') return false;
    // Each of positions 1..6 that holds a block's digit sets that block; any
    // other character changes nothing. 0x7F is no mosaic code: the full
    // block goes as 0x5F.
    int value = 0;
    for (int p = 1; p <= 6; ++p) {
        for (const MosaicBlock& block : MOSAIC_BLOCKS)
            if (rc.line[p] == block.digit) value |= MOSAIC_BASE | block.bit;
        if (value == MOSAIC_ALL) value = MOSAIC_FULL;
    }
    emit_code(rc, value);
    return true;
}

bool rule_text(const RuleCall& rc) {
    if (rc.line[0] != '"') return false;
    // Up to the closing quote; without one, positions 1..24, trailing spaces
    // included. Accented letters and the G2 symbols go through SS2.
    for (int i = 1; i < LINE_TEXT; ++i) {
        const int c = rc.line[i];
        if (c == '"') break;
        uint8_t codes[3];
        const int n = text_char_codes(static_cast<uint8_t>(c), codes);
        for (int k = 0; k < n; ++k) emit_code(rc, codes[k]);
    }
    return true;
}
