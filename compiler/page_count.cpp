#include "compiler/page_count.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "compiler/repeat_markers.h"
#include "compiler/rules.h"

PageLimits g_page_limits{};

namespace {
uint64_t add_sat(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t mul_sat(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

void count_code(void* ctx, int, uint8_t) { ++*static_cast<uint64_t*>(ctx); }

bool is_marker(LineRule r) { return r == LineRule::repeat_start || r == LineRule::repeat_end; }

// Slot n of `doc` as the summaries know it: read again (dry: the markers are
// recognised without running) when its text is not the one they were read
// from. Returns whether it was read again.
bool refresh(const LineStore& doc, int n, LineSummaries& k) {
    const auto i = static_cast<size_t>(n);
    const bool same = k.known[i] && std::memcmp(k.text.slot[i], doc.slot[i], LINE_TEXT) == 0;
    std::memcpy(k.text.slot[i], doc.slot[i], LINE_WIDTH);
    if (same) return false;
    uint64_t own = 0;
    const LineMatch m = match_line_rules(doc.slot[i], n, LineCompiler{&doc, nullptr, {count_code, nullptr, nullptr, &own}});
    k.known[i] = true;
    k.rule[i] = m.rule;
    k.field[i] = line_field(doc.slot[i], 1);
    k.own[i] = own;
    return true;
}

// Slots from..to-1 as the summaries know them, the first read again noted in
// `summed`. Slots all known and unchanged since are checked at once.
void refresh_range(const LineStore& doc, int from, int to, LineSummaries& k) {
    int n = from;
    if (from == 0 && k.known_below > 0) {
        const int known = std::min(k.known_below, to);
        if (std::memcmp(k.text.slot, doc.slot, static_cast<size_t>(known) * LINE_WIDTH) == 0) n = known;
    }
    for (; n < to; ++n)
        if (refresh(doc, n, k)) k.summed = std::min(k.summed, n);
    if (from == 0) k.known_below = std::max(k.known_below, to);
}

// The counting of one pass over slots 0 .. slots-1 (a repeat's passes never
// reach its end marker's line, so the slots up to the last line of the pass
// are all it needs): the lines' own codes, their sums so that a range of
// lines costs one subtraction, and the repeat state the markers change, a
// copy of the caller's. The repeat markers act as the rules make them act
// (compiler/repeat_markers.h); a pass over lines that hold no marker sends
// the same codes and leaves the repeat state as it was, so the remaining
// passes are counted by one multiplication.
struct Counter {
    const LineSummaries& k;
    const PageLimits& limits;
    RepeatState rs;
    int slots;
    uint64_t codes = 0;
    uint64_t lines = 0;
    PageOver over = PageOver::none;

    // A slot outside those known holds nothing a rule reads: no code, no marker.
    int clip(int n) const { return std::clamp(n, 0, slots); }
    uint64_t range_codes(int from, int to) const { return k.codes_before[clip(to)] - k.codes_before[clip(from)]; }
    bool range_has_marker(int from, int to) const { return k.markers_before[clip(to)] != k.markers_before[clip(from)]; }

    void add(uint64_t c, uint64_t l) {
        codes = add_sat(codes, c);
        lines = add_sat(lines, l);
        if (codes > limits.codes)
            over = PageOver::codes;
        else if (lines > limits.lines)
            over = PageOver::lines;
    }

    // The runner of the repeat markers.
    bool stopped() const { return over != PageOver::none; }
    void line(int n) {
        const bool known = n >= 0 && n < slots;
        add(known ? k.own[static_cast<size_t>(n)] : 0, 1);
        if (!known || over != PageOver::none) return;
        const auto i = static_cast<size_t>(n);
        if (k.rule[i] == LineRule::repeat_start)
            repeat_start(rs, n);
        else if (k.rule[i] == LineRule::repeat_end)
            repeat_end(rs, n, k.field[i], *this);
    }
    bool whole_pass(int from, int to) {
        if (over != PageOver::none) return true;
        if (range_has_marker(from, to)) return false;
        add(range_codes(from, to), to > from ? static_cast<uint64_t>(to - from) : 0);
        return true;
    }
    bool rest(int passes) {
        const int from = rs.loop_start_line, to = rs.loop_end_line;
        if (range_has_marker(from, to)) return false;
        const auto n = static_cast<uint64_t>(passes);
        add(mul_sat(n, range_codes(from, to)), mul_sat(n, to > from ? static_cast<uint64_t>(to - from) : 0));
        return true;
    }
};
}  // namespace

PageCount count_page_pass(const LineStore& doc, const RepeatState& repeat, int first, int last,
                          const PageLimits& limits, LineSummaries* kept) {
    std::unique_ptr<LineSummaries> own;
    if (kept == nullptr) {
        own = std::make_unique<LineSummaries>();
        kept = own.get();
    }
    LineSummaries& k = *kept;
    const int slots = std::clamp(last + 1, 0, LAST_SLOT + 1);
    // Only an end marker reads lines besides its own, and only those above
    // it: without one among first..last (Enter on most lines), those lines
    // are all the count reads, and their sums are not needed.
    const int from = std::clamp(first, 0, slots);
    refresh_range(doc, from, slots, k);
    bool replays = false;
    for (int n = from; n < slots && !replays; ++n) replays = k.rule[static_cast<size_t>(n)] == LineRule::repeat_end;
    if (replays) {
        refresh_range(doc, 0, from, k);
        for (int n = std::max(k.summed, 0); n < slots; ++n) {
            const auto i = static_cast<size_t>(n);
            k.codes_before[i + 1] = k.codes_before[i] + k.own[i];
            k.markers_before[i + 1] = static_cast<int16_t>(k.markers_before[i] + (is_marker(k.rule[i]) ? 1 : 0));
        }
        k.summed = std::max(k.summed, slots);
    }
    Counter c{k, limits, repeat, slots};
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
