#include <algorithm>
#include <cstring>

#include "compiler/field_checks.h"
#include "compiler/param_tables.h"
#include "compiler/repeat_markers.h"
#include "compiler/rules.h"
#include "compiler/text_codes.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_model.h"

// Parameterised rules: POS, REP, FIL, the repeat markers, mosaics and text.
// They match on the line's 25 characters and read their fields from them by
// position (no field lies beyond position 24). Beside each rule, its check:
// the same fields, at the same positions, against what the terminal can mean.

RepeatState g_repeat{};

void reset_repeat_state() { g_repeat = RepeatState{}; }

namespace {
bool starts_with(const unsigned char* work, const char* pattern) {
    return std::memcmp(work, pattern, std::strlen(pattern)) == 0;
}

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

// The replay of a repeat's passes: each line compiled from the document, a
// stopped send ending the repeat (nothing more would go out).
struct Replay {
    const LineCompiler& lc;
    int end_line;
    bool stopped() const { return lc.sink.stopped != nullptr && lc.sink.stopped(lc.sink.ctx); }
    void line(int n) const { compile_store_line(n, lc); }
    static bool whole_pass(int, int) { return false; }
    bool rest(int passes) const { return lc.sink.passes_alike != nullptr && lc.sink.passes_alike(lc.sink.ctx, end_line, passes); }
};
}  // namespace

bool rule_pos(const RuleCall& rc) {
    if (!starts_with(rc.line, "POS ")) return false;
    emit_code(rc, US);
    emit_code(rc, field_code(line_field(rc.line, POS_ROW_AT)));
    emit_code(rc, field_code(line_field(rc.line, POS_COL_AT)));  // position 6 is not read
    return true;
}

// Rows 00-24, columns 01-40; row 00, the status row, has 40 columns too.
LineCheck check_pos(const unsigned char* line) {
    LineCheck out = LINE_OK;
    if (field_fault(line, {POS_ROW_AT}, {}, out)) return out;
    if (line[POS_GAP_AT] != ' ') return LineCheck{LineWarning::space_expected, POS_GAP_AT, 0, line[POS_GAP_AT]};
    if (field_fault(line, {POS_COL_AT}, {POS_COL_AT + 2}, out)) return out;
    const int row = digits_value(line, POS_ROW_AT), col = digits_value(line, POS_COL_AT);
    if (row > VTX_LAST_ROW) return LineCheck{LineWarning::row_off_screen, POS_ROW_AT, row, 0};
    if (!column_on_screen(col)) return LineCheck{LineWarning::column_off_screen, POS_COL_AT, col, 0};
    return LINE_OK;
}

bool rule_rep(const RuleCall& rc) {
    if (!starts_with(rc.line, "REP ")) return false;
    emit_code(rc, REP);
    emit_code(rc, field_code(line_field(rc.line, REP_COUNT_AT)));
    return true;
}

// A count of 01-63: the count byte 0x40 + n must stay below 0x80.
LineCheck check_rep(const unsigned char* line) {
    LineCheck out = LINE_OK;
    if (field_fault(line, {REP_COUNT_AT}, {REP_COUNT_AT + 2}, out)) return out;
    const int count = digits_value(line, REP_COUNT_AT);
    if (count < 1 || count > REP_MAX) return LineCheck{LineWarning::count_off_range, REP_COUNT_AT, count, 0};
    return LINE_OK;
}

