// The built-in videotex terminal without a line: bytes a second through the
// decoder over a long stream of the composer's own codes, and pictures a
// second for a full page (the picture rendered, then written as a PNG file), and the inline
// pictures of the preview (sixel, kitty): time and bytes a picture.
// bench/run.sh reads the counters from --benchmark_out (JSON).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/headless_console.h"
#include "editor/compile_line.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_store.h"
#include "output/recording_line.h"
#include "videotex/vtx_inline_picture.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_picture.h"

namespace {

// The codes End would send for these source lines.
std::vector<uint8_t> compile_page(const std::vector<std::string>& lines) {
    reset_all_state();
    headless_console_install();
    recording_line_install();
    blank_document();
    const size_t n = std::min<size_t>(lines.size(), LAST_SLOT);
    for (size_t i = 0; i < n; ++i) {
        unsigned char* s = line_slot(static_cast<int>(i) + 1);
        for (size_t j = 0; j < static_cast<size_t>(LINE_TEXT) && j < lines[i].size(); ++j)
            s[j] = static_cast<unsigned char>(lines[i][j]);
    }
    g_edit.last_line = static_cast<int16_t>(n);
    for (g_edit.current_line = 1; g_edit.current_line <= g_edit.last_line; ++g_edit.current_line) compile_line();
    return g_recording.sent;
}

std::string two_digits(int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); }

// Every cell of rows 1..24 written: a blue background, twelve rows of text in
// two colours and double height on one of them, twelve rows of mosaics.
std::vector<std::string> full_page() {
    std::vector<std::string> p = {"EFFACE", "FIL 01 01 24 40 B"};
    static const char* const kColours[] = {"CJ", "CL", "CC", "CV"};
    for (int r = 1; r <= 12; ++r) {
        p.push_back("POS " + two_digits(r) + " 01");
        p.push_back(kColours[r % 4]);
        if (r == 6) p.push_back("DOUBLEH");
        p.push_back("\"Ligne " + two_digits(r) + " du texte, \"");
        p.push_back("\"suite de la ligne " + two_digits(r) + "\"");
        if (r == 6) p.push_back("SIMPLEG");
    }
    for (int r = 13; r <= 24; ++r) {
        p.push_back("POS " + two_digits(r) + " 01");
        p.push_back(kColours[r % 4]);
        p.push_back("DGRAPH");
        p.push_back(r % 2 ? "#784512" : "#7812");
        p.push_back("REP 19");
        p.push_back(r % 2 ? "#45" : "#7845");
        p.push_back("REP 19");
        p.push_back("FGRAPH");
    }
    return p;
}

// A long stream: pages of every kind, one after the other, as a session of
// End and Alt-F2 would send them.
std::vector<uint8_t> long_stream() {
    std::vector<uint8_t> page = compile_page(full_page());
    const std::vector<uint8_t> frames = compile_page({"EFFACE", "POS 03 05", "HORH", "REP 30", "POS 10 05", "VERG",
                                                      "POS 05 10", "\"Cadre et texte\"", "CRLF", "DCLIGN", "\"!\"",
                                                      "FCLIGN", "(", "CRLF", "\"ligne\"", ")10"});
    page.insert(page.end(), frames.begin(), frames.end());
    std::vector<uint8_t> stream;
    while (stream.size() < 4u << 20) stream.insert(stream.end(), page.begin(), page.end());
    return stream;
}

void BM_DecodeStream(benchmark::State& state) {
    static const std::vector<uint8_t> stream = long_stream();
    VtxDecoder d{};
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vtx_reset(d);
        vtx_feed(d, stream.data(), stream.size());
        bytes += stream.size();
        benchmark::DoNotOptimize(d.screen.cells);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["bytes/s"] = seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
    state.counters["bytes/pass"] = static_cast<double>(stream.size());
}

void BM_RenderPng(benchmark::State& state) {
    const std::vector<uint8_t> page = compile_page(full_page());
    VtxDecoder d{};
    vtx_reset(d);
    vtx_feed(d, page.data(), page.size());
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vtxed-bench-" +
                             std::to_string(getpid()) + ".png";
    VtxPictureOptions options;  // scale 2: 640 x 500
    VtxPicture picture;
    std::string error;
    size_t pictures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vtx_render_picture(d.screen, options, picture);
        if (!vtx_write_png(path, picture, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        ++pictures;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["pictures/s"] = seconds > 0 ? static_cast<double>(pictures) / seconds : 0.0;
    state.counters["width"] = picture.width;
    state.counters["height"] = picture.height;
    state.counters["page_codes"] = static_cast<double>(page.size());
    std::remove(path.c_str());
}

// The full page as the preview draws it inline: rendered at the scale, then encoded. Argument 0:
// 0 sixel, 1 kitty; argument 1: the scale.
void BM_InlinePicture(benchmark::State& state) {
    const std::vector<uint8_t> page = compile_page(full_page());
    VtxDecoder d{};
    vtx_reset(d);
    vtx_feed(d, page.data(), page.size());
    VtxPictureOptions options;
    options.scale = static_cast<int>(state.range(1));
    const bool sixel = state.range(0) == 0;
    VtxPicture picture;
    size_t pictures = 0;
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vtx_render_picture(d.screen, options, picture);
        const std::string out = sixel ? vtx_sixel(picture) : vtx_kitty(picture, VtxKittyPlacement{});
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
        ++pictures;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["ms/picture"] = pictures > 0 ? seconds * 1000.0 / static_cast<double>(pictures) : 0.0;
    state.counters["bytes/picture"] = static_cast<double>(bytes);
    state.counters["width"] = picture.width;
    state.counters["height"] = picture.height;
    state.counters["kitty"] = sixel ? 0 : 1;
}

BENCHMARK(BM_DecodeStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlinePicture)->Args({0, 1})->Args({0, 2})->Args({1, 1})->Args({1, 2})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
