#pragma once
// The whole-page commands F7, Alt-F2 and End, the page pass that F7, End and
// `vtxsrc compile` share, and the seams through which they reach the
// editor's rows and F7 opens its code file stream.
#include <cstdint>
#include <cstdio>

#include "compiler/line_checks.h"

// The commands bound in the key table. Each runs to its end before the next
// key is read.
void compile_page_to_file();  // F7
void replay_code_file();      // Alt-F2
void estimate_time();         // End

// The editor's rows that the commands write besides their own cells (the
// timing indicator and the seconds field): the edit window, the status row
// and the message row belong to the editor, which lends the commands these
// functions each time it resets its state. A member left nullptr is skipped.
struct PageScreen {
    void (*redraw_window)();                 // the edit window from the document and the cursor
    void (*show_sending)();                  // the status row: a send runs, Escape stops it
    void (*note_unmatched_pass)();           // the status row: the lines of g_unmatched
    void (*show_failure)(const char* text);  // the message row, until the next key
};
void set_page_screen(const PageScreen& screen);

// One whole-page pass: lines `first` to `last` of the line store compiled in
// order (none when last < first), the repeat markers using g_repeat as it
// stands; every code goes through send_code (so it reaches the line, counts
// in byte_count and, while capturing, goes into the code file), and a line
// that matches no rule earns three beeps. No screen work: the commands do
// theirs around it. The editor's cursor and current_line are not moved.
//
// F7 runs lines 1 to last_line - 1, End lines 1 to last_line, and
// `vtxsrc compile` what F7 would for the document it loads.
struct PagePass {
    int first;
    int last;
    // Called each time a line matches no rule (its three beeps): `line` is
    // that line, `page_line` the line of the pass being compiled. They differ
    // when a repeat replays earlier lines; `line` is 0 when an end marker with
    // no start marker before it replays from line slot 0. May be nullptr.
    void (*unmatched)(void* ctx, int line, int page_line);
    // Consulted before each line of the pass; true ends the pass there (the
    // line is not compiled). May be nullptr: the pass runs to its end.
    bool (*stop)(void* ctx);
    void* ctx;
    // Called for each line of the pass that check_line finds suspect, just
    // before it is compiled (the repeat state as it then stands). May be
    // nullptr.
    void (*suspect)(void* ctx, int line, const LineCheck& check) = nullptr;
};

struct PagePassResult {
    uint64_t codes;   // codes handed to send_code by the pass
    int lines;        // lines of the pass compiled
    int unmatched;    // calls of `unmatched` (a line a repeat replays counts each time)
    int suspect;      // calls of `suspect`
    bool stopped;     // `stop` ended the pass before its last line
};

PagePassResult run_page_pass(const PagePass& pass);

// Whether the pass of lines first..last, from g_repeat as it stands, stays
// within g_page_limits (compiler/page_count.h), counted without sending.
// When it does not: one beep and, on the message row, the limit and the line
// where the pass passes it; F7, End and Enter then send nothing.
bool page_within_limits(int first, int last);

// The code file, in the current directory.
constexpr const char CODE_FILE[] = "image.cod";

// Turns the descriptor of the temporary file F7 writes into a buffered
// stream. It always takes the descriptor over (closing it when it fails) and
// returns nullptr on failure. Tests install one that fails or writes to
// /dev/full; nullptr restores the default, fdopen(fd, "wb").
using CodeStreamOpen = std::FILE* (*)(int fd);
void set_code_stream_open(CodeStreamOpen open);

// Removes the temporary file of an F7 pass that is still running (nothing when
// none is): the way out of a program ended in the middle of the pass.
void discard_pending_code_file();

// Forgets what End's last estimate wrote (a new session starts with none).
void reset_page_commands();
