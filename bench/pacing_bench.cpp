// Line pacing: how long End, F7 and Alt-F2 take over a page of a given number
// of codes on the built-in line, measured on the monotonic wall clock, against
// the line's own time of codes / (BAUD / 10) seconds.
//
//   pacing_bench end|f7|altf2 CODES [BAUD]
//
// BAUD (1200 when not given; 300, 4800 or 9600) is the line's speed, set as
// the speed change sets it.
// Prints one JSON object on standard output. The page is built on the
// recording line first so that it holds exactly CODES codes; then the real
// serial backend is opened with COM1 unset (the built-in line, paced in
// software by output/line_clock) and the command runs as the key table runs
// it. Alt-F2 replays a code file that F7 wrote beforehand without pacing.
// Everything happens in a fresh directory under $TMPDIR, removed at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/headless_console.h"
#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/compile_line.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_store.h"
#include "editor/screen_view.h"
#include "output/output_channel.h"
#include "output/page_commands.h"
#include "output/recording_line.h"
#include "output/serial_posix.h"

namespace {

void set_line(int n, const std::string& text) {
    unsigned char* s = line_slot(n);
    for (int j = 0; j < LINE_TEXT; ++j)
        s[j] = static_cast<unsigned char>(j < static_cast<int>(text.size()) ? text[static_cast<size_t>(j)] : ' ');
}

// Codes that line n sends, compiled on the recording line.
size_t line_codes(int n) {
    g_recording.sent.clear();
    g_edit.current_line = static_cast<int16_t>(n);
    compile_line();
    return g_recording.sent.size();
}

// A page of everyday lines, then one text line that brings it to exactly
// `target` codes, then the blank line under the cursor that Enter leaves:
// F7 (lines 1 .. last_line - 1) and End (1 .. last_line) send the same codes.
// Returns false when the target does not fit in the line store.
bool build_page(size_t target) {
    static const char* const kPattern[] = {
        "EFFACE",          "POS 02 05",        "CR",      "FB",     "DOUBLEH", "\"Titre de la page",
        "SIMPLEG",         "FIL 04 01 06 40 V", "POS 08 01", "DGRAPH", "#784512", "#78",
        "REP 10",          "FGRAPH",            "CJ",       "\"Une ligne de texte ici",
        "CRLF",            "HORM",              "FIL 10 01 20 40 B", "FIL 12 05 22 36 R",
    };
    constexpr size_t kPatternLines = sizeof kPattern / sizeof kPattern[0];
    blank_document();
    size_t total = 0;
    int n = 1;
    for (;; ++n) {
        if (n >= LAST_SLOT - 1) return false;
        set_line(n, kPattern[static_cast<size_t>(n - 1) % kPatternLines]);
        const size_t c = line_codes(n);
        if (total + c + 23 > target) {  // leave room for a closing text line
            set_line(n, "");
            break;
        }
        total += c;
    }
    // Quoted text of up to 23 characters closes the gap (a text line without
    // its closing quote would send all 24 positions, spaces included).
    while (total < target) {
        if (n >= LAST_SLOT - 1) return false;
        const size_t chars = std::min<size_t>(23, target - total);
        std::string text(1, '"');
        text.append(chars, 'x');
        text.push_back('"');
        set_line(n, text);
        total += line_codes(n);
        ++n;
    }
    g_edit.last_line = static_cast<int16_t>(n);  // the blank line after the page
    g_edit.current_line = static_cast<int16_t>(n);
    g_edit.top_line = static_cast<int16_t>(n);
    g_edit.cursor_row = WINDOW_TOP;
    g_edit.cursor_col = WINDOW_LEFT;
    g_edit.line_pos = 0;
    g_recording.sent.clear();
    size_t check = 0;
    for (int i = 1; i <= n; ++i) check += line_codes(i);
    return check == target && headless_beeps() == 0;
}

// Characters of the frame drawn from the state as it stands.
std::string screen_text(int row, int col, int len) {
    draw_screen();
    std::string s;
    for (int c = col; c < col + len; ++c) s += static_cast<char>(char_at(row, c));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int usage() {
    std::fputs("usage: pacing_bench end|f7|altf2 CODES [BAUD]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return usage();
    const int baud = argc == 4 ? static_cast<int>(std::strtol(argv[3], nullptr, 10)) : 1200;
    if (baud != 300 && baud != 1200 && baud != 4800 && baud != 9600) return usage();
    const std::string command = argv[1];
    if (command != "end" && command != "f7" && command != "altf2") return usage();
    const long target = std::strtol(argv[2], nullptr, 10);
    if (target <= 0) return usage();

    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vtxed-pacing-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
        std::perror("pacing_bench: temporary directory");
        return 1;
    }

    reset_all_state();
    headless_console_install();
    recording_line_install();
    if (!build_page(static_cast<size_t>(target))) {
        std::fprintf(stderr, "pacing_bench: cannot build a page of %ld codes\n", target);
        return 1;
    }
    if (command == "altf2") {
        compile_page_to_file();  // unpaced: only the file is wanted
        struct stat st{};
        if (stat(CODE_FILE, &st) != 0 || st.st_size != target) {
            std::fprintf(stderr, "pacing_bench: image.cod does not hold %ld codes\n", target);
            return 1;
        }
    }

    // The built-in line, whatever the caller's environment says.
    unsetenv("VTXED_COM1");
    unsetenv("VTXED_COM2");
    std::string error;
    if (!serial_ports_open(error)) {
        std::fprintf(stderr, "pacing_bench: %s\n", error.c_str());
        return 1;
    }
    set_line_baud(baud);
    init_port();
    const std::string label = serial_port_label(0);

    const uint64_t before = codes_sent_total();
    const auto start = std::chrono::steady_clock::now();
    if (command == "end") {
        estimate_time();
    } else if (command == "f7") {
        compile_page_to_file();
    } else {
        replay_code_file();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t codes = codes_sent_total() - before;
    serial_ports_close();

    const std::string estimate = command == "end" ? screen_text(SECONDS_ROW, SECONDS_COL, 8) : "";
    const double line_seconds = static_cast<double>(codes) / line_codes_per_second();
    std::printf("{\"command\": \"%s\", \"line\": \"%s\", \"codes\": %llu, \"seconds\": %.6f, "
                "\"line_seconds\": %.6f, \"ratio\": %.6f, \"estimate\": \"%s\", \"beeps\": %d, \"baud\": %d}\n",
                command.c_str(), label.c_str(), static_cast<unsigned long long>(codes), seconds, line_seconds,
                line_seconds > 0 ? seconds / line_seconds : 0.0, estimate.c_str(), headless_beeps(), baud);

    unlink(CODE_FILE);
    if (chdir("/") != 0 || rmdir(dir.c_str()) != 0) std::perror("pacing_bench: removing the temporary directory");
    return 0;
}
