// The count of a page pass without sending: exactly the codes the pass sends
// (repeats in repeats, end markers without a start, markers met in a pass),
// found in time linear in the lines however many codes the repeats make, and
// stopped at the line where a limit is passed.
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compiler/line_rules.h"
#include "compiler/page_count.h"
#include "gtest/gtest.h"

namespace {
// A document of its own: lines 1.. as given, the rest blank, slot 0 zero bytes.
LineStore document(const std::vector<std::string>& lines) {
    LineStore doc{};
    for (int n = 1; n < MAX_LINES; ++n) std::memset(doc.slot[n], ' ', LINE_WIDTH);
    for (size_t i = 0; i < lines.size(); ++i)
        std::memcpy(doc.slot[i + 1], lines[i].data(), std::min<size_t>(lines[i].size(), LINE_TEXT));
    return doc;
}

void count_code(void* ctx, int, uint8_t) { ++*static_cast<uint64_t*>(ctx); }

// The codes the pass really sends: every line compiled through a counting sink.
uint64_t codes_sent(const LineStore& doc, RepeatState repeat, int first, int last) {
    uint64_t codes = 0;
    const LineCompiler lc{&doc, &repeat, CodeSink{count_code, nullptr, nullptr, &codes}};
    for (int n = first; n <= last; ++n) compile_store_line(n, lc);
    return codes;
}

// A random line of the kinds that steer a pass: markers with small and wild
// counts, lines of one code and of many, blank and unmatched lines.
std::string random_line(std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    switch (pick(9)) {
        case 0: return "(";
        case 1: return ")0" + std::to_string(pick(5));
        case 2: return std::string(")") + static_cast<char>('0' + pick(3)) + static_cast<char>('0' + pick(10));
        case 3: return std::string(")") + static_cast<char>(pick(256)) + static_cast<char>(pick(256));
        case 4: return "FIL 0" + std::to_string(1 + pick(9)) + " 01 03 05 R";
        case 5: return "#1";
        case 6: return "\"abc\"";
        case 7: return " blank";
        default: return "zz";
    }
}

// Every count matches the codes the pass sends, on random pages of markers,
// from random repeat states (an earlier start marker, a pass left half-way).
TEST(PageCount, MatchesTheCodesThePassSends) {
    std::mt19937 rng(22);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> lines(1 + rng() % 12);
        for (std::string& l : lines) l = random_line(rng);
        const LineStore doc = document(lines);
        const int last = static_cast<int>(lines.size());
        const RepeatState start{static_cast<int16_t>(rng() % (last + 1)), static_cast<int16_t>(rng() % (last + 1)),
                                static_cast<int16_t>(rng() % 4), static_cast<int16_t>(rng() % 4)};
        // The reference runs every code: skip the pages it would take long over.
        // The whole page, or a part of it (a single line: Enter).
        const int first = round % 2 == 0 ? 1 : 1 + static_cast<int>(rng() % static_cast<unsigned>(last));
        const int to = round % 4 == 1 ? first : last;
        const PageCount count = count_page_pass(doc, start, first, to, PageLimits{2'000'000, 2'000'000});
        if (count.over != PageOver::none) continue;
        ASSERT_EQ(count.codes, codes_sent(doc, start, first, to)) << "round " << round;
        ASSERT_EQ(count.over_line, 0);
    }
}

// Line compilations, replays included: a repeat of three blank lines run
// four times (after the lines were met once) is 3 + 4 * 3 + the two markers.
TEST(PageCount, CountsTheLinesAPassCompiles) {
    const LineStore doc = document({"(", " ", " ", " ", ")04"});
    const PageCount count = count_page_pass(doc, RepeatState{}, 1, 5);
    EXPECT_EQ(count.codes, 0u);
    EXPECT_EQ(count.lines, 5u + 4u * 3u);
    EXPECT_EQ(count.over, PageOver::none);
}

// A limit passed names the line of the pass where it happened: the end
// marker whose repeat passes it, or the plain line that adds the last codes;
// the line limit holds for repeats that send nothing.
TEST(PageCount, StopsAtTheLineThatPassesALimit) {
    struct Case {
        std::vector<std::string> lines;
        PageLimits limits;
        PageOver over;
        int line;
    };
    const Case cases[] = {
        // 2 + 10 * 2 codes by the end marker (line 3), 23 in all.
        {{"#1", "#1", ")10", "#1"}, {23, 1000}, PageOver::none, 0},
        {{"#1", "#1", ")10", "#1"}, {22, 1000}, PageOver::codes, 4},
        {{"#1", "#1", ")10", "#1"}, {21, 1000}, PageOver::codes, 3},
        // Lines 2-3 met, then ten passes of them: the next line passes 22.
        {{"(", "#1", "#1", ")10", "#1", "#1"}, {22, 1000}, PageOver::codes, 5},
        {{" ", " ", ")99"}, {1000, 100}, PageOver::lines, 3},
        {{"#1", "#1", "#1"}, {2, 1000}, PageOver::codes, 3},
    };
    for (const Case& c : cases) {
        const PageCount count = count_page_pass(document(c.lines), RepeatState{}, 1,
                                                static_cast<int>(c.lines.size()), c.limits);
        EXPECT_EQ(count.over, c.over) << c.lines.size();
        EXPECT_EQ(count.over_line, c.line) << c.lines.size();
    }
}