bool rule_fil(const RuleCall& rc) {
    if (!starts_with(rc.line, "FIL ")) return false;
    const int16_t r1 = line_field(rc.line, FIL_ROW1_AT);
    const int16_t c1 = line_field(rc.line, FIL_COL1_AT);
    const int16_t r2 = line_field(rc.line, FIL_ROW2_AT);
    const int16_t c2 = line_field(rc.line, FIL_COL2_AT);
    const int colour = fil_colour_code(rc.line[FIL_COLOUR_AT]);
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

// Rows 01-24 (the status row takes no fill), columns 01-40, one of the
// eight colour letters.
LineCheck check_fil(const unsigned char* line) {
    LineCheck out = LINE_OK;
    if (field_fault(line, {FIL_ROW1_AT, FIL_COL1_AT, FIL_ROW2_AT, FIL_COL2_AT},
                    {FIL_COL1_AT - 1, FIL_ROW2_AT - 1, FIL_COL2_AT - 1, FIL_COLOUR_AT - 1}, out))
        return out;
    for (int p : {FIL_ROW1_AT, FIL_ROW2_AT}) {
        const int row = digits_value(line, p);
        if (row < VTX_FIRST_ROW || row > VTX_LAST_ROW) return LineCheck{LineWarning::row_off_page, p, row, 0};
    }
    for (int p : {FIL_COL1_AT, FIL_COL2_AT}) {
        const int col = digits_value(line, p);
        if (!column_on_screen(col)) return LineCheck{LineWarning::column_off_screen, p, col, 0};
    }
    if (fil_colour_code(line[FIL_COLOUR_AT]) < 0)
        return LineCheck{LineWarning::unknown_colour, FIL_COLOUR_AT, 0, line[FIL_COLOUR_AT]};
    return LINE_OK;
}

bool rule_repeat_start(const RuleCall& rc) {
    if (rc.line[0] != '(') return false;
    if (rc.lc.repeat == nullptr) return true;  // a dry run: recognised only
    repeat_start(*rc.lc.repeat, rc.line_number);
    return true;
}

bool rule_repeat_end(const RuleCall& rc) {
    if (rc.line[0] != ')') return false;
    if (rc.lc.repeat == nullptr) return true;  // a dry run: recognised, nothing replayed
    Replay replay{rc.lc, rc.line_number};
    repeat_end(*rc.lc.repeat, rc.line_number, line_field(rc.line, REPEAT_COUNT_AT), replay);
    return true;
}

// A count of two digits, and a start marker compiled before it in this run:
// without one, each pass replays from line slot 0.
LineCheck check_repeat_end(const unsigned char* line, bool repeat_started) {
    LineCheck out = LINE_OK;
    if (field_fault(line, {REPEAT_COUNT_AT}, {REPEAT_COUNT_AT + 2}, out)) return out;
    if (!repeat_started) return LineCheck{LineWarning::no_repeat_start, 0, 0, 0};
    return LINE_OK;
}

bool rule_mosaic(const RuleCall& rc) {
    if (rc.line[0] != '#') return false;
    // Each of positions 1..6 that holds a block's digit sets that block; any
    // other character changes nothing. 0x7F is no mosaic code: the full
    // block goes as 0x5F.
    int value = 0;
    for (int p = MOSAIC_FIRST_AT; p <= MOSAIC_LAST_AT; ++p) {
        for (const MosaicBlock& block : MOSAIC_BLOCKS)
            if (rc.line[p] == block.digit) value |= MOSAIC_BASE | block.bit;
        if (value == MOSAIC_ALL) value = MOSAIC_FULL;
    }
    emit_code(rc, value);
    return true;
}

// Block digits or spaces at 1-6, at least one digit (else the code 00 goes).
LineCheck check_mosaic(const unsigned char* line) {
    bool any = false;
    for (int p = MOSAIC_FIRST_AT; p <= MOSAIC_LAST_AT; ++p) {
        if (line[p] == ' ') continue;
        bool block = false;
        for (const MosaicBlock& b : MOSAIC_BLOCKS) block = block || line[p] == b.digit;
        if (!block) return LineCheck{LineWarning::not_a_block, p, 0, line[p]};
        any = true;
    }
    return any ? LINE_OK : LineCheck{LineWarning::no_block, MOSAIC_FIRST_AT, 0, 0};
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

bool rule_raw_text(const RuleCall& rc) {
    if (rc.line[0] != '\'') return false;
    // Up to the closing apostrophe; without one, positions 1..24. Every byte
    // goes as it is, all eight bits: an imported photo's bytes, which the
    // accents of a text line would change.
    for (int i = 1; i < LINE_TEXT && rc.line[i] != '\''; ++i) emit_code(rc, rc.line[i]);
    return true;
}

// A text without its closing quote sends the line's trailing spaces, which
// the author rarely means (a closed text, or VALIDE, says so). Nothing at
// positions 25-29: typed there, it is neither sent nor saved.
LineCheck check_text(const unsigned char* line) {
    int end = 1;  // one past the last character before the closing quote or the line's end
    for (; end < LINE_TEXT && line[end] != '"'; ++end) {
    }
    if (end == LINE_TEXT && line[LINE_TEXT - 1] == ' ') {
        int first_space = LINE_TEXT;
        while (first_space > 1 && line[first_space - 1] == ' ') --first_space;
        return LineCheck{LineWarning::no_closing_quote, first_space, LINE_TEXT - first_space, ' '};
    }
    return check_raw_text(line);
}

// Nothing at positions 25-29.
LineCheck check_raw_text(const unsigned char* line) {
    for (int p = LINE_TEXT; p < LINE_WIDTH; ++p)
        if (line[p] != ' ') return LineCheck{LineWarning::text_past_end, p, 0, line[p]};
    return LINE_OK;
}
