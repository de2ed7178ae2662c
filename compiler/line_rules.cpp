/*
 * Compiles one line by running it past the keyword table and the parameter rules, whose codes go
 * to the sink as soon as a rule matches. An end marker's rule calls back into compile_store_line
 * for each line it replays, so matching is recursive and the replayed lines share the same
 * LineCompiler.
 */
#include "compiler/line_rules.h"

#include <cstring>

#include "compiler/keywords.h"
#include "compiler/rules.h"

namespace {
bool try_keyword(const RuleCall& rc, int index) {
    const Keyword& k = KEYWORDS[index];
    if (!matches_keyword(rc.line, k.word)) return false;
    for (int i = 0; i < k.count; ++i) emit_code(rc, k.codes[i]);
    return true;
}

// Notes `rule` as the one that matched when `matched`.
void note(LineMatch& m, bool matched, LineRule rule) {
    // A miss leaves the earlier result alone, so a match survives all the later tries.
    if (matched) m.rule = rule;
}
}  // namespace

LineMatch match_line_rules(const unsigned char* line, int line_number, const LineCompiler& lc) {
    const RuleCall rc{line, line_number, lc};
    LineMatch m{LineRule::none, 0};
    // Every rule is tried, even after one has matched.
    for (int i = 0; i < KEYWORDS_BEFORE_PARAMS; ++i) note(m, try_keyword(rc, i), LineRule::keyword);
    note(m, rule_pos(rc), LineRule::pos);
    note(m, rule_repeat_start(rc), LineRule::repeat_start);
    note(m, rule_repeat_end(rc), LineRule::repeat_end);
    note(m, rule_fil(rc), LineRule::fil);
    note(m, rule_rep(rc), LineRule::rep);
    for (int i = KEYWORDS_BEFORE_PARAMS; i < KEYWORD_COUNT; ++i) note(m, try_keyword(rc, i), LineRule::keyword);
    note(m, rule_mosaic(rc), LineRule::mosaic);
    note(m, rule_text(rc), LineRule::text);
    note(m, rule_raw_text(rc), LineRule::raw_text);
    note(m, line[0] == ' ', LineRule::blank);  // blank rule: sends nothing
    if (m.rule == LineRule::repeat_end) {
        // Any replay has already run inside rule_repeat_end; this only reports its passes: a field
        // of 5 gives 5, a field of 0 gives 1.
        const int16_t count = line_field(line, 1);
        m.passes = count > 1 ? count : 1;
    }
    return m;
}

void store_line_text(const LineStore& doc, int n, unsigned char out[LINE_TEXT]) {
    if (slot_in_store(n))
        std::memcpy(out, doc.slot[n], LINE_TEXT);
    else
        std::memset(out, 0, LINE_TEXT);
}

LineMatch compile_store_line(int n, const LineCompiler& lc) {
    // The rules run on a working copy of the line's first 25 characters.
    unsigned char work[LINE_TEXT];
    if (lc.doc != nullptr)
        store_line_text(*lc.doc, n, work);
    else
        std::memset(work, 0, LINE_TEXT);
    const LineMatch m = match_line_rules(work, n, lc);
    // Replayed lines come through here too, so an unmatched one is reported under its own number,
    // not the end marker's. Without a document the zeroed text matches nothing and is reported as
    // well.
    if (m.rule == LineRule::none && lc.sink.unmatched != nullptr) lc.sink.unmatched(lc.sink.ctx, n);
    return m;
}
