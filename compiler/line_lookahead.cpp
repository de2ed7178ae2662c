#include "compiler/line_lookahead.h"

#include "compiler/explain_line.h"
#include "compiler/line_rules.h"

namespace {
void collect(void* ctx, int, uint8_t code) {
    auto* la = static_cast<LineLookahead*>(ctx);
    if (la->count < LOOKAHEAD_KEPT_CODES) la->first[la->count] = code;
    ++la->count;
}
}  // namespace

LineLookahead lookahead_line(const LineStore& doc, int line) {
    LineLookahead out{};
    unsigned char work[LINE_TEXT];
    store_line_text(doc, line, work);
    // A dry run: the codes are collected, the markers only recognised.
    const LineMatch m = match_line_rules(work, line, LineCompiler{&doc, nullptr, {collect, nullptr, nullptr, &out}});
    switch (m.rule) {
        case LineRule::none:
            out.kind = LookaheadKind::unmatched;
            out.fault = line_fault(work);
            break;
        case LineRule::blank: out.kind = LookaheadKind::blank; break;
        case LineRule::repeat_start: out.kind = LookaheadKind::repeat_start; break;
        case LineRule::repeat_end:
            out.kind = LookaheadKind::repeat_end;
            out.passes = m.passes;
            break;
        default: out.kind = LookaheadKind::codes; break;
    }
    return out;
}

// The rules themselves, run dry: nothing is sent, the repeat markers are
// recognised without running.
bool line_matches_a_rule(const unsigned char* work) {
    return match_line_rules(work, 0, LineCompiler{nullptr, nullptr, {}}).rule != LineRule::none;
}
