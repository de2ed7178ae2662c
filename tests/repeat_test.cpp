// The repeat markers on small documents, compiled as a page pass and by Enter.
#include <string>
#include <vector>

#include "compiler/line_rules.h"
#include "editor/compile_line.h"
#include "support/editor_fixture.h"

namespace {
using Bytes = std::vector<uint8_t>;

const Bytes CR = {0x1B, 0x41};
const Bytes CV = {0x1B, 0x42};
const Bytes CB = {0x1B, 0x44};

Bytes times(const Bytes& b, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class RepeatTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
    }

    static void set_lines(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) set_line(static_cast<int>(i) + 1, lines[i]);
    }

    // A page pass over lines 1..last; every line must give current_line back.
    static void page_pass(int last) {
        for (int n = 1; n <= last; ++n) {
            show_edit_line(n, 0);
            compile_line();
            ASSERT_EQ(g_edit.current_line, n) << "line " << n;
        }
    }
};

TEST_F(RepeatTest, EndMarker03SendsTheBodyFourTimes) {
    set_lines({"(", "CR", ")03"});
    page_pass(3);
    EXPECT_EQ(sent(), times(CR, 4));
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(RepeatTest, EnterOnEachLineGivesTheSameCodes) {
    headless_push_keys("(\rCR\r)03\r");
    command_loop();
    EXPECT_EQ(sent(), times(CR, 4));
    EXPECT_EQ(g_edit.current_line, 4);
    EXPECT_EQ(g_edit.cursor_row, 10);
    EXPECT_EQ(headless_beeps(), 0);
}

// Counts of 0, 1, below 1 and fields that are no digits all run one pass;
// the largest count two characters can spell still ends.
TEST_F(RepeatTest, PassCounts) {
    struct Case {
        std::string marker;
        int body_times;  // in the page pass and the replays together
    };
    const std::vector<Case> cases = {
        {")00", 2}, {")  ", 2}, {")01", 2}, {")-1", 2}, {")02", 3}, {")10", 11},
        {")\xFF\xFF", 2278},  // 10 * 255 + 255 - 528 = 2277 passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        reset_headless_editor();
        blank_document();
        set_lines({"(", "CR", c.marker});
        page_pass(3);
        EXPECT_EQ(sent(), times(CR, c.body_times));
    }
}

// The second end marker replays lines 2 to 4, meets the first end marker in
// its pass, which replaces the shared values and cuts it short: B is not
// replayed. Compilation goes on after it.
TEST_F(RepeatTest, SecondEndMarkerWithoutNewStart) {
    set_lines({"(", "\"A\"", ")02", "\"B\"", ")02", "\"C\""});
    page_pass(6);
    EXPECT_EQ(sent(), Bytes({'A', 'A', 'A', 'B', 'A', 'A', 'A', 'A', 'C'}));
}

// Before any start marker the loop starts at slot 0, whose zero bytes no
// rule knows, and runs on through every line above the end marker.
TEST_F(RepeatTest, EndMarkerBeforeAnyStartMarker) {
    set_lines({"(", "CV"});
    page_pass(2);
    reset_headless_editor();  // the repeat state goes back to line 0 only here
    blank_document();
    set_lines({"CR", ")01"});
    page_pass(2);
    EXPECT_EQ(sent(), times(CR, 2));
    EXPECT_EQ(headless_beeps(), 3);
}

// Repeats do not nest: the inner end marker takes over the shared values.
// Every line is visited once by the page pass, which ends.
TEST_F(RepeatTest, NestedLookingRepeats) {
    set_lines({"(", "(", "CR", ")02", "CV", ")02", "CB"});
    page_pass(7);
    EXPECT_EQ(sent(), join({times(CR, 3), CV, times(CR, 4), CB}));
    EXPECT_EQ(g_repeat.loop_start_line, 3);
}

// A start marker met later moves the loop start: only what follows it repeats.
TEST_F(RepeatTest, LaterStartMarkerWins) {
    set_lines({"(", "CR", "(", "CV", ")03"});
    page_pass(5);
    EXPECT_EQ(sent(), join({CR, times(CV, 4)}));
}

// A pass that starts outside the store reads those lines as zero bytes
// (three beeps each) and never reads beyond the store.
TEST_F(RepeatTest, PassesAtTheStoreEdges) {
    set_line(1, "CR");
    set_line(2, ")01");
    g_repeat.loop_start_line = -2;
    show_edit_line(2, 0);
    compile_line();
    EXPECT_EQ(sent(), CR);
    EXPECT_EQ(headless_beeps(), 9);  // lines -2, -1 and slot 0
    EXPECT_EQ(g_edit.current_line, 2);

    reset_headless_editor();
    blank_document();
    set_line(999, "(");
    set_line(998, "CR");
    show_edit_line(999, 0);
    compile_line();
    EXPECT_EQ(g_repeat.loop_start_line, 1000);
    set_line(999, ")05");
    compile_line();  // the pass from 1000 stops at once
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(headless_beeps(), 0);
    EXPECT_EQ(g_edit.current_line, 999);
}

// The repeat state outlives the document: after a new document or a load that
// fails, an end marker still repeats from the start marker compiled before.
TEST_F(RepeatTest, RepeatStateOutlivesNewDocumentAndLoad) {
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "new document");
        reset_headless_editor();
        blank_document();
        set_lines({"CV", "CB", "("});
        page_pass(3);
        EXPECT_EQ(g_repeat.loop_start_line, 4);
        if (load) {
            headless_push_scan(SCAN_F9);
            headless_push_keys("no such file\rx");
        } else {
            headless_push_scan(SCAN_ALT_F10);
        }
        command_loop();
        EXPECT_EQ(g_repeat.loop_start_line, 4);
        g_recording.sent.clear();
        set_lines({"CV", "CB", "CR", "CR", ")01"});
        show_edit_line(5, 0);
        compile_line();
        EXPECT_EQ(sent(), times(CR, 1));  // line 4 only
    }
}
}  // namespace
