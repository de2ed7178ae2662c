// The import over a folder of real pages: every file is imported into source
// lines, the lines are compiled back as a whole-page pass does, and both code
// streams are decoded on the built-in terminal. Prints how many pages import,
// how many compile back byte for byte (and on 7 bits), how many draw the same
// screen (and leave the same model), the styles chosen and the lines a page
// needs.
//
// usage: import_corpus DIR [--list]   (--list names every page that differs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/import.h"
#include "console/headless_console.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_store.h"
#include "output/output_channel.h"
#include "output/page_commands.h"
#include "output/recording_line.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_model.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Resets the editor, console and recording line on each call, so no page inherits repeat or line
// state from the one before. The result is what the recording line captured; `beeps` receives the
// number of unmatched lines.
Bytes compile_lines(const std::vector<SourceLine>& lines, int& beeps) {
    reset_all_state();
    headless_console_install();
    recording_line_install();
    blank_document();
    // Slots count from 1, so lines[0] goes to slot 1. The loop has no bound of its own: main
    // passes only lists from an import that reported ok.
    for (size_t i = 0; i < lines.size(); ++i)
        std::memcpy(line_slot(static_cast<int>(i) + 1), lines[i].data(), LINE_TEXT);
    g_edit.last_line = static_cast<int16_t>(lines.size() + 1);
    beeps = run_page_pass(PagePass{1, static_cast<int>(lines.size()), nullptr, nullptr, nullptr}).unmatched;
    return g_recording.sent;
}

// Decoded on the heap: a decoder holds a whole screen.
void decode(const Bytes& b, VtxDecoder& d) {
    // The same two decoders serve every page, so without the reset a page would be drawn over the
    // previous one.
    vtx_reset(d);
    vtx_feed(d, b.data(), b.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: import_corpus DIR [--list]\n");
        return 2;
    }
    const bool list = argc > 2 && std::strcmp(argv[2], "--list") == 0;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Errors land in `ec` instead of throwing. One that stops the walk makes the check below end
    // the run, even if some files were already collected.
    for (auto it = std::filesystem::recursive_directory_iterator(argv[1], ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().filename() != "README.md") files.push_back(it->path());
    if (ec || files.empty()) {
        std::fprintf(stderr, "import_corpus: no pages under %s\n", argv[1]);
        return 1;
    }
    // Directory order is unspecified; sorting keeps the --list output in the same order from run
    // to run.
    std::sort(files.begin(), files.end());

    int imported = 0, identical = 0, identical7 = 0, same = 0, same_model = 0, beeping = 0, too_big = 0;
    int styles[3] = {0, 0, 0};
    std::vector<int> line_counts;
    int most_needed = 0;
    auto* a = new VtxDecoder;
    auto* b = new VtxDecoder;
    // This clock covers reading, compiling, decoding and comparing too; import_seconds adds up
    // import_page alone.
    const auto start = std::chrono::steady_clock::now();
    double import_seconds = 0;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const Bytes page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto t0 = std::chrono::steady_clock::now();
        const ImportResult r = import_page(page.data(), page.size());
        import_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A refused page has no lines to compile back, so it skips every comparison and does not
        // affect the exit status.
        if (!r.ok) {
            ++too_big;
            most_needed = std::max(most_needed, r.needed);
            if (list) std::printf("too big (%d lines): %s\n", r.needed, path.c_str());
            continue;
        }
        ++imported;
        // The style is used directly as an index, so it must stay within 0 to 2, in the order
        // printed below: readable, compact, packed.
        ++styles[r.style];
        line_counts.push_back(static_cast<int>(r.lines.size()));
        int beeps = 0;
        const Bytes back = compile_lines(r.lines, beeps);
        if (beeps != 0) ++beeping;
        if (back == page) ++identical;
        // Equal sizes are required first, which also keeps page[i] in range. The mask drops the
        // top bit, so 0x8C and 0x0C count as equal here but not in the byte-for-byte test.
        bool same7 = back.size() == page.size();
        for (size_t i = 0; same7 && i < back.size(); ++i) same7 = (back[i] & 0x7F) == (page[i] & 0x7F);
        if (same7) ++identical7;
        decode(page, *a);
        decode(back, *b);
        char diff[128];
        // An empty description means the screens match; otherwise `diff` holds the text that
        // --list prints.
        if (vtx_screen_difference(a->screen, b->screen, diff, sizeof diff)[0] == '\0')
            ++same;
        else if (list)
            std::printf("differs (%s): %s\n", diff, path.c_str());
        if (vtx_same_model(a->screen, b->screen)) ++same_model;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    delete a;
    delete b;

    std::sort(line_counts.begin(), line_counts.end());
    const size_t m = line_counts.size();
    // An even count averages the two middle values: 3, 5, 8, 10 gives 6.5. No imported page gives
    // 0.
    const double median =
        m == 0 ? 0 : (m % 2 ? line_counts[m / 2] : (line_counts[m / 2 - 1] + line_counts[m / 2]) / 2.0);
    std::printf("pages                          %zu\n", files.size());
    std::printf("import                         %d\n", imported);
    std::printf("  readable / compact / packed  %d / %d / %d\n", styles[0], styles[1], styles[2]);
    std::printf("too big (more than %d lines)  %d%s\n", IMPORT_MAX_LINES, too_big,
                too_big ? (" (the largest needs " + std::to_string(most_needed) + ")").c_str() : "");
    std::printf("recompile byte-identical       %d\n", identical);
    std::printf("  identical on 7 bits          %d\n", identical7);
    std::printf("render the same screen         %d\n", same);
    std::printf("  the same model, every field  %d\n", same_model);
    std::printf("with an unrecognised line      %d\n", beeping);
    std::printf("lines per page, median         %.1f (max %d)\n", median, m ? line_counts.back() : 0);
    std::printf("time                           %.1f s (import alone %.2f s)\n", seconds, import_seconds);
    // Success depends on the drawn screen and on recognised lines only. Differing bytes, a
    // differing model or pages too big to import are reported but still return 0.
    return same == imported && beeping == 0 ? 0 : 1;
}
