#pragma once
// What the checks of the parameterised rules (param_rules.cpp, beside each
// rule) share: the field positions the rules read, and the tests of a field.
#include <initializer_list>

#include "compiler/line_checks.h"

// Field positions, counted from 0: the rules read them, their checks check them.
constexpr int POS_ROW_AT = 4;
constexpr int POS_GAP_AT = 6;  // a space, not read
constexpr int POS_COL_AT = 7;
constexpr int REP_COUNT_AT = 4;
constexpr int FIL_ROW1_AT = 4;
constexpr int FIL_COL1_AT = 7;
constexpr int FIL_ROW2_AT = 10;
constexpr int FIL_COL2_AT = 13;
constexpr int FIL_COLOUR_AT = 16;
constexpr int REPEAT_COUNT_AT = 1;
constexpr int MOSAIC_FIRST_AT = 1;
constexpr int MOSAIC_LAST_AT = 6;

constexpr LineCheck LINE_OK{LineWarning::none, 0, 0, 0};

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// The number two digits at p, p + 1 spell.
inline int digits_value(const unsigned char* line, int p) { return 10 * (line[p] - '0') + (line[p + 1] - '0'); }

// The first of the two-character fields at `fields` that is not two digits,
// then the first position of `after` that holds a digit (a third digit,
// which the field's two do not read): true with `out` set for either.
inline bool field_fault(const unsigned char* line, std::initializer_list<int> fields, std::initializer_list<int> after,
                        LineCheck& out) {
    for (int p : fields)
        if (!is_digit(line[p]) || !is_digit(line[p + 1])) {
            out = LineCheck{LineWarning::digits_expected, p, 0, 0};
            return true;
        }
    for (int p : after)
        if (is_digit(line[p])) {
            out = LineCheck{LineWarning::extra_digit, p, 0, line[p]};
            return true;
        }
    return false;
}

inline bool column_on_screen(int v) { return v >= 1 && v <= 40; }
