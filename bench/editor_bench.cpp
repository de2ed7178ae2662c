// The editor's keys at 122x26, where the built-in terminal shows the page
// beside the editor and marks the cells the cursor's line draws: the work of
// one key up to the frame the terminal receives, in process.
//
// Pages (a third, the moving page, below): one whose repeats send 1,311,000 codes above the lines typed on
// (three repeats of a full-page FIL, 2,277 passes each: more than the marks
// decode, which stop at a million codes), and a plain one of 999 lines of
// text and positionings. On each: a first look at the cursor's line (timed
// apart: the decoding of everything above it), then a fixed mix of keys on
// the lines under the repeats: characters typed, Backspace, arrows up and
// down over 30 lines, Home. Each key is timed from its dispatch to the bytes
// of the frame: the command, the status row, the preview with its marks
// composed into a 122x26 grid, and the diff written as terminal bytes. Only
// the write to the terminal is left out.
//
// usage: editor_bench        Prints one JSON object on standard output.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/headless_console.h"
#include "console/term_render.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_store.h"
#include "editor/preview.h"
#include "editor/status_row.h"
#include "output/recording_line.h"

namespace {

constexpr int COLS = 122, ROWS = 26;

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void load(const std::vector<std::string>& lines) {
    reset_all_state();
    headless_console_install();
    recording_line_install();
    console_set_window_size(COLS, ROWS);
    blank_document();
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(LAST_SLOT); ++i)
        std::memcpy(line_slot(static_cast<int>(i) + 1), lines[i].data(), std::min<size_t>(lines[i].size(), LINE_TEXT));
    g_edit.last_line = static_cast<int16_t>(std::min<size_t>(lines.size(), LAST_SLOT));
}

std::vector<std::string> repeats_page() {
    std::vector<std::string> p = {"EFFACE"};
    for (int k = 0; k < 3; ++k) {
        p.push_back("(");
        p.push_back("FIL 01 01 24 40 B");
        p.push_back(")\xff\xff");  // the widest count the field gives: 2,277 passes
    }
    for (int n = 0; n < 40; ++n) p.push_back(n % 2 ? "\"Ligne de texte\"" : "POS 10 05");
    return p;
}

// A repeat whose every pass changes the screen (25 lines of text moving on,
// one that rings), 2,277 passes: capped at the marks' million codes. The
// keys on its last text line edit the repeat, so the marks of each line
// from its end marker on decode it again, in slices over frames.
std::vector<std::string> moving_page() {
    std::vector<std::string> p = {"EFFACE", "("};
    for (int n = 0; n < 25; ++n) p.push_back(n == 0 ? "\"Texte qui sonne\x07\"" : "\"Texte qui avance\"");
    p.push_back(")\xff\xff");
    for (int n = 0; n < 40; ++n) p.push_back(n % 2 ? "\"Ligne de texte\"" : "POS 10 05");
    return p;
}

std::vector<std::string> plain_page() {
    std::vector<std::string> p;
    for (int n = 0; n < LAST_SLOT; ++n) p.push_back(n % 3 ? "\"Texte de la page\"" : "POS 05 10");
    return p;
}

struct Frame {
    std::vector<TermCell> grid = std::vector<TermCell>(static_cast<size_t>(COLS * ROWS));
    TermScreen shown;
    std::string bytes;
    void draw() {
        update_status_row();
        compose_frame(g_console.cells, grid.data(), COLS, ROWS, preview_draw, nullptr, 0,
                      g_console.status_used ? g_console.status_cells : nullptr, 0, 0, g_console.status_cols);
        bytes.clear();
        term_render_frame(shown, grid.data(), COLS, ROWS, true, bytes);
    }
};

// One key as the command loop runs it: a plain key's byte, or 0x100 + a scan code.
void run_key(int key) {
    status_key_read();
    if (key >= 0x100)
        dispatch_scan(key - 0x100);
    else
        dispatch_plain_key(key);
}

std::vector<int> key_mix() {
    std::vector<int> keys;
    const int up = 0x100 + SCAN_UP, down = 0x100 + SCAN_DOWN, home = 0x100 + SCAN_HOME;
    for (int round = 0; round < 20; ++round) {
        for (const char* p = "\"BONJOUR LE MINITEL\""; *p; ++p) keys.push_back(*p);
        keys.push_back(8);
        keys.push_back(8);
        keys.push_back(home);
        for (int i = 0; i < 15; ++i) keys.push_back(round % 2 ? up : down);
    }
    return keys;
}

// For the moving page, the cursor after the opening quote of the repeated
// text: letters typed and erased there (each edits the repeat), then the
// arrows down under the repeat and up again.
std::vector<int> repeat_edit_mix() {
    std::vector<int> keys;
    const int up = 0x100 + SCAN_UP, down = 0x100 + SCAN_DOWN;
    for (int round = 0; round < 20; ++round) {
        for (const char* p = "ABCDEF"; *p; ++p) keys.push_back(*p);
        for (int i = 0; i < 6; ++i) keys.push_back(8);
        for (int i = 0; i < 3; ++i) keys.push_back(down);
        for (int i = 0; i < 3; ++i) keys.push_back(up);
    }
    return keys;
}

struct Result {
    double first_ms;
    double complete_ms;  // the first frame and the frames after it until the marks are complete
    double settle_ms;    // the slowest key to the frame whose marks are complete
    int settle_frames;   // the most frames a key's marks took
    double median_ms, p99_ms, max_ms;
    size_t keys;
};

Result run(const std::vector<std::string>& page, int cursor_line, const std::vector<int>& keys, int column = 0) {
    load(page);
    preview_install();
    // The cursor on the first line under the page's head, as the arrows leave it.
    const int top = std::max(1, cursor_line - (WINDOW_BOTTOM - WINDOW_TOP));
    place_edit_cursor(WINDOW_LEFT + column, WINDOW_TOP + cursor_line - top, top);
    Frame f;
    auto t0 = std::chrono::steady_clock::now();
    f.draw();
    const double first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    while (preview_marks_pending()) f.draw();
    const double complete = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::vector<double> ms;
    double settle = 0;
    int frames = 1;
    for (int key : keys) {
        t0 = std::chrono::steady_clock::now();
        run_key(key);
        f.draw();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // The frames the terminal then asks for while no key comes, until the marks are complete.
        int n = 1;
        for (; preview_marks_pending(); ++n) f.draw();
        settle = std::max(settle, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        frames = std::max(frames, n);
    }
    preview_uninstall();
    return Result{first, complete, settle, frames, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0), ms.size()};
}

void print(const char* name, const Result& r, bool comma) {
    std::printf("  \"%s\": {\"first_ms\": %.3f, \"complete_ms\": %.3f, \"settle_ms\": %.3f, \"settle_frames\": %d, "
                "\"keys\": %zu, \"median_ms\": %.4f, \"p99_ms\": %.4f, \"max_ms\": %.4f}%s\n",
                name, r.first_ms, r.complete_ms, r.settle_ms, r.settle_frames, r.keys, r.median_ms, r.p99_ms, r.max_ms, comma ? "," : "");
}

}  // namespace

int main() {
    const Result repeats = run(repeats_page(), 12, key_mix());
    const Result plain = run(plain_page(), 500, key_mix());
    const Result moving = run(moving_page(), 27, repeat_edit_mix(), 1);
    std::printf("{\n");
    print("repeats", repeats, true);
    print("moving", moving, true);
    print("plain", plain, false);
    std::printf("}\n");
    return 0;
}
