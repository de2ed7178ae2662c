#include "compiler/line_lookahead.h"

#include <cstring>

#include "compiler/rules.h"
#include "editor/edit_state.h"
#include "output/output_channel.h"

namespace {
LineLookahead* g_current = nullptr;
}

LineLookahead* lookahead_in_progress() { return g_current; }

void emit_code(int code) {
    if (g_current == nullptr) {
        send_code(code);
        return;
    }
    if (g_current->count < LOOKAHEAD_KEPT_CODES) g_current->first[g_current->count] = static_cast<uint8_t>(code & 0xFF);
    ++g_current->count;
}

LineLookahead lookahead_line(int line) {
    LineLookahead out{};
    out.kind = LookaheadKind::codes;
    unsigned char work[LINE_TEXT];
    if (const unsigned char* src = line_slot(line))
        std::memcpy(work, src, LINE_TEXT);
    else
        std::memset(work, 0, LINE_TEXT);

    const int16_t saved_line = g_edit.current_line;
    LineLookahead* const outer = g_current;  // never nested today; kept safe all the same
    g_edit.current_line = static_cast<int16_t>(line);
    g_current = &out;
    const bool matched = match_line_rules(work);
    g_current = outer;
    g_edit.current_line = saved_line;

    if (!matched) {
        out.kind = LookaheadKind::unmatched;
        out.fault = line_fault(work);
    } else if (work[0] == ' ') {
        out.kind = LookaheadKind::blank;
    }
    return out;
}

// The rules themselves, run dry: what a match would send is collected and
// dropped, and the repeat markers only describe themselves.
bool line_matches_a_rule(const unsigned char* work) {
    LineLookahead scratch{};
    LineLookahead* const outer = g_current;
    g_current = &scratch;
    const bool matched = match_line_rules(work);
    g_current = outer;
    return matched;
}
