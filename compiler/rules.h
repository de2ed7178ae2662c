#pragma once
// The rules of the line compiler, for match_line_rules (compiler/line_rules.h).
#include <cstdint>

#include "compiler/line_checks.h"
#include "compiler/line_rules.h"

// One call of the rules: the 25 characters of the line, its number and what
// the compilation reads besides.
struct RuleCall {
    const unsigned char* line;
    int line_number;
    const LineCompiler& lc;
};

// Hands one code (its low 8 bits) to the sink, from the line of the call.
inline void emit_code(const RuleCall& rc, int code) {
    if (rc.lc.sink.code != nullptr) rc.lc.sink.code(rc.lc.sink.ctx, rc.line_number, static_cast<uint8_t>(code & 0xFF));
}

// The two-character field at p and p+1: 10 * code(p) + code(p+1) - 528 in
// 16-bit arithmetic. Two digits spell 00..99; nothing checks that they are
// digits, any other characters give what the arithmetic gives (-528..2277).
inline int16_t line_field(const unsigned char* line, int p) {
    return static_cast<int16_t>(10 * line[p] + line[p + 1] - 528);
}

// The parameterised rules. Each returns true (and has sent its codes) when
// it matches; they read their fields from the line by position.
bool rule_pos(const RuleCall& rc);           // "POS "
bool rule_repeat_start(const RuleCall& rc);  // "("
bool rule_repeat_end(const RuleCall& rc);    // ")"
bool rule_fil(const RuleCall& rc);           // "FIL "
bool rule_rep(const RuleCall& rc);           // "REP "
bool rule_mosaic(const RuleCall& rc);        // "#"
bool rule_text(const RuleCall& rc);          // double quote
bool rule_raw_text(const RuleCall& rc);      // apostrophe

// The check of each of them, beside it: what is suspect in a line the rule
// matches (see line_checks.h), LineWarning::none for a sound one. They take
// the whole slot of LINE_WIDTH characters (the text check reads 25-29).
LineCheck check_pos(const unsigned char* line);
LineCheck check_repeat_end(const unsigned char* line, bool repeat_started);
LineCheck check_fil(const unsigned char* line);
LineCheck check_rep(const unsigned char* line);
LineCheck check_mosaic(const unsigned char* line);
LineCheck check_text(const unsigned char* line);
LineCheck check_raw_text(const unsigned char* line);
