/*
 * Finds the field fault of one source line and words it for display. The rule matcher picks which
 * rule the line falls under, that rule's own check returns a LineCheck, and two parallel functions
 * turn this into a short French text or a longer English one. A LineCheck carries positions
 * counted from 0, and the shift to columns counted from 1 happens only in the wording. Nothing is
 * kept between calls: whether a repeat has started comes in from the caller.
 */
#include "compiler/line_checks.h"

#include <cstdio>
#include <cstring>

#include "compiler/field_checks.h"
#include "compiler/line_rules.h"
#include "compiler/rules.h"
#include "editor/line_store_type.h"

// The checks themselves sit beside their rules (param_rules.cpp); here a
// line goes to the check of the rule that matches it, and the warnings are
// worded.

namespace {
// Patterns with a single number leave `b` unused, which snprintf allows. The result is cut at 95
// bytes, so a longer pattern needs a larger buffer; an accented letter in the French texts counts
// as two bytes.
std::string format(const char* pattern, int a, int b = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

// A character as it may be named in a message: printable ASCII as itself,
// anything else by its code.
std::string shown(unsigned char c) {
    // The space is left out on purpose, as it would be invisible in a message: it comes out as
    // 0x20, and a BEL as 0x07.
    if (c > 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    return format("0x%02X", c);
}

// The same in quotes, for the English texts.
std::string quoted(unsigned char c) {
    std::string out(1, '\'');
    out.append(shown(c));
    out.push_back('\'');
    return out;
}
}  // namespace

// `repeat_started` matters to the end marker alone; the other checks depend on nothing but the
// characters of the line.
LineCheck check_line(const unsigned char* line, bool repeat_started) {
    // The rules themselves say which matches, run dry: nothing sent, no
    // repeat state touched.
    switch (match_line_rules(line, 0, LineCompiler{nullptr, nullptr, {}}).rule) {
        case LineRule::pos: return check_pos(line);
        case LineRule::repeat_end: return check_repeat_end(line, repeat_started);
        case LineRule::fil: return check_fil(line);
        case LineRule::rep: return check_rep(line);
        case LineRule::mosaic: return check_mosaic(line);
        case LineRule::text: return check_text(line);
        case LineRule::raw_text: return check_raw_text(line);
        // Rules without a check here end up in this case, and so does a line that no rule matches.
        default: return LINE_OK;
    }
}

LineCheck check_store_line(const LineStore& doc, int n, const RepeatState& repeat) {
    // A slot number outside the store leaves these zeros in place, so the check runs on a blank
    // buffer and `doc.slot` is never indexed out of range.
    unsigned char line[LINE_WIDTH] = {};
    if (n >= 0 && n < MAX_LINES) std::memcpy(line, doc.slot[n], LINE_WIDTH);
    // A start line of 0 means that no start marker has been compiled yet.
    return check_line(line, repeat.loop_start_line != 0);
}

// Columns are counted from 1, as the status row and the help pages do.
std::string line_warning_text(const LineCheck& c) {
    const int col = c.pos + 1;
    switch (c.warning) {
        case LineWarning::none: return {};
        // The field is two characters wide: `pos` 4 reads "chiffres attendus en 5-6".
        case LineWarning::digits_expected: return format("chiffres attendus en %d-%d", col, col + 1);
        case LineWarning::space_expected: return format("espace attendue en %d", col);
        case LineWarning::extra_digit: return format("chiffre de trop en %d", col);
        case LineWarning::row_off_screen: return format("rangée %02d hors de l'écran", c.value);
        case LineWarning::row_off_page: return format("rangée %02d hors de 01-24", c.value);
        case LineWarning::column_off_screen: return format("colonne %02d hors de l'écran", c.value);
        case LineWarning::count_off_range: return format("nombre %02d hors de 01-63", c.value);
        case LineWarning::unknown_colour:
            return c.ch == ' ' ? format("couleur attendue en %d", col) : "couleur " + shown(c.ch) + " inconnue";
        case LineWarning::not_a_block: return "bloc " + shown(c.ch) + format(" inconnu en %d", col);
        case LineWarning::no_block: return "aucun bloc : code 00";
        case LineWarning::no_repeat_start: return "sans début de répétition";
        case LineWarning::text_past_end: return "texte en 26-30 perdu";
        case LineWarning::no_closing_quote: return "guillemet final manquant";
    }
    // Reached only by a value outside the enumeration. With no default case in the switch,
    // compilers can warn when a new LineWarning has no text.
    return {};
}

std::string line_warning_english(const LineCheck& c) {
    const int col = c.pos + 1;
    switch (c.warning) {
        case LineWarning::none: return {};
        case LineWarning::digits_expected: return format("two digits expected in columns %d-%d", col, col + 1);
        case LineWarning::space_expected: return format("a space expected in column %d", col);
        case LineWarning::extra_digit:
            return format("a third digit in column %d: the field is read as its first two digits", col);
        case LineWarning::row_off_screen:
            return format("row %02d is off the screen (00-24): the terminal ignores the positioning", c.value);
        case LineWarning::row_off_page: return format("row %02d is off the page (01-24)", c.value);
        case LineWarning::column_off_screen: return format("column %02d is off the screen (01-40)", c.value);
        case LineWarning::count_off_range: return format("count %02d is outside 01-63", c.value);
        case LineWarning::unknown_colour:
            // The parentheses make the ending follow both wordings; without them it would join
            // only the second, since + binds tighter than ?:.
            return (c.ch == ' ' ? format("no colour letter in column %d", col)
                                : "colour letter " + quoted(c.ch) + " is none of N R V J B M C L") +
                   ": no colour is sent";
        case LineWarning::not_a_block:
            return quoted(c.ch) + format(" in column %d is no block digit (1 2 4 5 7 8) nor a space", col);
        case LineWarning::no_block: return "no block digit: the code 00 is sent";
        case LineWarning::no_repeat_start:
            return "end marker with no start marker compiled before it: each pass replays from line slot 0, "
                   "which matches no rule";
        case LineWarning::text_past_end: return "characters in columns 26-30 are neither sent nor saved";
        case LineWarning::no_closing_quote:
            // The count goes first, then the column: `pos` 22 with `value` 3 gives 3 spaces from
            // column 23 to 25.
            return format("no closing quote: the %d trailing spaces from column %d to 25 are sent", c.value, col);
    }
    return {};
}
