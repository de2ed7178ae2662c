#pragma once
// Why a line earns three beeps: the rules of the line compiler read as
// patterns, and a sentence for a line that matches none of them.
#include <cstdint>
#include <string>

// The kinds of reason explain_line gives, for the front ends that word them
// their own way (the editor's status row says them in French).
enum class LineFault : uint8_t {
    none,               // some rule matches
    zero_bytes,         // only zero bytes, as line slot 0 holds
    control_byte,       // starts with a control byte
    keyword_run_on,     // a keyword directly followed by another character (CR1)
    comment_too_early,  // a keyword, then a comment before position 10 (CR   rouge)
    missing_space,      // POS, FIL or REP without its space (POS05 10)
    unknown_word,       // capitals that are no keyword (XYZ, CRX)
    lower_case,         // a keyword in small letters (cr)
    small_letter,       // starts with a small letter that makes no keyword
    digit,              // starts with a digit
    other_char,         // starts with any other character no rule knows
};

// True when some rule of compile_line matches the 25-character working copy
// (the blank rule included), so that compiling it gives no beeps. The rules
// are run dry (line_lookahead.cpp): nothing is sent or counted, and the
// repeat state is not touched.
bool line_matches_a_rule(const unsigned char* work);

// For a working copy that matches no rule, why, in one English sentence
// without a full stop: "unknown keyword XYZ", "CR is followed by 'X' at
// position 2: a keyword stands alone in positions 0-9", "keywords are upper
// case: cr is not CR" ... Empty for a line that some rule matches.
std::string explain_line(const unsigned char* work);

// The kind of the reason explain_line gives for the same working copy.
LineFault line_fault(const unsigned char* work);
