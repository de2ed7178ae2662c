// Random documents full of repeat markers, from random repeat states: every
// page pass ends, every line gives current_line back, End shows the seconds
// of exactly what went out, and F7's code file holds exactly what F7 sent.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compiler/line_rules.h"
#include "editor/compile_line.h"
#include "output/page_commands.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

int pick(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

std::string random_bytes(std::mt19937& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(pick(rng, 256)));
    return s;
}

// A pass-count or coordinate field: mostly small numbers, sometimes spaces,
// letters, any bytes, or the largest value two characters spell.
std::string random_field(std::mt19937& rng) {
    const int r = pick(rng, 100);
    if (r < 80) return {'0', static_cast<char>('0' + pick(rng, 4))};
    if (r < 88) return "  ";
    if (r < 94) return {static_cast<char>('A' + pick(rng, 26)), static_cast<char>('A' + pick(rng, 26))};
    if (r < 99) return random_bytes(rng, 2);
    return "\xFF\xFF";
}

// Joins the parts (appending, which also keeps g++ 12's -Wrestrict quiet).
std::string cat(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s.append(p);
    return s;
}

std::string digit(std::mt19937& rng, int lowest, int count) { return std::to_string(lowest + pick(rng, count)); }

std::string random_line(std::mt19937& rng) {
    const int r = pick(rng, 100);
    if (r < 25) return "(";
    if (r < 55) return cat({")", random_field(rng)});
    if (r < 62) return "CR";
    if (r < 68) return cat({"\"", std::string(static_cast<size_t>(pick(rng, 8)), 'x'), pick(rng, 2) ? "\"" : ""});
    if (r < 72)
        return cat({"FIL 0", digit(rng, 1, 3), " 0", digit(rng, 1, 5), " 0", digit(rng, 1, 3), " 0", digit(rng, 1, 5), " B"});
    if (r < 76) return cat({"POS ", random_field(rng), " ", random_field(rng)});
    if (r < 80) return cat({"REP ", random_field(rng)});
    if (r < 84) return cat({"#", digit(rng, 0, 1000000)});
    if (r < 92) return "";
    return random_bytes(rng, LINE_TEXT);
}

class CompileRandomTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
    }
    TempCwd cwd_{"vtxed-random"};
};

TEST_F(CompileRandomTest, PagePassesEndAndGiveCurrentLineBack) {
    std::mt19937 rng(20240611);
    for (int doc = 0; doc < 300; ++doc) {
        SCOPED_TRACE("document " + std::to_string(doc));
        reset_headless_editor();
        blank_document();
        // Most documents start at line 1; some sit at the end of the store.
        const int length = 1 + pick(rng, 40);
        const bool at_end = pick(rng, 4) == 0;
        const int first = at_end ? MAX_LINES - length : 1;
        for (int i = 0; i < length; ++i) set_line(first + i, random_line(rng));
        if (pick(rng, 8) == 0) std::memcpy(line_slot(0), ")02", 3);  // text moved into slot 0
        g_edit.last_line = static_cast<int16_t>(at_end ? LAST_SLOT : length + pick(rng, 2));

        const int16_t starts[] = {0, 1, 2, -3, 998, 999, 1000, static_cast<int16_t>(pick(rng, 1010) - 5)};
        RepeatState initial{};
        initial.loop_start_line = starts[pick(rng, 8)];
        initial.loop_end_line = static_cast<int16_t>(pick(rng, 1000));
        initial.pass_count = static_cast<int16_t>(pick(rng, 5));
        initial.pass_index = static_cast<int16_t>(pick(rng, 5));

        // A page pass of our own, checking every line.
        g_repeat = initial;
        for (int n = 1; n <= g_edit.last_line; ++n) {
            show_edit_line(n, 0);
            compile_line();
            ASSERT_EQ(g_edit.current_line, n) << "line " << n;
        }
        const Bytes page = sent();

        // End runs the same pass and shows its seconds from the full count.
        g_repeat = initial;
        g_recording.sent.clear();
        show_edit_line(1, 0);
        dispatch_scan(SCAN_END);
        ASSERT_EQ(sent(), page);
        EXPECT_EQ(g_edit.current_line, 1);
        const std::string seconds = cat({std::to_string(page.size() / 120), " s"});
        EXPECT_EQ(screen_text(5, 35, static_cast<int>(seconds.size())), seconds);

        // F7 (one line fewer) writes exactly what it sent.
        if (doc % 3 == 0) {
            g_repeat = initial;
            g_recording.sent.clear();
            dispatch_scan(SCAN_F7);
            std::ifstream in(CODE_FILE, std::ios::binary);
            const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            EXPECT_EQ(file, sent());
            EXPECT_EQ(g_edit.current_line, 1);
        }
    }
}
}  // namespace
