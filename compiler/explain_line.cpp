/*
 * Finds why a 25-character working copy matches no line rule, and gives the reason as a fault kind
 * and an English sentence. Both public functions go through explain(), so kind and sentence come
 * from the same tests. It runs the line rules first and then sorts by the first character. A run
 * of capitals goes on to explain_upper, which compares the whole run with the keywords before it
 * looks for a shorter one inside it. Nothing is kept between calls.
 */
#include "compiler/explain_line.h"

#include <cstdio>
#include <cstring>

#include "compiler/keywords.h"
#include "console/cp437.h"
#include "console/utf8.h"
#include "editor/line_store_type.h"

namespace {
// A reason: its kind and its sentence.
struct Reason {
    LineFault fault;
    std::string why;
};

// The parameterised keywords, matched as the keyword and one space.
constexpr const char* PARAM_WORDS[] = {"POS", "FIL", "REP"};

// ASCII letters only: an accented code page 437 letter such as 0x82 ends a run of letters.
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }

const Keyword* fixed_keyword(const std::string& word) {
    for (const Keyword& k : KEYWORDS)
        if (word == k.word) return &k;
    return nullptr;
}

bool param_keyword(const std::string& word) {
    for (const char* w : PARAM_WORDS)
        if (word == w) return true;
    return false;
}

// The character at a position as the listing and the PC screen show it,
// in quotes, with its code for the bytes that are no printable ASCII.
std::string show_char(unsigned char c) {
    std::string out = "'";
    utf8_append(out, cp437_listing_glyph(c));
    out += "'";
    if (c < 0x20 || c >= 0x7F) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " (0x%02X)", c);
        out += hex;
    }
    return out;
}

// The run of capitals at the start of `work`.
std::string leading_word(const unsigned char* work, bool upper) {
    std::string w;
    // The bound is tested first, so a line of 25 letters ends the run before work[25] is read.
    // With `upper` false the run is of small letters.
    for (int i = 0; i < LINE_TEXT && (upper ? is_upper(work[i]) : is_lower(work[i])); ++i)
        w.push_back(static_cast<char>(work[i]));
    return w;
}

// Why a line that starts with the fixed keyword `k` (a run of capitals
// exactly that long) does not match it: something stands in positions
// len..9.
Reason explain_keyword(const unsigned char* work, const Keyword& k) {
    const int len = static_cast<int>(std::strlen(k.word));
    // Skipping the spaces tells the two faults apart: CR1 leaves p at 2, equal to len, so the
    // keyword runs on; CR and three spaces before a word leave p at 5, a comment too early.
    int p = len;
    while (p < KEYWORD_FIELD && work[p] == ' ') ++p;
    if (p == len)
        return {LineFault::keyword_run_on, std::string(k.word) + " is followed by " + show_char(work[p]) +
                                               " at position " + std::to_string(p) +
                                               ": a keyword stands alone in positions 0-9"};
    return {LineFault::comment_too_early, std::string(k.word) + " has " + show_char(work[p]) + " at position " +
                                              std::to_string(p) +
                                              ": a comment after a keyword starts at position 10 or later"};
}

// The longest fixed keyword that `word` starts with, or nullptr.
const Keyword* keyword_prefix(const std::string& word) {
    const Keyword* best = nullptr;
    for (const Keyword& k : KEYWORDS) {
        const size_t n = std::strlen(k.word);
        // Strictly shorter than the word, so CRX finds CR.
        if (n < word.size() && word.compare(0, n, k.word) == 0 && (best == nullptr || n > std::strlen(best->word)))
            best = &k;
    }
    return best;
}

Reason explain_upper(const unsigned char* work, const std::string& word) {
    if (const Keyword* k = fixed_keyword(word)) return explain_keyword(work, *k);
    // The run ends at the first character that is no capital, so POS05 10 arrives here as POS.
    if (param_keyword(word))
        return {LineFault::missing_space, word + " needs a space at position 3, then its numbers (" + word + " 05 ...)"};
    std::string why = "unknown keyword " + word;
    if (const Keyword* k = keyword_prefix(word))
        why += std::string(" (") + k->word + " must be followed by spaces up to position 9)";
    return {LineFault::unknown_word, why};
}

Reason explain(const unsigned char* work) {
    if (line_matches_a_rule(work)) return {LineFault::none, {}};
    const unsigned char c = work[0];
    bool all_zero = true;
    // Tested before the control bytes, since 0x00 would otherwise be reported as one.
    for (int i = 0; i < LINE_TEXT; ++i) all_zero = all_zero && work[i] == 0x00;
    if (all_zero) return {LineFault::zero_bytes, "the line holds only zero bytes (as line slot 0 does, before line 1)"};
    if (c < 0x20 || c == 0x7F)
        return {LineFault::control_byte, "starts with the control byte " + show_char(c) + ", which no rule knows"};
    if (is_upper(c)) return explain_upper(work, leading_word(work, true));
    if (is_lower(c)) {
        const std::string word = leading_word(work, false);
        unsigned char upper[LINE_TEXT];
        // The whole line is raised, not just its first word, because the rules judge all 25
        // positions: cr becomes CR and matches, while cr1 becomes CR1, still fails, and is
        // reported as a small letter.
        for (int i = 0; i < LINE_TEXT; ++i) upper[i] = is_lower(work[i]) ? static_cast<unsigned char>(work[i] - 32) : work[i];
        if (line_matches_a_rule(upper)) {
            std::string caps = word;
            for (char& ch : caps) ch = static_cast<char>(ch - 32);
            return {LineFault::lower_case, "keywords are upper case: " + word + " is not " + caps};
        }
        return {LineFault::small_letter,
                "starts with the small letter " + show_char(c) + ": keywords are upper case and text starts with '\"'"};
    }
    if (c >= '0' && c <= '9') return {LineFault::digit, "starts with the digit " + show_char(c) + ", which no rule knows"};
    // Left here are punctuation, the space and bytes from 0x80 up.
    return {LineFault::other_char, "no rule starts with " + show_char(c)};
}
}  // namespace

std::string explain_line(const unsigned char* work) { return explain(work).why; }

LineFault line_fault(const unsigned char* work) { return explain(work).fault; }
