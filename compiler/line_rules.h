#pragma once
// The line compiler as a function of its line: the rules, in their fixed
// order, over the 25 characters of one line, each code handed to a sink with
// the number of the line that produced it. It reads nothing but its
// arguments: the line, its number, and a LineCompiler that names the
// document a repeat replays from, the repeat state the markers use and the
// sink. Sending, beeping and the editor's cursor are the callers' business
// (the editor's compile_line, the page pass, the look-ahead).
#include <cstdint>

#include "editor/line_store_type.h"

// Where the codes of a compilation go. Every member may be nullptr.
struct CodeSink {
    // One code. `line` is the line that produced it: the line compiled, or
    // an earlier line that a repeat replays.
    void (*code)(void* ctx, int line, uint8_t code);
    // Line `line` matches no rule (the line compiled or a replayed one).
    void (*unmatched)(void* ctx, int line);
    // Asked by a repeat before each pass and each line it replays: true ends
    // the repeat there (a send stopped by Escape).
    bool (*stopped)(void* ctx);
    void* ctx;
    // Asked by a repeat before each of its passes but the last, with the
    // line of its end marker and the passes left before the last: true when
    // the sink takes them as heard without their codes (each would only do
    // again what the pass before did, as far as the sink can tell). nullptr:
    // every pass is compiled.
    bool (*passes_alike)(void* ctx, int end_line, int passes) = nullptr;
};

// The repeat state shared by every repeat rule. One set of values, not one
// per pending repeat: an end marker met inside a pass replaces them, and the
// outer repeat goes on with what it leaves behind.
struct RepeatState {
    int16_t loop_start_line;  // initial 0
    int16_t loop_end_line;
    int16_t pass_count;
    int16_t pass_index;
};
// The editor's repeat state, kept for the whole run (not reset by a new
// document or a load). The rules only use the one a LineCompiler names.
extern RepeatState g_repeat;
void reset_repeat_state();

// What a compilation reads besides its line, and where its codes go.
struct LineCompiler {
    const LineStore* doc;  // the lines an end marker replays
    // The state the repeat markers use. nullptr: a dry run in which the
    // markers are recognised but neither change a state nor replay a line.
    RepeatState* repeat;
    CodeSink sink;
};

// The rule that matched a line; the patterns let at most one match.
enum class LineRule : uint8_t {
    none,  // no rule: the line earns three beeps
    keyword,
    pos,
    repeat_start,
    repeat_end,
    fil,
    rep,
    mosaic,
    text,
    raw_text,  // an apostrophe at position 0: the bytes as they are
    blank,  // a space at position 0: nothing is sent
};

struct LineMatch {
    LineRule rule;
    int16_t passes;  // repeat_end: the passes its replay runs, max(count, 1)
};

// Tries every rule in the fixed order on the 25 characters at `line`, each
// even after one has matched, sending what the matching rule sends. An end
// marker replays lines of lc.doc through compile_store_line. A line that
// matches nothing is not reported here: the result says so.
LineMatch match_line_rules(const unsigned char* line, int line_number, const LineCompiler& lc);

// The first 25 characters of line `n` of `doc`; zero bytes for a line
// outside the store (which no rule recognises).
void store_line_text(const LineStore& doc, int n, unsigned char out[LINE_TEXT]);

// Line `n` of lc.doc compiled: its text matched as above and, when no rule
// matches, reported to the sink's `unmatched`.
LineMatch compile_store_line(int n, const LineCompiler& lc);
