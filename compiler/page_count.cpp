#include "compiler/page_count.h"

#include <algorithm>
#include <vector>

#include "compiler/rules.h"

PageLimits g_page_limits{};

namespace {
uint64_t add_sat(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t mul_sat(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

void count_code(void* ctx, int, uint8_t) { ++*static_cast<uint64_t*>(ctx); }

// The counting of one pass: the lines' own codes, dry, once each; prefix sums
// over them so that a range of lines costs one subtraction; and the repeat
// state the markers change, a copy of the caller's.
struct Counter {
    const PageLimits& limits;
    RepeatState rs;
    // Slots 0 .. slots-1 are known; codes_before[n] and markers_before[n]
    // sum the slots below n. A repeat's passes never reach its end marker's
    // line, so the slots up to the last line of the pass are all it needs.
    int slots = 0;
    std::vector<uint64_t> codes_before;
    std::vector<int> markers_before;
    std::vector<LineRule> rule;
    std::vector<int16_t> field;  // an end marker's count, as the rule reads it
    uint64_t codes = 0;
    uint64_t lines = 0;
    PageOver over = PageOver::none;

    // Slots `from` to slots - 1 are read; a count never visits the others.
    Counter(const LineStore& doc, const RepeatState& start, int from, int slot_count, const PageLimits& l)
        : limits(l), rs(start) {
        slots = std::clamp(slot_count, 0, LAST_SLOT + 1);
        codes_before.assign(static_cast<size_t>(slots) + 1, 0);
        markers_before.assign(static_cast<size_t>(slots) + 1, 0);
        rule.assign(static_cast<size_t>(slots), LineRule::none);
        field.assign(static_cast<size_t>(slots), 0);
        for (int n = std::max(from, 0); n < slots; ++n) {
            unsigned char work[LINE_TEXT];
            store_line_text(doc, n, work);
            uint64_t own = 0;
            // A dry run: the markers are recognised without running.
            const LineMatch m = match_line_rules(work, n, LineCompiler{&doc, nullptr, {count_code, nullptr, nullptr, &own}});
            const auto i = static_cast<size_t>(n);
            rule[i] = m.rule;
            field[i] = line_field(work, 1);
            const bool marker = m.rule == LineRule::repeat_start || m.rule == LineRule::repeat_end;
            codes_before[i + 1] = codes_before[i] + own;
            markers_before[i + 1] = markers_before[i] + (marker ? 1 : 0);
        }
    }

    // A slot outside those known holds nothing a rule reads: no code, no marker.
    int clip(int n) const { return std::clamp(n, 0, slots); }
    uint64_t range_codes(int from, int to) const { return codes_before[clip(to)] - codes_before[clip(from)]; }
    bool range_has_marker(int from, int to) const { return markers_before[clip(to)] != markers_before[clip(from)]; }

    void add(uint64_t c, uint64_t l) {
        codes = add_sat(codes, c);
        lines = add_sat(lines, l);
        if (codes > limits.codes)
            over = PageOver::codes;
        else if (lines > limits.lines)
            over = PageOver::lines;
    }

    void line(int n);
    void end_marker(int n);
    void pass();
};

void Counter::line(int n) {
    const bool known = n >= 0 && n < slots;
    add(known ? range_codes(n, n + 1) : 0, 1);
    if (!known || over != PageOver::none) return;
    const auto i = static_cast<size_t>(n);
    if (rule[i] == LineRule::repeat_start) {
        rs.loop_start_line = static_cast<int16_t>(n + 1);
        rs.pass_count = 0;
    } else if (rule[i] == LineRule::repeat_end) {
        rs.loop_end_line = static_cast<int16_t>(n);
        rs.pass_count = field[i];
        end_marker(n);
    }
}

// The end marker's passes, as the rule runs them: pass_index from 1 while
// below pass_count (both may be changed by the markers a pass meets), then
// one more pass.
void Counter::end_marker(int) {
    rs.pass_index = 1;
    while (rs.pass_index < rs.pass_count && over == PageOver::none) {
        const int from = rs.loop_start_line;
        const int to = rs.loop_end_line;
        if (!range_has_marker(from, to)) {
            // The remaining passes of the loop are all this one.
            const uint64_t passes = static_cast<uint64_t>(rs.pass_count - rs.pass_index);
            const uint64_t length = to > from ? static_cast<uint64_t>(to - from) : 0;
            add(mul_sat(passes, range_codes(from, to)), mul_sat(passes, length));
            rs.pass_index = rs.pass_count;
            break;
        }
        pass();
        ++rs.pass_index;
    }
    if (over == PageOver::none) pass();
}

// One pass: the lines from loop_start_line while below loop_end_line, which
// is read afresh at each step since a nested end marker may change it.
void Counter::pass() {
    const int from = rs.loop_start_line;
    if (!range_has_marker(from, rs.loop_end_line)) {
        const int to = rs.loop_end_line;
        add(range_codes(from, to), to > from ? static_cast<uint64_t>(to - from) : 0);
        return;
    }
    for (int n = from; n < rs.loop_end_line && over == PageOver::none; ++n) line(n);
}
}  // namespace

PageCount count_page_pass(const LineStore& doc, const RepeatState& repeat, int first, int last,
                          const PageLimits& limits) {
    // Only an end marker reads lines besides its own, and only those above
    // it: without one among first..last (Enter on most lines), those lines
    // are all the count reads.
    bool replays = false;
    for (int n = std::max(first, 0); n <= std::min(last, LAST_SLOT) && !replays; ++n) {
        unsigned char work[LINE_TEXT];
        store_line_text(doc, n, work);
        replays = match_line_rules(work, n, LineCompiler{&doc, nullptr, {}}).rule == LineRule::repeat_end;
    }
    Counter c(doc, repeat, replays ? 0 : first, last + 1, limits);
    PageCount out{0, 0, PageOver::none, 0};
    for (int n = first; n <= last; ++n) {
        c.line(n);
        if (c.over != PageOver::none) {
            out.over = c.over;
            out.over_line = n;
            break;
        }
    }
    out.codes = c.codes;
    out.lines = c.lines;
    return out;
}
