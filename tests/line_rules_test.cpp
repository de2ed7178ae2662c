// The line compiler as a function of its line: a document and a repeat state
// of the caller's own, codes collected with the line that produced them, and
// nothing of the editor read or moved.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "compiler/line_rules.h"
#include "support/editor_fixture.h"
#include "videotex/vtx_codes.h"

namespace {
using Bytes = std::vector<uint8_t>;
using LineCodes = std::vector<std::pair<int, uint8_t>>;  // (line, code)

// What a collecting sink heard.
struct Heard {
    LineCodes codes;
    std::vector<int> unmatched;
    int stop_after = -1;  // stop checks answered false before `stopped` says true; -1: never
    int checks = 0;
};

void heard_code(void* ctx, int line, uint8_t code) { static_cast<Heard*>(ctx)->codes.emplace_back(line, code); }
void heard_unmatched(void* ctx, int line) { static_cast<Heard*>(ctx)->unmatched.push_back(line); }
bool heard_stop(void* ctx) {
    auto* h = static_cast<Heard*>(ctx);
    return h->stop_after >= 0 && h->checks++ >= h->stop_after;
}

CodeSink collecting(Heard& h) { return CodeSink{heard_code, heard_unmatched, heard_stop, &h}; }

// A document of its own: lines 1.. as given, the rest blank, slot 0 zero bytes.
LineStore document(const std::vector<std::string>& lines) {
    LineStore doc{};
    for (int n = 1; n < MAX_LINES; ++n) std::memset(doc.slot[n], ' ', LINE_WIDTH);
    for (size_t i = 0; i < lines.size(); ++i) std::memcpy(doc.slot[i + 1], lines[i].data(), lines[i].size());
    return doc;
}

class LineRulesTest : public EditorTest {};

// A page compiled line by line through a collecting sink: each code comes with
// the line that produced it, a repeat's codes with the lines it replays, and
// the editor's document, cursor, repeat state and line are left alone.
TEST_F(LineRulesTest, CodesComeWithTheirLinesAndTheEditorIsLeftAlone) {
    const LineStore doc = document({"(", "CR", "bad", ")02", "POS 01 02"});
    blank_document();
    set_line(1, "CV");  // the editor's own document, which must not be read
    show_edit_line(7, 0);
    g_repeat = RepeatState{9, 9, 9, 9};

    RepeatState repeat{};
    Heard h;
    const LineCompiler lc{&doc, &repeat, collecting(h)};
    for (int n = 1; n <= 5; ++n) compile_store_line(n, lc);

    const LineCodes want = {{2, ESC},  {2, 0x41},                         // line 2 as met
                            {2, ESC},  {2, 0x41}, {2, ESC}, {2, 0x41},   // two passes of the repeat
                            {5, 0x1F}, {5, 0x41}, {5, 0x42}};
    EXPECT_EQ(h.codes, want);
    EXPECT_EQ(h.unmatched, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(repeat.loop_start_line, 2);
    EXPECT_EQ(repeat.loop_end_line, 4);
    EXPECT_EQ(repeat.pass_count, 2);

    EXPECT_EQ(g_edit.current_line, 7);
    EXPECT_EQ(g_edit.cursor_row, WINDOW_TOP + 6);
    EXPECT_EQ(line_text(1), "CV" + std::string(23, ' '));
    EXPECT_EQ(g_repeat.loop_start_line, 9);
    EXPECT_EQ(g_repeat.loop_end_line, 9);
    EXPECT_EQ(g_repeat.pass_count, 9);
    EXPECT_EQ(g_repeat.pass_index, 9);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(g_output.byte_count, 0);
    EXPECT_EQ(headless_beeps(), 0);
}

// The rule that matched, for each kind of line; a dry run (no repeat state)
// recognises the markers, replays nothing and reports the passes of an end
// marker.
TEST_F(LineRulesTest, DryRunNamesTheRuleAndReplaysNothing) {
    const struct {
        const char* line;
        LineRule rule;
        int16_t passes;
        size_t codes;
    } cases[] = {
        {"CRLF", LineRule::keyword, 0, 2},       {"DGRAPH", LineRule::keyword, 0, 1},
        {"POS 01 01", LineRule::pos, 0, 3},      {"(", LineRule::repeat_start, 0, 0},
        {")03", LineRule::repeat_end, 3, 0},     {")00", LineRule::repeat_end, 1, 0},
        {")  ", LineRule::repeat_end, 1, 0},     {"FIL 01 01 01 02 B", LineRule::fil, 0, 8},
        {"REP 10", LineRule::rep, 0, 2},         {"#78", LineRule::mosaic, 0, 1},
        {"\"ab\"", LineRule::text, 0, 2},        {" CR", LineRule::blank, 0, 0},
        {"cr", LineRule::none, 0, 0},            {"CR1", LineRule::none, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const LineStore doc = document({"CR", c.line});
        Heard h;
        const LineMatch m = compile_store_line(2, LineCompiler{&doc, nullptr, collecting(h)});
        EXPECT_EQ(m.rule, c.rule);
        EXPECT_EQ(m.passes, c.passes);
        EXPECT_EQ(h.codes.size(), c.codes);
        for (const auto& [line, code] : h.codes) EXPECT_EQ(line, 2);
        EXPECT_EQ(h.unmatched, c.rule == LineRule::none ? std::vector<int>{2} : std::vector<int>{});
    }
}

// The sink's stop, asked before each pass and each replayed line, ends the
// repeat there; the end marker still matches and the caller goes on with the
// next line.
TEST_F(LineRulesTest, StopEndsTheRepeat) {
    const LineStore doc = document({"(", "CR", "CV", ")05", "CB"});
    const struct {
        int allowed;  // checks answered "go on" before the stop
        int replayed;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {-1, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allowed);
        RepeatState repeat{};
        Heard h;
        const LineCompiler lc{&doc, &repeat, collecting(h)};
        compile_store_line(1, lc);
        h.stop_after = c.allowed;
        EXPECT_EQ(compile_store_line(4, lc).rule, LineRule::repeat_end);
        h.stop_after = -1;
        compile_store_line(5, lc);
        LineCodes want;
        for (int i = 0; i < c.replayed; ++i) {
            const int line = 2 + i % 2;
            want.insert(want.end(), {{line, ESC}, {line, static_cast<uint8_t>(line == 2 ? 0x41 : 0x42)}});
        }
        want.insert(want.end(), {{5, ESC}, {5, 0x44}});
        EXPECT_EQ(h.codes, want);
    }
}
}  // namespace
