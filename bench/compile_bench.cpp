// Compile speed without pacing: codes produced per second by compile_line over
// whole pages, on the recording line. The line itself carries 120 codes a
// second; x_line is how many times faster than the line the compiler runs.
// bench/run.sh reads the counters from --benchmark_out (JSON).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "compiler/page_count.h"
#include "console/headless_console.h"
#include "editor/compile_line.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_store.h"
#include "output/output_channel.h"
#include "output/recording_line.h"

namespace {

constexpr double kLineRate = 120.0;  // codes a second at 1200 baud, 10 bits a code

void load_page(const std::vector<std::string>& lines) {
    reset_all_state();
    headless_console_install();
    recording_line_install();
    blank_document();
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(LAST_SLOT); ++i) {
        unsigned char* s = line_slot(static_cast<int>(i) + 1);
        for (size_t j = 0; j < static_cast<size_t>(LINE_TEXT) && j < lines[i].size(); ++j)
            s[j] = static_cast<unsigned char>(lines[i][j]);
    }
    g_edit.last_line = static_cast<int16_t>(std::min<size_t>(lines.size(), LAST_SLOT));
}

// One page pass, as End runs it: lines 1..last_line. The loop is timed on the
// wall clock here so that both counters are plain numbers (codes a second, and
// that rate over the line's) rather than rates Google Benchmark would suffix
// with "/s".
void run_page(benchmark::State& state, const std::vector<std::string>& lines) {
    load_page(lines);
    size_t codes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        g_recording.sent.clear();
        for (g_edit.current_line = 1; g_edit.current_line <= g_edit.last_line; ++g_edit.current_line)
            compile_line();
        codes += g_recording.sent.size();
        benchmark::DoNotOptimize(g_recording.sent.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = seconds > 0 ? static_cast<double>(codes) / seconds : 0.0;
    state.counters["codes/s"] = rate;
    state.counters["x_line"] = rate / kLineRate;
    state.counters["codes/page"] = static_cast<double>(g_recording.sent.size());
    state.counters["lines"] = static_cast<double>(g_edit.last_line);
    // Every line of these pages is recognised: a beep means the page is wrong.
    if (headless_beeps() != 0) state.SkipWithError("a line of the page was not recognised");
}

std::vector<std::string> repeat(const std::vector<std::string>& pattern, size_t n) {
    std::vector<std::string> out;
    while (out.size() < n) out.insert(out.end(), pattern.begin(), pattern.end());
    out.resize(n);
    return out;
}

void BM_FixedKeywords(benchmark::State& s) {
    run_page(s, repeat({"EFFACE", "CR", "FB", "DOUBLET", "HORH", "VERG", "CRLF", "MASQOFF", "DEBROLL"}, 100));
}
void BM_FilRectangles(benchmark::State& s) {
    run_page(s, repeat({"FIL 01 01 24 40 B", "FIL 24 40 01 01 R", "FIL 05 10 08 30 V"}, 100));
}
void BM_Mosaics(benchmark::State& s) { run_page(s, repeat({"DGRAPH", "#784512", "#78", "#12", "#45"}, 100)); }
void BM_Text(benchmark::State& s) {
    run_page(s, repeat({"POS 05 10", "\"Bonjour, videotex!\"", "\"Une ligne sans fin      "}, 100));
}
void BM_RepeatLoops(benchmark::State& s) {
    run_page(s, repeat({"(", "CR", "\"ABC\"", ")05"}, 100));
}
void BM_FullDocument(benchmark::State& s) {
    run_page(s, repeat({"EFFACE", "POS 01 01", "FIL 02 01 04 40 B", "DGRAPH", "#784512", "FGRAPH",
                        "\"Titre de la page\"", "CR", "REP 20", "(", "HORM", ")02", "CRLF"},
                       LAST_SLOT));
}

// The count F7, End, Enter and vtxsrc compile make before sending: the
// widest FIL (2277 rows) and 998 end markers of 2277 passes, 41 billion codes,
// counted whole (no limit) on the wall clock, in milliseconds a count.
void BM_CountBillionsOfCodes(benchmark::State& state) {
    std::vector<std::string> lines{"FIL 01 01 \xff\xff 40 R"};
    while (lines.size() < static_cast<size_t>(LAST_SLOT)) lines.push_back(")\xff\xff");
    load_page(lines);
    PageCount count{};
    size_t runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        count = count_page_pass(g_lines, g_repeat, 1, LAST_SLOT, PageLimits{UINT64_MAX, UINT64_MAX});
        benchmark::DoNotOptimize(count);
        ++runs;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["ms/count"] = runs > 0 ? 1000.0 * seconds / static_cast<double>(runs) : 0.0;
    state.counters["codes/page"] = static_cast<double>(count.codes);
}

BENCHMARK(BM_FixedKeywords);
BENCHMARK(BM_FilRectangles);
BENCHMARK(BM_Mosaics);
BENCHMARK(BM_Text);
BENCHMARK(BM_RepeatLoops);
BENCHMARK(BM_FullDocument);
BENCHMARK(BM_CountBillionsOfCodes);

}  // namespace

BENCHMARK_MAIN();
