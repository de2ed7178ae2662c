#pragma once
// Suspect lines: a line that some rule matches, but whose fields lie outside
// what the terminal can mean (POS 05 41, REP 64, a FIL colour X, # with no
// block digit ...). The codes it sends stay exactly as the rule computes
// them; the check only says what is wrong, for the status row, the message
// row, the page pass's list and vtxsrc's warnings.
#include <cstdint>
#include <string>

#include "compiler/line_rules.h"

enum class LineWarning : uint8_t {
    none,
    digits_expected,  // `pos`, `pos` + 1 are not two digits
    space_expected,   // POS: no space at `pos` (6)
    extra_digit,      // a digit right after a field, at `pos`: REP 200 is REP 20
    row_off_screen,   // POS: row `value` outside 00-24
    row_off_page,     // FIL: row `value` outside 01-24
    column_off_screen,// POS, FIL: column `value` outside 01-40
    count_off_range,  // REP: count `value` outside 01-63
    unknown_colour,   // FIL: the letter `ch` at 16 is no colour (a space: none given)
    not_a_block,      // #: `ch` at `pos` is neither a block digit nor a space
    no_block,         // #: no block digit at all, the code 00 is sent
    no_repeat_start,  // ): no start marker compiled before it in this run
    text_past_end,    // text: characters at 25-29, neither sent nor saved
    no_closing_quote, // text: no closing quote, so the spaces from `pos` to 24 are sent (`value` of them)
};

struct LineCheck {
    LineWarning warning;
    int pos;            // 0-based position the warning is about
    int value;          // the field's value, where it has one
    unsigned char ch;   // the character, where one is at fault
};

// Checks one line of `LINE_WIDTH` characters (a store slot) with the check of
// the rule that matches it (beside each rule in param_rules.cpp); `repeat_started` says whether a start marker has been
// compiled in this run (an end marker without one replays from line slot 0).
// The first fault found, or LineWarning::none (also for a line that matches
// no rule: explain_line says why).
LineCheck check_line(const unsigned char* line, bool repeat_started);

// Line `n` of `doc` (zero bytes outside the store), checked as it would be
// compiled next with the repeat state `repeat`.
LineCheck check_store_line(const LineStore& doc, int n, const RepeatState& repeat);

// The warning in French for the editor (UTF-8, at most 26 characters:
// "colonne 41 hors de l'écran"), and in English for vtxsrc.
std::string line_warning_text(const LineCheck& c);
std::string line_warning_english(const LineCheck& c);
