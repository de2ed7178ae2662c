// Suspect lines: every rule's field checks, each with the codes its line
// sends, so the table also shows that a warning changes nothing sent.
#include "compiler/line_checks.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/compile_line.h"
#include "compiler/line_rules.h"
#include "console/cp437.h"
#include "support/editor_fixture.h"

namespace {
using Bytes = std::vector<uint8_t>;

struct CheckCase {
    std::string line;     // up to 30 characters: positions 25-29 too
    Bytes codes;          // what compiling it at line 5 sends
    const char* warning;  // the editor's text, "" for none
    bool started = true;  // a start marker was compiled before (at line 4)
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes fil_rows(std::initializer_list<uint8_t> rows, uint8_t col, std::initializer_list<uint8_t> colour, uint8_t rep) {
    Bytes out;
    for (uint8_t r : rows) {
        out.insert(out.end(), {0x1F, r, col, 0x1B});
        out.insert(out.end(), colour);
        out.push_back(0x20);
        if (rep != 0) out.insert(out.end(), {0x12, rep});
    }
    return out;
}

const std::vector<CheckCase>& cases() {
    static const std::vector<CheckCase> kCases = {
        // POS: two digits at 4-5 and 7-8, a space at 6, row 00-24, column 01-40.
        {"POS 05 10", {0x1F, 0x45, 0x4A}, ""},
        {"POS 00 01", {0x1F, 0x40, 0x41}, ""},
        {"POS 00 40", {0x1F, 0x40, 0x68}, ""},
        {"POS 24 40", {0x1F, 0x58, 0x68}, ""},
        {"POS 5 10", {0x1F, 0x62, 0x30}, "chiffres attendus en 5-6"},
        {"POS 3 1", {0x1F, 0x4E, 0x90}, "chiffres attendus en 5-6"},
        {"POS 05x10", {0x1F, 0x45, 0x4A}, "espace attendue en 7"},
        {"POS 05 1", {0x1F, 0x45, 0x3A}, "chiffres attendus en 8-9"},
        {"POS 05 100", {0x1F, 0x45, 0x4A}, "chiffre de trop en 10"},
        {"POS 05 41", {0x1F, 0x45, 0x69}, "colonne 41 hors de l'écran"},
        {"POS 05 00", {0x1F, 0x45, 0x40}, "colonne 00 hors de l'écran"},
        {"POS 00 00", {0x1F, 0x40, 0x40}, "colonne 00 hors de l'écran"},
        {"POS 25 01", {0x1F, 0x59, 0x41}, "rangée 25 hors de l'écran"},
        // REP: two digits at 4-5, count 01-63.
        {"REP 01", {0x12, 0x41}, ""},
        {"REP 63", {0x12, 0x7F}, ""},
        {"REP 5", {0x12, 0x62}, "chiffres attendus en 5-6"},
        {"REP 200", {0x12, 0x54}, "chiffre de trop en 7"},
        {"REP 00", {0x12, 0x40}, "nombre 00 hors de 01-63"},
        {"REP 64", {0x12, 0x80}, "nombre 64 hors de 01-63"},
        // FIL: four fields of two digits, rows 01-24, columns 01-40, a colour letter.
        {"FIL 01 01 03 40 B", fil_rows({0x41, 0x42, 0x43}, 0x41, {0x54}, 0x67), ""},
        {"FIL 24 40 24 40 L", fil_rows({0x58}, 0x68, {0x57}, 0), ""},
        {"FIL 01 01 03 41 B", fil_rows({0x41, 0x42, 0x43}, 0x41, {0x54}, 0x68), "colonne 41 hors de l'écran"},
        {"FIL 01 00 01 40 B", fil_rows({0x41}, 0x40, {0x54}, 0x68), "colonne 00 hors de l'écran"},
        {"FIL 24 01 25 40 R", fil_rows({0x58, 0x59}, 0x41, {0x51}, 0x67), "rangée 25 hors de 01-24"},
        {"FIL 00 01 01 40 N", fil_rows({0x40, 0x41}, 0x41, {0x50}, 0x67), "rangée 00 hors de 01-24"},
        {"FIL 01 01 01 40 X", fil_rows({0x41}, 0x41, {}, 0x67), "couleur X inconnue"},
        {"FIL 01 01 01 40 b", fil_rows({0x41}, 0x41, {}, 0x67), "couleur b inconnue"},
        {"FIL 01 01 01 40", fil_rows({0x41}, 0x41, {}, 0x67), "couleur attendue en 17"},
        {"FIL 01 01 03 4  B", fil_rows({0x41, 0x42, 0x43}, 0x41, {0x54}, 0x57), "chiffres attendus en 14-15"},
        {"FIL 01 01 01 400B", fil_rows({0x41}, 0x41, {0x54}, 0x67), "chiffre de trop en 16"},
        // #: the six block digits or spaces at 1-6, at least one digit.
        {"#784512", {0x5F}, ""},
        {"# 7 8", {0x23}, ""},
        {"#9", {0x00}, "bloc 9 inconnu en 2"},
        {"#78x", {0x23}, "bloc x inconnu en 4"},
        {"#", {0x00}, "aucun bloc : code 00"},
        {"#3784512", {0x3F}, "bloc 3 inconnu en 2"},
        // ): two digits at 1-2, a start marker compiled before it.
        {")02", {}, ""},
        {")2", {}, "chiffres attendus en 2-3"},
        {")020", {}, "chiffre de trop en 4"},
        {")02", {}, "sans début de répétition", false},
        // Text: a closing quote, or no trailing spaces to send without one;
        // nothing at 25-29, which is neither sent nor saved.
        {"\"Bonjour\"", text("Bonjour"), ""},
        {"\"Bonjour\"  x", text("Bonjour"), ""},
        {"\"" + std::string(24, 'A'), text(std::string(24, 'A')), ""},
        {"\"Bonjour", text("Bonjour                 "), "guillemet final manquant"},
        {"\"" + std::string(23, 'A'), text(std::string(23, 'A') + " "), "guillemet final manquant"},
        {"\"", text(std::string(24, ' ')), "guillemet final manquant"},
        {"\"Bonjour\"" + std::string(17, ' ') + "x", text("Bonjour"), "texte en 26-30 perdu"},
        {"\"" + std::string(24, 'A') + "x", text(std::string(24, 'A')), "texte en 26-30 perdu"},
        // Lines with no fields, or that match no rule, have no warning.
        {"CR", {0x1B, 0x41}, ""},
        {"(", {}, ""},
        {"XYZ", {}, ""},
        {" POS 99 99", {}, ""},
    };
    return kCases;
}

class LineChecksTest : public EditorTest {};

TEST_F(LineChecksTest, EachRuleAndBoundary) {
    for (const CheckCase& c : cases()) {
        SCOPED_TRACE(c.line);
        reset_headless_editor();
        blank_document();
        unsigned char* slot = line_slot(5);
        std::memcpy(slot, c.line.data(), std::min(c.line.size(), size_t{LINE_WIDTH}));
        // A start marker at line 4: the end markers replay nothing.
        if (c.started) g_repeat.loop_start_line = 5;
        EXPECT_EQ(line_warning_text(check_store_line(g_lines, 5, g_repeat)), c.warning);
        show_edit_line(5, 0);
        compile_line();
        EXPECT_EQ(sent(), c.codes);
    }
}

TEST_F(LineChecksTest, EnglishTextsNameTheSameFault) {
    struct English {
        const char* line;
        const char* text;
    };
    const English cases[] = {
        {"POS 05 41", "column 41 is off the screen (01-40)"},
        {"REP 200", "a third digit in column 7: the field is read as its first two digits"},
        {"FIL 01 01 01 40 X", "colour letter 'X' is none of N R V J B M C L: no colour is sent"},
        {"#", "no block digit: the code 00 is sent"},
        {"\"Bonjour", "no closing quote: the 17 trailing spaces from column 9 to 25 are sent"},
    };
    for (const English& c : cases) {
        unsigned char line[LINE_WIDTH];
        std::memset(line, ' ', sizeof line);
        std::memcpy(line, c.line, std::strlen(c.line));
        EXPECT_EQ(line_warning_english(check_line(line, true)), c.text) << c.line;
    }
}

// Every warning has a French text the PC can show, short enough for the
// message row beside "ligne NNN : ", and an English one.
TEST_F(LineChecksTest, EveryWarningHasItsTexts) {
    for (int w = static_cast<int>(LineWarning::digits_expected); w <= static_cast<int>(LineWarning::no_closing_quote); ++w) {
        SCOPED_TRACE(w);
        const LineCheck c{static_cast<LineWarning>(w), 16, 41, 'X'};
        const std::string pc = cp437_from_utf8(line_warning_text(c));
        EXPECT_FALSE(pc.empty());
        EXPECT_LE(pc.size(), 26u) << line_warning_text(c);
        EXPECT_EQ(pc.find('?'), std::string::npos) << "a character the PC lacks";
        EXPECT_FALSE(line_warning_english(c).empty());
    }
}
}  // namespace
