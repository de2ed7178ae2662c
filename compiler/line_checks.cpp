#include "compiler/line_checks.h"

#include <cstdio>
#include <cstring>

#include "compiler/line_rules.h"
#include "compiler/param_tables.h"
#include "editor/line_store.h"

// One check per parameterised rule, in the rule order, each reading the
// fields at the positions its rule reads them. The first fault found is the
// one reported.

namespace {
constexpr LineCheck OK{LineWarning::none, 0, 0, 0};

bool starts_with(const unsigned char* line, const char* pattern) {
    return std::memcmp(line, pattern, std::strlen(pattern)) == 0;
}
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool two_digits(const unsigned char* line, int p) { return is_digit(line[p]) && is_digit(line[p + 1]); }
int value_at(const unsigned char* line, int p) { return 10 * (line[p] - '0') + (line[p + 1] - '0'); }

bool is_block_digit(unsigned char c) {
    for (const MosaicBlock& b : MOSAIC_BLOCKS)
        if (c == static_cast<unsigned char>(b.digit)) return true;
    return false;
}

LineCheck fault(LineWarning w, int pos, int value = 0, unsigned char ch = 0) { return LineCheck{w, pos, value, ch}; }

// The first of `fields` (positions) that is not two digits.
bool digits_fault(const unsigned char* line, std::initializer_list<int> fields, LineCheck& out) {
    for (int p : fields)
        if (!two_digits(line, p)) {
            out = fault(LineWarning::digits_expected, p);
            return true;
        }
    return false;
}

// A digit right after a field: a number of three digits, read as two.
bool extra_digit_fault(const unsigned char* line, std::initializer_list<int> after, LineCheck& out) {
    for (int p : after)
        if (is_digit(line[p])) {
            out = fault(LineWarning::extra_digit, p, 0, line[p]);
            return true;
        }
    return false;
}

bool column_ok(int v) { return v >= 1 && v <= 40; }

LineCheck check_pos(const unsigned char* line) {
    LineCheck out = OK;
    if (digits_fault(line, {4}, out)) return out;
    if (line[6] != ' ') return fault(LineWarning::space_expected, 6, 0, line[6]);
    if (digits_fault(line, {7}, out) || extra_digit_fault(line, {9}, out)) return out;
    // Row 00 is the status row: 40 columns, as every other row.
    const int row = value_at(line, 4), col = value_at(line, 7);
    if (row > 24) return fault(LineWarning::row_off_screen, 4, row);
    if (!column_ok(col)) return fault(LineWarning::column_off_screen, 7, col);
    return OK;
}

LineCheck check_rep(const unsigned char* line) {
    LineCheck out = OK;
    if (digits_fault(line, {4}, out) || extra_digit_fault(line, {6}, out)) return out;
    // The count byte 0x40 + n must stay below 0x80.
    const int count = value_at(line, 4);
    if (count < 1 || count > 63) return fault(LineWarning::count_off_range, 4, count);
    return OK;
}

LineCheck check_fil(const unsigned char* line) {
    LineCheck out = OK;
    if (digits_fault(line, {4, 7, 10, 13}, out) || extra_digit_fault(line, {6, 9, 12, 15}, out)) return out;
    for (int p : {4, 10}) {
        const int row = value_at(line, p);
        if (row < 1 || row > 24) return fault(LineWarning::row_off_page, p, row);
    }
    for (int p : {7, 13}) {
        const int col = value_at(line, p);
        if (!column_ok(col)) return fault(LineWarning::column_off_screen, p, col);
    }
    if (fil_colour_code(line[16]) < 0) return fault(LineWarning::unknown_colour, 16, 0, line[16]);
    return OK;
}

LineCheck check_mosaic(const unsigned char* line) {
    bool any = false;
    for (int p = 1; p <= 6; ++p) {
        if (line[p] == ' ') continue;
        if (!is_block_digit(line[p])) return fault(LineWarning::not_a_block, p, 0, line[p]);
        any = true;
    }
    return any ? OK : fault(LineWarning::no_block, 1);
}

LineCheck check_repeat_end(const unsigned char* line, bool repeat_started) {
    LineCheck out = OK;
    if (digits_fault(line, {1}, out) || extra_digit_fault(line, {3}, out)) return out;
    if (!repeat_started) return fault(LineWarning::no_repeat_start, 0);
    return OK;
}

LineCheck check_text(const unsigned char* line) {
    for (int p = LINE_TEXT; p < LINE_WIDTH; ++p)
        if (line[p] != ' ') return fault(LineWarning::text_past_end, p, 0, line[p]);
    return OK;
}

std::string format(const char* pattern, int a, int b = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

// A character as it may be named in a message: printable ASCII as itself,
// anything else by its code.
std::string shown(unsigned char c) {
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

LineCheck check_line(const unsigned char* line, bool repeat_started) {
    if (starts_with(line, "POS ")) return check_pos(line);
    if (line[0] == ')') return check_repeat_end(line, repeat_started);
    if (starts_with(line, "FIL ")) return check_fil(line);
    if (starts_with(line, "REP ")) return check_rep(line);
    if (line[0] == '#') return check_mosaic(line);
    if (line[0] == '"') return check_text(line);
    return OK;
}

LineCheck check_store_line(const LineStore& doc, int n, const RepeatState& repeat) {
    unsigned char line[LINE_WIDTH] = {};
    if (n >= 0 && n < MAX_LINES) std::memcpy(line, doc.slot[n], LINE_WIDTH);
    return check_line(line, repeat.loop_start_line != 0);
}

// Columns are counted from 1, as the status row and the help pages do.
std::string line_warning_text(const LineCheck& c) {
    const int col = c.pos + 1;
    switch (c.warning) {
        case LineWarning::none: return {};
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
    }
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
    }
    return {};
}
