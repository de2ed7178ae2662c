#pragma once
// Why a line matches no rule of the line compiler, and which lines did not
// match during a command. The editor's status row shows both; any other
// front end of the compiler can name the same reasons.
#include <bitset>
#include <cstdint>

#include "editor/line_store.h"

enum class LineFault : uint8_t {
    unknown_word,      // no keyword or marker starts the line
    lower_case,        // a keyword written in small letters (typed text is upper-cased, a loaded file may not be)
    comment_too_early, // a keyword, then a comment that starts within the keyword's 10 positions
    missing_space,     // POS, REP or FIL directly followed by its numbers
    control_char,      // the line starts with a control byte (a Backspace at the line start, a zero byte)
};

// The reason for a 25-character working copy that matched no rule.
LineFault diagnose_unmatched_line(const unsigned char* work);
// The reason in French, UTF-8, at most 32 characters ("mot-clé inconnu").
const char* line_fault_text(LineFault fault);

// The lines that matched no rule since the last reset: each line once
// (a repeat pass that meets a line again adds nothing), and the first one
// with its reason and text, for a message that names it.
struct UnmatchedLines {
    std::bitset<MAX_LINES> seen;  // slots 0..999
    int count;                    // lines in `seen`
    int16_t first_line;           // the first line met (valid when count > 0)
    LineFault first_fault;
    unsigned char first_text[LINE_TEXT];
};
extern UnmatchedLines g_unmatched;

void reset_unmatched_lines();
// Notes line `line` of the store as one that matched nothing (its text as
// compile_line saw it: zero bytes outside the store). Fits the hook of
// compile_line (set_unmatched_line_hook) and the page pass's `unmatched`.
void note_unmatched_line(int line);
