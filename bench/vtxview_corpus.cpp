// vtxview_corpus VTXVIEW DIR: runs VTXVIEW over every file under DIR, once
// per output (the terminal text, --png, --json), each run in its own process,
// and prints what it saw: crashes (a signal), non-zero exits, runs that took
// longer than the limit (50 ms, or VTXED_CORPUS_LIMIT_MS), the slowest run,
// the total time of each output and the largest peak memory of a run.
// Exits with 1 when any run crashed, failed, hung or was too slow.
//
// A run is killed after 5 s and counted as a hang.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_hung = 0;

void on_alarm(int) {
    if (g_child > 0) {
        g_hung = 1;
        kill(static_cast<pid_t>(g_child), SIGKILL);
    }
}

struct Run {
    int status = 0;     // wait status
    bool hung = false;
    double ms = 0;
    long peak_kib = 0;
};

// Runs argv with standard output and error to /dev/null.
Run run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("vtxview_corpus: fork");
        std::exit(2);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    g_child = pid;
    g_hung = 0;
    alarm(5);
    rusage usage{};
    while (wait4(pid, &r.status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("vtxview_corpus: wait");
            std::exit(2);
        }
    }
    alarm(0);
    g_child = 0;
    r.hung = g_hung != 0;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.peak_kib = usage.ru_maxrss;
    return r;
}

struct Mode {
    const char* name;
    std::vector<std::string> before;  // options before the file
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vtxview_corpus VTXVIEW DIR\n", stderr);
        return 2;
    }
    const std::string vtxview = argv[1];
    const fs::path dir = argv[2];
    double limit_ms = 50;
    if (const char* l = std::getenv("VTXED_CORPUS_LIMIT_MS")) limit_ms = std::atof(l);

    struct sigaction sa{};
    sa.sa_handler = on_alarm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);

    std::vector<fs::path> pages;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) pages.push_back(it->path());
    if (ec || pages.empty()) {
        std::fprintf(stderr, "vtxview_corpus: no pages under %s\n", dir.c_str());
        return 2;
    }
    std::sort(pages.begin(), pages.end());

    const std::string png = (fs::temp_directory_path() / ("vtxview_corpus_" + std::to_string(getpid()) + ".png")).string();
    const Mode modes[] = {{"terminal", {}}, {"png", {"--png", png}}, {"json", {"--json"}}};
    int bad = 0;
    std::printf("%zu pages under %s, %zu runs of %s each; limit %.0f ms a run\n", pages.size(), dir.c_str(),
                std::size(modes), vtxview.c_str(), limit_ms);
    std::printf("| output | total s | mean ms | slowest ms | slowest page | peak KiB | crashes | exits != 0 | hangs | over limit |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Mode& m : modes) {
        double total = 0, slowest = 0;
        long peak = 0;
        std::string slowest_page;
        int crashes = 0, failures = 0, hangs = 0, slow = 0;
        for (const fs::path& page : pages) {
            std::vector<std::string> args = {vtxview};
            args.insert(args.end(), m.before.begin(), m.before.end());
            args.push_back("--");
            args.push_back(page.string());
            const Run r = run(args);
            total += r.ms;
            peak = std::max(peak, r.peak_kib);
            if (r.ms > slowest) {
                slowest = r.ms;
                slowest_page = fs::relative(page, dir).string();
            }
            const char* what = nullptr;
            if (r.hung) {
                ++hangs;
                what = "hung";
            } else if (WIFSIGNALED(r.status)) {
                ++crashes;
                what = "crashed";
            } else if (WEXITSTATUS(r.status) != 0) {
                ++failures;
                what = "exited non-zero";
            } else if (r.ms > limit_ms) {
                ++slow;
                what = "too slow";
            }
            if (what != nullptr)
                std::fprintf(stderr, "vtxview_corpus: %s %s: %s (%.1f ms)\n", m.name, page.c_str(), what, r.ms);
        }
        bad += crashes + failures + hangs + slow;
        std::printf("| %s | %.2f | %.2f | %.1f | %s | %ld | %d | %d | %d | %d |\n", m.name, total / 1000,
                    total / static_cast<double>(pages.size()), slowest, slowest_page.c_str(), peak, crashes, failures,
                    hangs, slow);
    }
    std::remove(png.c_str());
    return bad > 0 ? 1 : 0;
}
