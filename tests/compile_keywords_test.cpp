// The fixed keywords and the matching rules of the line compiler.
#include <gtest/gtest.h>

#include "editor/compile_line.h"
#include "support/editor_fixture.h"

namespace {

struct KeywordCase {
    const char* line;
    std::vector<uint8_t> codes;
};

const KeywordCase kKeywordCases[] = {
    {"HORM", {0x60}}, {"HORH", {0x7E}}, {"HORB", {0x5F}}, {"VERM", {0x7C}},
    {"VERG", {0x7B}}, {"VERD", {0x7D}}, {"CURSON", {0x11}}, {"CURSOFF", {0x14}},
    {"HAUT", {0x0B}}, {"BAS", {0x0A}}, {"DROITE", {0x09}}, {"GAUCHE", {0x08}},
    {"RETOUR", {0x0D}}, {"HOME", {0x1E}}, {"CRLF", {0x0D, 0x0A}}, {"EFFACE", {0x0C}},
    {"EFFLIGNE", {0x18}}, {"VALIDE", {0x20}},
    {"DEBROLL", {0x1B, 0x3A, 0x69, 0x43}}, {"FINROLL", {0x1B, 0x3A, 0x6A, 0x43}},
    {"CN", {0x1B, 0x40}}, {"CR", {0x1B, 0x41}}, {"CV", {0x1B, 0x42}}, {"CJ", {0x1B, 0x43}},
    {"CB", {0x1B, 0x44}}, {"CM", {0x1B, 0x45}}, {"CC", {0x1B, 0x46}}, {"CL", {0x1B, 0x47}},
    {"FN", {0x1B, 0x50}}, {"FR", {0x1B, 0x51}}, {"FV", {0x1B, 0x52}}, {"FJ", {0x1B, 0x53}},
    {"FB", {0x1B, 0x54}}, {"FM", {0x1B, 0x55}}, {"FC", {0x1B, 0x56}}, {"FL", {0x1B, 0x57}},
    {"SIMPLEG", {0x1B, 0x4C}}, {"DOUBLEH", {0x1B, 0x4D}}, {"DOUBLEL", {0x1B, 0x4E}},
    {"DOUBLET", {0x1B, 0x4F}}, {"DCLIGN", {0x1B, 0x48}}, {"FCLIGN", {0x1B, 0x49}},
    {"DSOULI", {0x1B, 0x5A}}, {"FSOULI", {0x1B, 0x59}}, {"DINVER", {0x1B, 0x5D}},
    {"FINVER", {0x1B, 0x5C}}, {"DMASQ", {0x1B, 0x58}}, {"FMASQ", {0x1B, 0x5F}},
    {"MASQON", {0x1B, 0x23, 0x20, 0x58}}, {"MASQOFF", {0x1B, 0x23, 0x20, 0x5F}},
    {"DGRAPH", {0x0E}}, {"FGRAPH", {0x0F}},
};

class CompileKeywordsTest : public EditorTest {
protected:
    // Compiles `line` as line 1 and returns what went out; beeps are counted.
    std::vector<uint8_t> compile(const std::string& line) {
        set_line(1, line);
        show_edit_line(1, 0);
        g_recording.sent.clear();
        headless_clear_beeps();
        compile_line();
        return g_recording.sent;
    }
};

TEST_F(CompileKeywordsTest, EveryKeywordSendsItsCodesWithoutABeep) {
    ASSERT_EQ(std::size(kKeywordCases), 52u);
    for (const KeywordCase& c : kKeywordCases) {
        EXPECT_EQ(compile(c.line), c.codes) << c.line;
        EXPECT_EQ(headless_beeps(), 0) << c.line;
        EXPECT_EQ(g_edit.current_line, 1) << c.line;
    }
}

TEST_F(CompileKeywordsTest, MatchingTakesTheFirstTenPositionsExactly) {
    struct Case {
        std::string line;
        std::vector<uint8_t> codes;
        int beeps;
    };
    const std::vector<Case> cases = {
        {"CR        comment", {0x1B, 0x41}, 0},   // comment from position 10
        {"CR       comment", {}, 3},              // comment from position 9
        {"cr", {}, 3},                            // lower case, as loaded from a file
        {" CR", {}, 0},                           // leading space: the blank rule
        {"", {}, 0},                              // all spaces
        {"CNX", {}, 3},                           // keyword run on into another letter
        {"EFFACEX", {}, 3},
        {"\x08", {}, 3},                          // Backspace left at the line start
        {"9", {}, 3},
        {"MASQOFF   MASQON", {0x1B, 0x23, 0x20, 0x5F}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compile(c.line), c.codes) << '"' << c.line << '"';
        EXPECT_EQ(headless_beeps(), c.beeps) << '"' << c.line << '"';
    }
}

TEST_F(CompileKeywordsTest, SlotZeroAndLinesOutsideTheStoreBeepThreeTimes) {
    for (int line : {0, -1, 1000, 32767}) {
        show_edit_line(line, 0);
        g_recording.sent.clear();
        headless_clear_beeps();
        compile_line();
        EXPECT_TRUE(g_recording.sent.empty()) << line;
        EXPECT_EQ(headless_beeps(), 3) << line;
    }
}

TEST_F(CompileKeywordsTest, OnlyTheFirstTwentyFivePositionsTakePart) {
    // A keyword field never reaches past position 9, so what lies in
    // positions 25..29 must not stop a match nor be sent.
    set_line(1, "CB");
    for (int i = LINE_TEXT; i < LINE_WIDTH; ++i) line_slot(1)[i] = 'X';
    EXPECT_EQ(compile("CB"), (std::vector<uint8_t>{0x1B, 0x44}));
}

}  // namespace
