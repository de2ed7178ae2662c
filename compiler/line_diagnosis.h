#pragma once
// Which lines did not match during a command, and the reasons of
// explain_line in French. The editor's status row shows both.
#include <bitset>
#include <cstdint>
#include <string>

#include "compiler/explain_line.h"
#include "editor/line_store_type.h"

// The reason explain_line gives for a line that matches no rule (its kind,
// line_fault), in French, UTF-8, at most 32 characters ("mot-clé inconnu").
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

// The suspect lines of the last page pass (check_line): each line once.
struct SuspectLines {
    std::bitset<MAX_LINES> seen;
    int count;
};
extern SuspectLines g_suspect;

// The count of both after a page pass, in French (UTF-8): "1 ligne non
// comprise · 9 lignes suspectes", either part alone, "" for none.
std::string problem_count_text(int unmatched, int suspect);

// Forgets the unmatched and the suspect lines: a command starts.
void reset_unmatched_lines();
// Notes line `line` of `doc` as one that matched nothing (its text as
// compile_line saw it). Fits the hook of
// compile_line (set_unmatched_line_hook) and the page pass's `unmatched`.
// Line slot 0 is not noted: only an end marker with no start marker before
// it replays it, and that end marker is named as a suspect line instead.
void note_unmatched_line(const LineStore& doc, int line);
void note_suspect_line(int line);
