/*
 * Passes a copy of the current source line through the keyword table and the other rules, where
 * matching and sending are one step for keywords. The combined result only decides whether the
 * observer and the beeps follow.
 */
#include "compiler/compile_line.h"

#include <cstring>

#include "compiler/keywords.h"
#include "compiler/rules.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "output/output_channel.h"

namespace {
bool try_keyword(const unsigned char* work, int index) {
    const Keyword& k = KEYWORDS[index];
    if (!matches_keyword(work, k.word)) return false;
    for (int i = 0; i < k.count; ++i) emit_code(k.codes[i]);
    return true;
}
UnmatchedLineHook g_unmatched_hook = nullptr;
void* g_unmatched_ctx = nullptr;
}  // namespace

// Holds one observer at a time, so a second call replaces the first; ctx must stay usable while
// its hook is set.
void set_unmatched_line_hook(UnmatchedLineHook hook, void* ctx) {
    g_unmatched_hook = hook;
    g_unmatched_ctx = ctx;
}

// Not a pure test: a keyword that matches has already sent its codes on return.
bool match_line_rules(const unsigned char* work) {
    bool line_matched = false;
    // Every rule is tried, even after one has matched.
    for (int i = 0; i < KEYWORDS_BEFORE_PARAMS; ++i) line_matched |= try_keyword(work, i);
    // The |= form matters, since || would skip the remaining rules after a match.
    line_matched |= rule_pos(work);
    line_matched |= rule_repeat_start(work);
    line_matched |= rule_repeat_end(work);
    line_matched |= rule_fil(work);
    line_matched |= rule_rep(work);
    for (int i = KEYWORDS_BEFORE_PARAMS; i < KEYWORD_COUNT; ++i) line_matched |= try_keyword(work, i);
    line_matched |= rule_mosaic(work);
    line_matched |= rule_text(work);
    // Looks at the first character only, so " ABC" counts as matched and earns no beeps.
    if (work[0] == ' ') line_matched = true;  // blank rule: sends nothing
    return line_matched;
}

void compile_line() {
    // Working copy of the first 25 characters. A line number outside the
    // store reads as zero bytes, which no rule recognises.
    unsigned char work[LINE_TEXT];
    if (const unsigned char* src = line_slot(g_edit.current_line))
        std::memcpy(work, src, LINE_TEXT);
    else
        std::memset(work, 0, LINE_TEXT);

    if (!match_line_rules(work)) {
        if (g_unmatched_hook != nullptr) g_unmatched_hook(g_unmatched_ctx, g_edit.current_line);
        beep();
        beep();
        beep();
    }
}
