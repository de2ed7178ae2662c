// Why a line earns three beeps, and the pattern check behind it, against the
// line compiler itself.
#include "compiler/explain_line.h"

#include <random>
#include <string>

#include "editor/compile_line.h"
#include "support/editor_fixture.h"

namespace {
std::string padded(const std::string& s) {
    std::string out = s;
    out.resize(LINE_TEXT, ' ');
    return out;
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(ExplainLine, SaysWhyNothingMatched) {
    const struct {
        std::string line;
        const char* why;  // empty: some rule matches
    } cases[] = {
        {"CR", ""},
        {"CR        comment", ""},
        {"POS 05 10", ""},
        {" anything", ""},
        {"\"text", ""},
        {")03", ""},
        {"XYZ", "unknown keyword XYZ"},
        {"CRX", "unknown keyword CRX (CR must be followed by spaces up to position 9)"},
        {"EFFACER", "unknown keyword EFFACER (EFFACE must be followed by spaces up to position 9)"},
        {"CR1", "CR is followed by '1' at position 2: a keyword stands alone in positions 0-9"},
        {"CR   rouge", "CR has 'r' at position 5: a comment after a keyword starts at position 10 or later"},
        {"EFFLIGNE x", "EFFLIGNE has 'x' at position 9: a comment after a keyword starts at position 10 or later"},
        {"POS05 10", "POS needs a space at position 3, then its numbers (POS 05 ...)"},
        {"FIL01", "FIL needs a space at position 3, then its numbers (FIL 05 ...)"},
        {"cr", "keywords are upper case: cr is not CR"},
        {"pos 05 10", "keywords are upper case: pos is not POS"},
        {"bonjour", "starts with the small letter 'b': keywords are upper case and text starts with '\"'"},
        {"12", "starts with the digit '1', which no rule knows"},
        {"\x08" "CR", "starts with the control byte '\xE2\x97\x98' (0x08), which no rule knows"},
        {"\x82t\x82", "no rule starts with '\xC3\xA9' (0x82)"},
        {"*", "no rule starts with '*'"},
        {std::string(LINE_TEXT, '\0'), "the line holds only zero bytes (as line slot 0 does, before line 1)"},
    };
    for (const auto& c : cases) {
        const std::string line = padded(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(explain_line(bytes(line)), c.why);
        EXPECT_EQ(line_matches_a_rule(bytes(line)), std::string(c.why).empty());
    }
}

class ExplainLineCompilerTest : public EditorTest {};

// The pattern check agrees with compile_line on lines built from the
// characters that start rules: the line itself beeps exactly when no rule
// matches, and every line that beeps has a reason.
TEST_F(ExplainLineCompilerTest, AgreesWithTheCompiler) {
    const std::string pieces[] = {"CR", "POS", "FIL", "REP", "HORM", "DGRAPH", "EFFLIGNE", "MASQOFF", " ", "  ",
                                  "(", ")", "#", "\"", "x", "cr", "1", "\x82", "\x00", "\x1b", "X"};
    std::mt19937 rng(13);
    int matched = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const int n = static_cast<int>(rng() % 4) + 1;
        for (int i = 0; i < n; ++i) line += pieces[rng() % std::size(pieces)];
        line = padded(line.substr(0, LINE_TEXT));
        reset_headless_editor();
        blank_document();
        set_line(5, line);
        show_edit_line(5, 0);
        // Only line 5's own beeps: an end marker's passes may beep for others.
        int own = 0;
        set_unmatched_line_hook([](void* ctx, int line_no) { *static_cast<int*>(ctx) += line_no == 5 ? 1 : 0; }, &own);
        compile_line();
        set_unmatched_line_hook(nullptr, nullptr);
        const bool beeped = own == 1;
        SCOPED_TRACE(line);
        ASSERT_EQ(line_matches_a_rule(bytes(line)), !beeped);
        ASSERT_EQ(explain_line(bytes(line)).empty(), !beeped);
        matched += beeped ? 0 : 1;
    }
    // Both kinds were met.
    EXPECT_GT(matched, 100);
    EXPECT_LT(matched, 2900);
}
}  // namespace
