/*
 * Keeps two global records of problem lines, unmatched and suspect, and words fault kinds and
 * counts in French. Each record pairs a bitset with a count that grows only when a new bit is set.
 * Both must be reset before a command notes lines, or earlier lines stay counted and the old first
 * line is kept.
 */
#include "compiler/line_diagnosis.h"

#include <cstring>

UnmatchedLines g_unmatched{};
SuspectLines g_suspect{};

const char* line_fault_text(LineFault fault) {
    switch (fault) {
        case LineFault::none: return "";
        case LineFault::zero_bytes: return "que des octets nuls";
        case LineFault::control_byte: return "caractère de contrôle en tête";
        case LineFault::keyword_run_on: return "mot-clé suivi d'un caractère";
        // Columns are counted from 1, as the help pages and the status row do.
        case LineFault::comment_too_early: return "commentaire avant la 11e colonne";
        case LineFault::missing_space: return "espace attendue après le mot-clé";
        case LineFault::lower_case: return "mot-clé en minuscules";
        case LineFault::small_letter: return "texte sans guillemet en tête";
        case LineFault::digit: return "chiffre en tête";
        case LineFault::other_char: return "aucune règle pour ce caractère";
        // Leaves the switch for the final return, which also serves values outside the enum.
        case LineFault::unknown_word: break;
    }
    return "mot-clé inconnu";
}

std::string problem_count_text(int unmatched, int suspect) {
    std::string text;
    if (unmatched > 0)
        text = std::to_string(unmatched) + (unmatched > 1 ? " lignes non comprises" : " ligne non comprise");
    if (suspect > 0) {
        // The middle dot only joins two parts: counts 0 and 2 give just "2 lignes suspectes".
        if (!text.empty()) text += " \xC2\xB7 ";
        text += std::to_string(suspect) + (suspect > 1 ? " lignes suspectes" : " ligne suspecte");
    }
    return text;
}

void reset_unmatched_lines() {
    g_unmatched = UnmatchedLines{};
    g_suspect = SuspectLines{};
}

void note_suspect_line(int line) {
    // The range test must come first: bitset::test throws past its size, and a negative line cast
    // to size_t becomes huge.
    if (line < 1 || line >= MAX_LINES || g_suspect.seen.test(static_cast<size_t>(line))) return;
    g_suspect.seen.set(static_cast<size_t>(line));
    ++g_suspect.count;
}

void note_unmatched_line(const LineStore& doc, int line) {
    if (line < 1 || line >= MAX_LINES || g_unmatched.seen.test(static_cast<size_t>(line))) return;
    g_unmatched.seen.set(static_cast<size_t>(line));
    // Only the first line noted after a reset fills the first_ fields; later ones just raise the
    // count.
    if (g_unmatched.count++ == 0) {
        unsigned char work[LINE_TEXT] = {};
        std::memcpy(work, doc.slot[line], LINE_TEXT);
        g_unmatched.first_line = static_cast<int16_t>(line);
        g_unmatched.first_fault = line_fault(work);
        std::memcpy(g_unmatched.first_text, work, LINE_TEXT);
    }
}
