#pragma once
// The lines of the page that need a look: those no rule matches and the
// suspect ones, each with its reason, and Alt-N, which goes to the next of
// them.
#include <string>
#include <vector>

#include "compiler/line_rules.h"
#include "editor/line_store.h"

struct ProblemLine {
    int line;
    std::string reason;  // French, UTF-8: why no rule matches, or the warning
};

// Lines 1..last of `doc`, in order, as the status row describes each of
// them under the cursor: a line no rule matches with its reason, a suspect
// one with its warning (`repeat`: the repeat state its check reads).
std::vector<ProblemLine> problem_lines(const LineStore& doc, int last, const RepeatState& repeat);

// Alt-N: the cursor goes to the next such line, or the next line that causes
// a problem of the page's service (service_problems.h), from the cursor's line on
// (the line after it once Alt-N has gone there), wrapping past the last line
// of text to line 1, and the message row says which and why until the next
// key ("ligne 27 : mot-clé inconnu (1/10)": its rank among them and their
// count). None: one beep and a message that says so.
void go_to_next_problem();

// Forgets the line Alt-N last went to (a new session).
void reset_problem_lines();
