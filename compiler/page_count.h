#pragma once
// What a page pass would send, counted without sending: the codes and the
// line compilations (replays included) of lines `first` to `last` of a
// document, the repeat markers working on a copy of a repeat state exactly as
// they would in the pass. F7, End, Enter and `vtxsrc compile` count first and
// refuse a page that passes the limits, before anything is sent or written.
//
// Every pass of a repeat over lines that hold no marker sends the same codes
// and leaves the repeat state as it was, so the remaining passes are counted
// by one multiplication; a pass that meets a marker is followed line by line.
// The count stops as soon as a limit is passed, so it never takes more than
// a few milliseconds, whatever the page would send.
#include <cstdint>

#include "compiler/line_rules.h"
#include "editor/line_store_type.h"

// The most codes a pass may send: 16 MiB, 39 hours at 1200 baud (the packer
// takes the same amount at most).
constexpr uint64_t PAGE_CODE_LIMIT = uint64_t{1} << 24;
// The most line compilations a pass may make, each line a repeat replays
// counted each time: 4 Mi, which a single repeat of 998 lines (2,277 passes
// of at most 997 lines) stays under, and which take a few seconds without
// sending a code.
constexpr uint64_t PAGE_LINE_LIMIT = uint64_t{1} << 22;

struct PageLimits {
    uint64_t codes = PAGE_CODE_LIMIT;
    uint64_t lines = PAGE_LINE_LIMIT;
};
// The limits F7, End, Enter and `vtxsrc compile` apply. Tests and the fuzz
// target lower them, to reach both sides of a limit in a few codes.
extern PageLimits g_page_limits;

enum class PageOver : uint8_t {
    none,   // within both limits: `codes` and `lines` are exact
    codes,  // more codes than limits.codes
    lines,  // more line compilations than limits.lines
};

struct PageCount {
    uint64_t codes;  // counted up to the point where a limit was passed
    uint64_t lines;
    PageOver over;
    // The line of the pass (first..last) whose compilation passed the limit
    // (a repeat's end marker, or the line that added the last codes); 0 when
    // within the limits.
    int over_line;
};

// What a count reads of each line, kept with the text it was read from: its
// rule, the count field an end marker reads, and the codes it sends itself
// (dry, once), with their sums over the lines below. Handed to the next count
// of the same document (F7, End, each Enter), it makes that count read again
// only the lines that changed since, and sum again from the first of them.
struct LineSummaries {
    LineStore text;             // the slots as last read (all 30 positions: one comparison checks them all)
    bool known[MAX_LINES];
    int known_below;            // slots 0 .. known_below-1 are all known
    LineRule rule[MAX_LINES];
    int16_t field[MAX_LINES];
    uint64_t own[MAX_LINES];
    // codes_before[n] and markers_before[n] sum slots 0..n-1, for n <= summed.
    uint64_t codes_before[MAX_LINES + 1];
    int16_t markers_before[MAX_LINES + 1];
    int summed;
};

// Counts the pass of lines first..last (none when last < first) of `doc`,
// starting from the repeat state `repeat` (which is not changed). `kept`,
// when given, is what earlier counts read (zero-filled the first time);
// without it the count reads what it needs afresh.
PageCount count_page_pass(const LineStore& doc, const RepeatState& repeat, int first, int last,
                          const PageLimits& limits = g_page_limits, LineSummaries* kept = nullptr);
