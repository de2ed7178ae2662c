#pragma once
#include <cstdint>

// Every rule sends its codes through emit_code: send_code, or during a
// look-ahead (compiler/line_lookahead.h) the look-ahead's collector.
void emit_code(int code);
// Tries every rule in the fixed order on the working copy, each even after
// one has matched; true when one matched (the blank rule included).
bool match_line_rules(const unsigned char* work);

// The parameterised rules of the line compiler. Each takes the 25-character
// working copy, and reads its fields from line `current_line` of the store;
// it returns true (and has sent its codes) when it matches.

bool rule_pos(const unsigned char* work);          // "POS "
bool rule_repeat_start(const unsigned char* work); // "("
bool rule_repeat_end(const unsigned char* work);   // ")"
bool rule_fil(const unsigned char* work);          // "FIL "
bool rule_rep(const unsigned char* work);          // "REP "
bool rule_mosaic(const unsigned char* work);       // "#"
bool rule_text(const unsigned char* work);         // double quote

// The repeat state shared by every repeat rule for the whole run. One set of
// values, not one per pending repeat: an end marker met inside a pass replaces
// them, and the outer repeat goes on with what it leaves behind.
struct RepeatState {
    int16_t loop_start_line;  // initial 0
    int16_t loop_end_line;
    int16_t pass_count;
    int16_t pass_index;
};
extern RepeatState g_repeat;
void reset_repeat_state();
