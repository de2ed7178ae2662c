// history_bench: the memory the undo history holds against its bound.
//
// Runs the editor headless, each kind of step in a session of its own: a
// character typed on line after line (the smallest step), F3 and F4 in turn
// (steps that move the lines below them) and loads of two 999-line pages in
// turn (the largest steps, with their file). At each mark it reads the
// resident memory (VmRSS) and prints, as JSON, the steps kept, the bytes the
// history counts and the growth of the resident memory since before the
// first step; make bench compares the largest growth with HISTORY_BYTES.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "console/headless_console.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "editor/line_store.h"
#include "editor/source_file.h"
#include "output/recording_line.h"

namespace {
long rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long value = 0;
            in >> value;
            return value;
        }
        in.ignore(4096, '\n');
    }
    return -1;
}

void start() {
    reset_all_state();
    headless_console_install();
    recording_line_install();
    program_start();
    reset_history();
}

// A character typed on line 1, 2, ... 900, then again from line 1: each is
// a step of its own (typing merges only on one line).
void typed_step(long i) {
    show_edit_line(1 + static_cast<int>(i % 900), 0);
    dispatch_plain_key('A' + static_cast<int>(i % 26));
}

// F3 then F4 on a page of 60 lines: each moves the lines below the cursor.
void line_step(long i) {
    if (i == 0) {
        for (int n = 1; n <= 60; ++n) std::snprintf(reinterpret_cast<char*>(line_slot(n)), LINE_TEXT, "CR %d", n);
        g_edit.last_line = 60;
        reset_history();
    }
    show_edit_line(1 + static_cast<int>(i % 50), 0);
    dispatch_scan(i % 2 == 0 ? SCAN_F3 : SCAN_F4);
}

// Two full pages loaded in turn.
void load_step(long i) {
    if (i == 0) {
        for (const char page : {'a', 'b'}) {
            std::ofstream out(page == 'a' ? "history-bench-a.src" : "history-bench-b.src", std::ios::binary);
            for (int n = 1; n <= 999; ++n) {
                char record[LINE_TEXT + 1];
                std::snprintf(record, sizeof record, "\"%c%-23d", page, n);
                out.write(record, LINE_TEXT);
            }
        }
    }
    // F9 as typed: the prompt reads the name.
    headless_push_keys(i % 2 == 0 ? "history-bench-a.src\r" : "history-bench-b.src\r");
    dispatch_scan(SCAN_F9);
}

using StepFn = void (*)(long);


void run_session(const char* kind, StepFn step, const std::vector<long>& marks) {
    start();
    const long before = rss_kib();
    std::printf("{\"kind\": \"%s\", \"points\": [", kind);
    long done = 0;
    for (size_t k = 0; k < marks.size(); ++k) {
        for (; done < marks[k]; ++done) step(done);
        std::printf("%s{\"steps\": %ld, \"kept\": %zu, \"dropped\": %zu, \"counted_bytes\": %zu, \"rss_growth_kib\": %ld}",
                    k == 0 ? "" : ", ", marks[k], history_undo_depth(), history_steps_dropped(), history_bytes(),
                    rss_kib() - before);
    }
    std::printf("]}");
}

struct Session {
    const char* kind;
    StepFn step;
    std::vector<long> marks;
};
const Session kSessions[] = {
    {"typed", typed_step, {50000, 100000, 200000}},
    {"lines", line_step, {50000, 100000, 200000}},
    {"loads", load_step, {100, 200, 400}},
};
}  // namespace

// With a kind, runs that session; without, runs each in a process of its
// own (memory freed by one session stays resident and would hide the next
// one's growth), and prints their results as one JSON object.
int main(int argc, char** argv) {
    if (argc == 2) {
        for (const Session& s : kSessions)
            if (std::strcmp(argv[1], s.kind) == 0) {
                run_session(s.kind, s.step, s.marks);
                std::printf("\n");
                std::remove("history-bench-a.src");
                std::remove("history-bench-b.src");
                return 0;
            }
        std::fprintf(stderr, "history_bench: unknown kind %s\n", argv[1]);
        return 2;
    }
    std::printf("{\"bound_bytes\": %zu, \"sessions\": [\n", HISTORY_BYTES);
    std::fflush(stdout);
    bool first = true;
    for (const Session& s : kSessions) {
        if (!first) std::printf(",\n");
        std::fflush(stdout);
        first = false;
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/proc/self/exe", argv[0], s.kind, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "history_bench: the %s session failed\n", s.kind);
            return 1;
        }
    }
    std::printf("]}\n");
    return 0;
}
