// Line to codes for POS, REP, FIL, the mosaic marker, text and the start marker.
#include <string>
#include <vector>

#include "compiler/line_rules.h"
#include "editor/compile_line.h"
#include "support/editor_fixture.h"

namespace {
using Bytes = std::vector<uint8_t>;

struct LineCase {
    const char* name;
    std::string line;
    Bytes codes;
    int beeps;
};

// Copies char by char into unsigned bytes, so a character above 0x7F keeps its 8-bit value.
Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A two-character field is worth (first - '0') * 10 + (second - '0'), with no check that they are
// digits, and goes out as the low 8 bits of 0x40 plus that value. "AB" is 17 * 10 + 18 = 188, sent
// as 0xFC; " 5" is -160 + 5 = -155, sent as 0xA5. In a FIL the repeat code carries the column
// difference: columns 01 to 40 give one space and 39 repeats (0x67). Equal columns send no repeat,
// and an unknown colour letter leaves its byte out after 0x1B.
const std::vector<LineCase>& cases() {
    // Mosaic digits are ORed onto 0x20, so a repeated digit changes nothing: 7 is 0x01 and 8 is
    // 0x02, hence #78 gives 0x23. Two results stand apart: no usable digit gives 0x00, and all six
    // give 0x5F rather than 0x7F. Only six positions after the # are read, so #3784512 loses its
    // 2. Unclosed text runs to position 24, trailing spaces included.
    static const std::vector<LineCase> kCases = {
        {"POS 01 01", "POS 01 01", {0x1F, 0x41, 0x41}, 0},
        {"POS 24 40", "POS 24 40", {0x1F, 0x58, 0x68}, 0},
        {"POS 05 10", "POS 05 10", {0x1F, 0x45, 0x4A}, 0},
        {"POS position 6 not read", "POS 05x10", {0x1F, 0x45, 0x4A}, 0},
        {"POS space in a field", "POS  5 10", {0x1F, 0xA5, 0x4A}, 0},
        {"POS letters", "POS AB 01", {0x1F, 0xFC, 0x41}, 0},
        {"POS no fields", "POS ", {0x1F, 0x90, 0x90}, 0},
        {"POS fields of code 255", "POS \xFF\xFF 01", {0x1F, 0x25, 0x41}, 0},
        {"POS comment after", "POS 05 10 titre", {0x1F, 0x45, 0x4A}, 0},
        {"REP 10", "REP 10", {0x12, 0x4A}, 0},
        {"REP 00", "REP 00", {0x12, 0x40}, 0},
        {"REP 99", "REP 99", {0x12, 0xA3}, 0},
        {"REP letter", "REP  A", {0x12, 0xB1}, 0},
        {"FIL forwards",
         "FIL 01 01 03 40 B",
         {0x1F, 0x41, 0x41, 0x1B, 0x54, 0x20, 0x12, 0x67,  //
          0x1F, 0x42, 0x41, 0x1B, 0x54, 0x20, 0x12, 0x67,  //
          0x1F, 0x43, 0x41, 0x1B, 0x54, 0x20, 0x12, 0x67},
         0},
        {"FIL rows reversed",
         "FIL 03 40 01 01 B",
         {0x1F, 0x43, 0x41, 0x1B, 0x54, 0x20, 0x12, 0x67,  //
          0x1F, 0x42, 0x41, 0x1B, 0x54, 0x20, 0x12, 0x67,  //
          0x1F, 0x41, 0x41, 0x1B, 0x54, 0x20, 0x12, 0x67},
         0},
        // Each row starts at the smaller column and repeats the difference,
        // whichever corners are given; the rows keep their order.
        {"FIL columns reversed",
         "FIL 01 10 03 05 V",
         {0x1F, 0x41, 0x45, 0x1B, 0x52, 0x20, 0x12, 0x45,  //
          0x1F, 0x42, 0x45, 0x1B, 0x52, 0x20, 0x12, 0x45,  //
          0x1F, 0x43, 0x45, 0x1B, 0x52, 0x20, 0x12, 0x45},
         0},
        {"FIL rows reversed, columns forwards",
         "FIL 10 02 05 10 J",
         {0x1F, 0x4A, 0x42, 0x1B, 0x53, 0x20, 0x12, 0x48,  //
          0x1F, 0x49, 0x42, 0x1B, 0x53, 0x20, 0x12, 0x48,  //
          0x1F, 0x48, 0x42, 0x1B, 0x53, 0x20, 0x12, 0x48,  //
          0x1F, 0x47, 0x42, 0x1B, 0x53, 0x20, 0x12, 0x48,  //
          0x1F, 0x46, 0x42, 0x1B, 0x53, 0x20, 0x12, 0x48,  //
          0x1F, 0x45, 0x42, 0x1B, 0x53, 0x20, 0x12, 0x48},
         0},
        {"FIL rows and columns reversed",
         "FIL 02 10 01 05 M",
         {0x1F, 0x42, 0x45, 0x1B, 0x55, 0x20, 0x12, 0x45,  //
          0x1F, 0x41, 0x45, 0x1B, 0x55, 0x20, 0x12, 0x45},
         0},
        {"FIL equal columns", "FIL 02 05 02 05 R", {0x1F, 0x42, 0x45, 0x1B, 0x51, 0x20}, 0},
        {"FIL colour outside the eight", "FIL 01 01 01 02 X", {0x1F, 0x41, 0x41, 0x1B, 0x20, 0x12, 0x41}, 0},
        {"FIL lower-case colour", "FIL 01 01 01 01 b", {0x1F, 0x41, 0x41, 0x1B, 0x20}, 0},
        {"FIL no fields", "FIL ", {0x1F, 0x90, 0x90, 0x1B, 0x20}, 0},
        {"mosaic all six", "#784512", {0x5F}, 0},
        {"mosaic six in another order", "#217845", {0x5F}, 0},
        {"mosaic 7 and 8", "#78", {0x23}, 0},
        {"mosaic 3 6 9", "#369", {0x00}, 0},
        {"mosaic no digits", "#", {0x00}, 0},
        {"mosaic 1", "#1", {0x30}, 0},
        {"mosaic 2", "#2", {0x60}, 0},
        {"mosaic 4", "#4", {0x24}, 0},
        {"mosaic 5", "#5", {0x28}, 0},
        {"mosaic 7", "#7", {0x21}, 0},
        {"mosaic 8", "#8", {0x22}, 0},
        {"mosaic digit repeated", "#7777", {0x21}, 0},
        {"mosaic position 7 not read", "#3784512", {0x3F}, 0},
        {"text closed", "\"Bonjour\" la suite", text_bytes("Bonjour"), 0},
        {"text not closed", "\"Bonjour", text_bytes("Bonjour                 "), 0},
        {"text empty", "\"\"", {}, 0},
        {"text 8-bit", "\"\xE9t\xE9\"", {0xE9, 0x74, 0xE9}, 0},
        {"text accent through SS2", "\"\x82\"", {0x19, 0x42, 0x65}, 0},
        {"raw text: every byte as it is", "'\x82\x9C\"\x1Bx' la suite", {0x82, 0x9C, 0x22, 0x1B, 0x78}, 0},
        {"raw text not closed", "'ab", text_bytes("ab                      "), 0},
        {"raw text empty", "''", {}, 0},
        {"start marker", "(", {}, 0},
        {"keyword needs its space", "POS05 10", {}, 3},
        {"lower case", "pos 05 10", {}, 3},
        {"REP without space", "REP10", {}, 3},
        {"leading space is blank", " POS 05 10", {}, 0},
    };
    return kCases;
}

class ParamRulesTest : public EditorTest {
protected:
    // Compiles line 5 holding `text`, as Enter would.
    static void compile_at_5(const std::string& text) {
        blank_document();
        set_line(5, text);
        show_edit_line(5, 0);
        compile_line();
    }
};

TEST_F(ParamRulesTest, EachLineSendsItsCodes) {
    for (const LineCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Sent codes and beeps add up across compiles, so each case starts from a fresh editor.
        reset_headless_editor();
        compile_at_5(c.line);
        EXPECT_EQ(sent(), c.codes);
        EXPECT_EQ(headless_beeps(), c.beeps);
        // Compiling leaves the cursor line where it was.
        EXPECT_EQ(g_edit.current_line, 5);
    }
}

TEST_F(ParamRulesTest, FilColourLetters) {
    const std::string letters = "NRVJBMCL";
    for (size_t i = 0; i < letters.size(); ++i) {
        reset_headless_editor();
        compile_at_5(std::string("FIL 01 01 01 01 ") + letters[i]);
        // The letter's place in the string is its colour number: V, at index 2, gives 0x52. Equal
        // columns keep the row to six codes, without a repeat.
        const Bytes want = {0x1F, 0x41, 0x41, 0x1B, static_cast<uint8_t>(0x50 + i), 0x20};
        EXPECT_EQ(sent(), want) << letters[i];
    }
}

// FIL's letter paints the background that the keyword F and the same letter
// selects (FB and FIL ... B both blue): the two tables agree.
TEST_F(ParamRulesTest, FilLettersAgreeWithTheBackgroundKeywords) {
    for (const char letter : std::string("NRVJBMCL")) {
        SCOPED_TRACE(letter);
        reset_headless_editor();
        compile_at_5(std::string("F") + letter);
        const Bytes keyword = sent();
        ASSERT_EQ(keyword.size(), 2u);
        reset_headless_editor();
        compile_at_5(std::string("FIL 01 01 01 01 ") + letter);
        const Bytes fil = sent();
        ASSERT_EQ(fil.size(), 6u);
        // Bytes 3 and 4 follow the three position codes: 0x1B and the colour.
        EXPECT_EQ(Bytes(fil.begin() + 3, fil.begin() + 5), keyword);
    }
}

// A FIL over the widest rows the fields can spell (codes 0 and 255): every
// row from -528 to 2277, each sent as its low 8 bits.
TEST_F(ParamRulesTest, FilOverTheWholeFieldRange) {
    // The explicit length 17 keeps the two zero bytes, which would otherwise end the string.
    compile_at_5(std::string("FIL \0\0 01 \xFF\xFF 01 N", 17));
    const Bytes& s = g_recording.sent;
    ASSERT_EQ(s.size(), 2806u * 6);
    // The first row, -528, gives 64 - 528 = -464, whose low byte is 0x30.
    EXPECT_EQ(s[1], static_cast<uint8_t>(0x40 - 528));
    // Each row takes six codes, so the last row's number is five from the end: 64 + 2277 = 2341,
    // low byte 0x25.
    EXPECT_EQ(s[s.size() - 5], static_cast<uint8_t>(0x40 + 2277));
    EXPECT_EQ(headless_beeps(), 0);
}

// Positions 25..29 of a slot take no part: the text stops at position 24.
TEST_F(ParamRulesTest, TextStopsAtPosition24) {
    blank_document();
    set_line(5, "\"abcdefghijklmnopqrstuvwx");
    // Written straight into the slot, past the text: if compiling read on to the quote at 26, the
    // Y would be sent too.
    unsigned char* s = line_slot(5);
    s[25] = 'Y';
    s[26] = '"';
    show_edit_line(5, 0);
    compile_line();
    EXPECT_EQ(sent(), text_bytes("abcdefghijklmnopqrstuvwx"));
}

TEST_F(ParamRulesTest, StartMarkerSetsTheLoopStart) {
    // A nonzero count beforehand shows that the marker itself clears it.
    g_repeat.pass_count = 7;
    compile_at_5("(");
    // The loop starts on the line after the marker: 5 + 1.
    EXPECT_EQ(g_repeat.loop_start_line, 6);
    EXPECT_EQ(g_repeat.pass_count, 0);
    EXPECT_TRUE(sent().empty());
}
}  // namespace
