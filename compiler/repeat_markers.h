#pragma once
// What the repeat markers do, written once: the rules run it (param_rules)
// and the page count counts with it (page_count).
//
// A runner says how the lines of a pass are taken:
//   bool stopped()             the repeat ends here (a stopped send, a passed limit)
//   void line(int n)           line n of the pass (its markers act on the same state)
//   bool whole_pass(from, to)  lines from..to-1 taken at once, when the runner can (true)
//   bool rest(passes)          the remaining passes all alike, taken at once when it can
#include <cstdint>

#include "compiler/line_rules.h"

// A start marker on line n: the passes begin on the line after it.
inline void repeat_start(RepeatState& rs, int n) {
    rs.loop_start_line = static_cast<int16_t>(n + 1);
    rs.pass_count = 0;
}

// One pass: the lines from loop_start_line while below loop_end_line, which
// is read afresh at each step since a nested end marker may change it. Each
// pass moves forwards and ends.
template <class Runner>
void repeat_pass(const RepeatState& rs, Runner& r) {
    const int from = rs.loop_start_line;
    if (r.whole_pass(from, rs.loop_end_line)) return;
    for (int n = from; n < rs.loop_end_line && !r.stopped(); ++n) r.line(n);
}

// An end marker on line n whose count field reads `count`: pass_index from 1
// while below pass_count (both may be changed by the markers a pass meets),
// then one more pass, so a count of 0, 1 or below still runs one. The end
// marker's own line is the only value kept per execution; the passes share
// the rest with any end marker they meet.
template <class Runner>
void repeat_end(RepeatState& rs, int n, int16_t count, Runner& r) {
    rs.pass_count = count;
    rs.loop_end_line = static_cast<int16_t>(n);
    rs.pass_index = 1;
    while (rs.pass_index < rs.pass_count && !r.stopped()) {
        if (r.rest(rs.pass_count - rs.pass_index)) {
            rs.pass_index = rs.pass_count;
            break;
        }
        repeat_pass(rs, r);
        ++rs.pass_index;
    }
    if (!r.stopped()) repeat_pass(rs, r);
}
