#include "editor/problem_lines.h"

#include <algorithm>

#include "compiler/line_checks.h"
#include "compiler/line_diagnosis.h"
#include "compiler/line_lookahead.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/message_row.h"
#include "editor/screen_view.h"
#include "editor/service_problems.h"

namespace {
// UTF-8: "Aucune ligne non comprise ni suspecte".
constexpr char NONE[] = " Aucune ligne non comprise ni suspecte";
}  // namespace

std::vector<ProblemLine> problem_lines(const LineStore& doc, int last, const RepeatState& repeat) {
    std::vector<ProblemLine> out;
    for (int n = 1; n <= last && n <= LAST_SLOT; ++n) {
        const LineLookahead la = lookahead_line(doc, n);
        if (la.kind == LookaheadKind::blank) continue;
        if (la.kind == LookaheadKind::unmatched) {
            out.push_back({n, line_fault_text(la.fault)});
            continue;
        }
        const LineCheck check = check_store_line(doc, n, repeat);
        if (check.warning != LineWarning::none) out.push_back({n, line_warning_text(check)});
    }
    return out;
}

void go_to_next_problem() {
    std::vector<ProblemLine> lines = problem_lines(g_lines, last_text_line(), g_repeat);
    // The service's problems that a line of this page causes, among them.
    for (const auto& [line, reason] : service_problem_lines_here()) lines.push_back({line, reason});
    std::stable_sort(lines.begin(), lines.end(), [](const ProblemLine& a, const ProblemLine& b) { return a.line < b.line; });
    if (lines.empty()) {
        beep();
        show_failure_message(NONE);
        return;
    }
    // From the cursor's line on; from the one after it when Alt-N brought
    // the cursor there, so that the key steps through the list.
    const int from = g_edit.current_line + (g_edit.current_line == g_view.problem_line ? 1 : 0);
    size_t k = 0;
    while (k < lines.size() && lines[k].line < from) ++k;
    if (k == lines.size()) k = 0;  // past the last one: wraps to the first
    const ProblemLine& p = lines[k];
    show_edit_line(p.line, 0);
    g_view.problem_line = static_cast<int16_t>(p.line);
    show_failure_message((" ligne " + std::to_string(p.line) + " : " + p.reason + " (" + std::to_string(k + 1) + "/" +
                          std::to_string(lines.size()) + ")")
                             .c_str());
}

void reset_problem_lines() { g_view.problem_line = 0; }
