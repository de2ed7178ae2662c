#include "compiler/line_diagnosis.h"

#include <cstring>

#include "compiler/keywords.h"

UnmatchedLines g_unmatched{};

namespace {
// The first 10 positions upper-cased, for the small-letters test.
void upper_field(const unsigned char* work, unsigned char* out) {
    for (int i = 0; i < KEYWORD_FIELD; ++i) {
        const unsigned char c = work[i];
        out[i] = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
    }
    for (int i = KEYWORD_FIELD; i < LINE_TEXT; ++i) out[i] = work[i];
}

bool any_keyword(const unsigned char* work) {
    for (const Keyword& k : KEYWORDS)
        if (matches_keyword(work, k.word)) return true;
    return false;
}

// A keyword at position 0 followed by a space, with something other than
// spaces after it before position 10: the author's comment started too early.
bool keyword_then_early_comment(const unsigned char* work) {
    for (const Keyword& k : KEYWORDS) {
        const size_t n = std::strlen(k.word);
        if (std::memcmp(work, k.word, n) != 0 || work[n] != ' ') continue;
        for (size_t i = n + 1; i < KEYWORD_FIELD; ++i)
            if (work[i] != ' ') return true;
    }
    return false;
}

bool parameter_word_without_space(const unsigned char* work) {
    static constexpr const char* kWords[] = {"POS", "REP", "FIL"};
    for (const char* w : kWords)
        if (std::memcmp(work, w, 3) == 0 && work[3] != ' ') return true;
    return false;
}
}  // namespace

LineFault diagnose_unmatched_line(const unsigned char* work) {
    if (work[0] < 0x20 || work[0] == 0x7F) return LineFault::control_char;
    if (keyword_then_early_comment(work)) return LineFault::comment_too_early;
    if (parameter_word_without_space(work)) return LineFault::missing_space;
    unsigned char upper[LINE_TEXT];
    upper_field(work, upper);
    if (std::memcmp(upper, work, KEYWORD_FIELD) != 0) {
        if (any_keyword(upper) || keyword_then_early_comment(upper) ||
            std::memcmp(upper, "POS ", 4) == 0 || std::memcmp(upper, "REP ", 4) == 0 ||
            std::memcmp(upper, "FIL ", 4) == 0)
            return LineFault::lower_case;
    }
    return LineFault::unknown_word;
}

const char* line_fault_text(LineFault fault) {
    switch (fault) {
        case LineFault::lower_case: return "mot-clé en minuscules";
        // Columns are counted from 1, as the help pages and the status row do.
        case LineFault::comment_too_early: return "commentaire avant la 11e colonne";
        case LineFault::missing_space: return "espace attendue après le mot-clé";
        case LineFault::control_char: return "caractère de contrôle en tête";
        case LineFault::unknown_word: break;
    }
    return "mot-clé inconnu";
}

void reset_unmatched_lines() { g_unmatched = UnmatchedLines{}; }

void note_unmatched_line(int line) {
    if (line < 0 || line >= MAX_LINES || g_unmatched.seen.test(static_cast<size_t>(line))) return;
    g_unmatched.seen.set(static_cast<size_t>(line));
    if (g_unmatched.count++ == 0) {
        unsigned char work[LINE_TEXT] = {};
        if (const unsigned char* src = line_slot(line)) std::memcpy(work, src, LINE_TEXT);
        g_unmatched.first_line = static_cast<int16_t>(line);
        g_unmatched.first_fault = diagnose_unmatched_line(work);
        std::memcpy(g_unmatched.first_text, work, LINE_TEXT);
    }
}