// The widest FIL (rows 1 to 2277, 8 codes each), then end markers of 2277
// passes on every other line of the page, each replaying from slot 0 through
// the first one: 41 billion codes, counted at once, and stopped at the first
// end marker past the limit.
TEST(PageCount, RepeatsOfBillionsOfCodes) {
    std::vector<std::string> lines{"FIL 01 01 \xff\xff 40 R"};
    for (int n = 2; n <= LAST_SLOT; ++n) lines.push_back(")\xff\xff");
    const LineStore doc = document(lines);
    const PageCount capped = count_page_pass(doc, RepeatState{}, 1, LAST_SLOT);
    EXPECT_EQ(capped.over, PageOver::codes);
    EXPECT_EQ(capped.over_line, 2);
    EXPECT_GT(capped.codes, PAGE_CODE_LIMIT);

    const PageLimits none{UINT64_MAX, UINT64_MAX};
    const PageCount all = count_page_pass(doc, RepeatState{}, 1, LAST_SLOT, none);
    EXPECT_EQ(all.over, PageOver::none);
    // Line 2 replays line 1 2277 times; each later end marker meets line 1,
    // then line 2 (2277 passes, after which the end is line 2), then one
    // more pass of line 1.
    const uint64_t fil = 2277u * 8u;
    EXPECT_EQ(all.codes, fil + 2277u * fil + (LAST_SLOT - 2u) * (fil + 2277u * fil + fil));
}
}  // namespace

namespace {
bool same_count(const PageCount& a, const PageCount& b) {
    return a.codes == b.codes && a.lines == b.lines && a.over == b.over && a.over_line == b.over_line;
}

// One edit of the document between two counts.
struct Edit {
    const char* what;
    void (*apply)(LineStore& doc);
};

void set(LineStore& doc, int n, const std::string& text) {
    std::memset(doc.slot[n], ' ', LINE_WIDTH);
    std::memcpy(doc.slot[n], text.data(), std::min<size_t>(text.size(), LINE_WIDTH));
}
}  // namespace

// What earlier counts kept gives the count a fresh one gives, whatever line
// changed since: above a repeat, inside it, its markers, below it, only the
// positions no rule reads, lines moved by an insertion; counted as Enter
// counts (its own line), as End and F7 count (from line 1), and under limits.
TEST(PageCount, KeptSummariesCountAsAFreshCount) {
    const Edit edits[] = {
        {"nothing", [](LineStore&) {}},
        {"a line above the repeat", [](LineStore& d) { set(d, 1, "FIL 01 01 24 40 R"); }},
        {"a line inside the repeat", [](LineStore& d) { set(d, 4, "\"longer text here\""); }},
        {"the start marker moved", [](LineStore& d) { set(d, 3, " "); set(d, 2, "("); }},
        {"the count of the end marker", [](LineStore& d) { set(d, 6, ")99"); }},
        {"a nested repeat", [](LineStore& d) { set(d, 4, "("); set(d, 5, ")03"); }},
        {"a line below every marker", [](LineStore& d) { set(d, 9, "#123456"); }},
        {"positions 25-29 only", [](LineStore& d) { std::memcpy(d.slot[4] + LINE_TEXT, "XXXXX", 5); }},
        {"slot 0, which a repeat without start replays", [](LineStore& d) { set(d, 0, "\"ZERO\""); set(d, 3, " "); }},
        {"lines moved down by one",
         [](LineStore& d) { std::memmove(d.slot[2], d.slot[1], static_cast<size_t>(LAST_SLOT - 1) * LINE_WIDTH); set(d, 1, "CR"); }},
        {"lines moved up by one",
         [](LineStore& d) { std::memmove(d.slot[1], d.slot[2], static_cast<size_t>(LAST_SLOT - 1) * LINE_WIDTH); }},
        {"an end marker near the store's end", [](LineStore& d) { set(d, LAST_SLOT, ")50"); }},
    };
    const PageLimits limits[] = {PageLimits{UINT64_MAX, UINT64_MAX}, PageLimits{200, UINT64_MAX}, PageLimits{UINT64_MAX, 40}};
    for (const PageLimits& limit : limits) {
        LineStore doc = document({"\"AB\"", "CR", "(", "\"XYZ\"", "FIL 02 02 03 03 V", ")05", "\"after\"", ")02"});
        auto kept = std::make_unique<LineSummaries>();
        const RepeatState start{};
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.what);
            e.apply(doc);
            // Each line counted as Enter counts it, then the whole pass.
            for (int n = 0; n <= LAST_SLOT; n += n < 12 ? 1 : 97) {
                const PageCount fresh = count_page_pass(doc, start, n, n, limit);
                EXPECT_TRUE(same_count(count_page_pass(doc, start, n, n, limit, kept.get()), fresh)) << "line " << n;
            }
            for (int last : {5, 8, LAST_SLOT}) {
                const PageCount fresh = count_page_pass(doc, start, 1, last, limit);
                EXPECT_TRUE(same_count(count_page_pass(doc, start, 1, last, limit, kept.get()), fresh)) << "1.." << last;
            }
        }
    }
}

// The random pages of the other tests, edited one random line at a time and
// counted with what the earlier counts kept.
TEST(PageCount, KeptSummariesFollowRandomEdits) {
    std::mt19937 rng(30);
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(random_line(rng));
    LineStore doc = document(lines);
    auto kept = std::make_unique<LineSummaries>();
    RepeatState start{};
    for (int step = 0; step < 3000; ++step) {
        const int n = 1 + static_cast<int>(rng() % 40);
        set(doc, n, random_line(rng));
        const int first = rng() % 3 == 0 ? 1 : 1 + static_cast<int>(rng() % 40);
        const int last = first + static_cast<int>(rng() % 10);
        const PageLimits limit{rng() % 2 ? UINT64_MAX : 1000, rng() % 2 ? UINT64_MAX : 500};
        const PageCount fresh = count_page_pass(doc, start, first, last, limit);
        ASSERT_TRUE(same_count(count_page_pass(doc, start, first, last, limit, kept.get()), fresh))
            << "step " << step << ", lines " << first << ".." << last;
    }
}
