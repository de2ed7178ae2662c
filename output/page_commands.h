#pragma once
// The whole-page commands F7, Alt-F2 and End, the page pass that F7, End and
// `vtxsrc compile` share, what they leave for the editor to
// draw, and the seam through which F7 opens its code file stream.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/line_checks.h"

// The commands bound in the key table. Each runs to its end before the next
// key is read.
void compile_page_to_file();  // F7
void replay_code_file();      // Alt-F2
void estimate_time();         // End

// What the commands leave for the editor's screen, as state: the editor
// draws the seconds field and the timing indicator from it, the status row
// says a send runs while `sending` is set, and the editor takes the events
// over in their order before it next writes the message row (and at the end
// of the command): a failure for the message row, the end of a pass whose
// lines (g_unmatched, g_suspect) the status row notes.
constexpr int TIMING_TOP = 4;  // the timing indicator: rows 4..6, columns 11..20, attributes only
constexpr int TIMING_BOTTOM = 6;
constexpr int TIMING_LEFT = 11;
constexpr int TIMING_RIGHT = 20;
constexpr uint8_t TIMING_NONE = 0;     // never lit
constexpr uint8_t TIMING_RUNNING = 1;  // End's pass runs: the whole indicator
constexpr uint8_t TIMING_DONE = 2;     // after End: four cells back in ATTR_TEXT
constexpr int SECONDS_ROOM = 32;       // cells from column 35 an estimate may write

struct PageEvent {
    bool pass_ended;      // else a failure
    std::string failure;  // UTF-8, for the message row until the next key
};

struct PageView {
    bool sending;
    std::vector<PageEvent> events;
    uint8_t timing;
    char seconds[SECONDS_ROOM];  // row 5 from column 35; 0: never written there
    bool seconds_attr;           // the field's four cells have ATTR_TEXT
    int estimate_width;          // characters End's last estimate wrote
};
extern PageView g_page_view;

// A space with ATTR_TEXT in the seconds field's four cells (saving, loading
// and the new document do it when they set byte_count to 0).
void clear_seconds_field();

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

// Forgets what the commands left for the screen (a new session starts with none).
void reset_page_commands();
