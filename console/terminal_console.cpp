#include "console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "console/key_decoder.h"
#include "console/term_overlay.h"
#include "console/term_render.h"
#include "console/text_console.h"

// Ways out and what each does:
// - Escape: the editor returns and calls terminal_console_stop.
// - The signals that end a process by default and arrive from outside (see
//   kSignals): the handler only sets a flag and wakes the key wait. The main
//   path (the key wait, or console_tick during a long send) runs the save
//   hook, restores the terminal, runs the report hook, then ends the program
//   by the same signal with its default action, so the parent sees why it
//   ended. A signal that was ignored when the program started stays ignored.
// - End of terminal input (EOF, EIO after a hangup): the same, exit status 1.
// - The faults (SIGSEGV and the like): the main path cannot go on, so the
//   handler does the same with async-signal-safe calls only, puts the
//   previous action back and raises the signal again (core dump, sanitizer
//   report and all).
// - exit() from anywhere: the atexit handler restores the terminal.
// Job control: Ctrl-Z (byte 26 from the keyboard, as raw mode delivers it)
// and SIGTSTP put the terminal back as it was found and stop the process;
// SIGCONT, whatever stopped it, takes the terminal again and redraws it all.

namespace {
constexpr int FRAME_MS = 30;
constexpr uint8_t CTRL_Z = 26;

const char kEnter[] = "\x1b[?1049h";
// Colours, the terminal's default cursor shape, cursor shown, main screen.
const char kRestore[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

volatile sig_atomic_t g_active = 0;       // terminal in raw mode, alternate screen
volatile sig_atomic_t g_stop_signal = 0;  // a signal that ends the program seen
volatile sig_atomic_t g_resized = 0;      // SIGWINCH seen
volatile sig_atomic_t g_suspend = 0;      // SIGTSTP seen or Ctrl-Z typed
volatile sig_atomic_t g_continued = 0;    // SIGCONT seen: take the terminal again
int g_wake[2] = {-1, -1};                 // self-pipe: handlers wake the key wait
termios g_saved{};                        // the settings found, put back on the way out
termios g_raw{};                          // the settings this program applied

enum SignalAction : uint8_t {
    END_LATER,  // ends the program from the main path
    END_NOW,    // a fault: ends it from the handler
    IGNORE,     // the failing call reports the error instead
    RESIZE,
    SUSPEND,
    CONTINUE,
};
struct SignalRule {
    int sig;
    SignalAction action;
};
// Every signal whose default action ends the process is here, so that none
// leaves the terminal raw or the page unsaved (SIGKILL cannot be caught; the
// real-time signals are not used by anything that talks to this program).
constexpr SignalRule kSignals[] = {
    {SIGHUP, END_LATER},  {SIGINT, END_LATER},    {SIGQUIT, END_LATER}, {SIGTERM, END_LATER},
    {SIGUSR1, END_LATER}, {SIGUSR2, END_LATER},   {SIGALRM, END_LATER}, {SIGVTALRM, END_LATER},
    {SIGPROF, END_LATER}, {SIGXCPU, END_LATER},   {SIGIO, END_LATER},
#ifdef SIGPWR
    {SIGPWR, END_LATER},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, END_LATER},
#endif
    {SIGSEGV, END_NOW},   {SIGBUS, END_NOW},      {SIGFPE, END_NOW},    {SIGILL, END_NOW},
    {SIGABRT, END_NOW},   {SIGSYS, END_NOW},      {SIGTRAP, END_NOW},
    // A write past the file-size limit fails with EFBIG, one to a pipe nobody
    // reads with EPIPE: each takes its command's own failure path.
    {SIGXFSZ, IGNORE},    {SIGPIPE, IGNORE},
    {SIGWINCH, RESIZE},   {SIGTSTP, SUSPEND},     {SIGCONT, CONTINUE},
};
struct sigaction g_old_actions[NSIG];
bool g_installed[NSIG];
bool g_may_suspend = false;  // SIGTSTP was not ignored at start

bool g_started = false;
bool g_truecolor = false;
int g_cols = SCREEN_COLS;
int g_rows = SCREEN_ROWS;
TermScreen g_screen;
std::vector<TermCell> g_grid;
std::string g_frame;
KeyDecoder g_decoder{};
std::deque<uint8_t> g_keys;
std::string g_dump_path;
uint64_t g_last_frame_ms = 0;
uint64_t g_last_input_ms = 0;  // when the last key bytes arrived (the lone-Escape wait during a send)
// An unfinished sequence was seen by a send's tick: should it turn out to be a
// lone Escape once the send is over, that Escape was pressed to stop the send.
bool g_pending_seen_in_send = false;

TermOverlayDraw g_overlay_draw = nullptr;
void* g_overlay_ctx = nullptr;
bool g_overlay_dirty = false;
void (*g_save_hook)() = nullptr;
void (*g_report_hook)() = nullptr;

// Async-signal-safe.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Async-signal-safe: used by the signal handlers as well as the main path.
void restore_terminal() {
    if (!g_active) return;
    g_active = 0;
    write_all(STDOUT_FILENO, kRestore, sizeof kRestore - 1);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

void wake() {
    const int saved_errno = errno;
    if (g_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] const ssize_t w = write(g_wake[1], &b, 1);
    }
    errno = saved_errno;
}

void on_stop_signal(int sig) {
    g_stop_signal = sig;
    wake();
}

void on_resize(int) {
    g_resized = 1;
    wake();
}

void on_suspend(int) {
    g_suspend = 1;
    wake();
}

void on_continue(int) {
    g_continued = 1;
    wake();
}

// The save hook, once at most, whichever way out comes first.
void run_save_hook() {
    if (void (*hook)() = g_save_hook) {
        g_save_hook = nullptr;
        hook();
    }
}

void run_report_hook() {
    if (void (*hook)() = g_report_hook) {
        g_report_hook = nullptr;
        hook();
    }
}

void on_fatal_signal(int sig) {
    run_save_hook();
    restore_terminal();
    run_report_hook();
    if (sig > 0 && sig < NSIG && g_installed[sig]) sigaction(sig, &g_old_actions[sig], nullptr);
    raise(sig);
}

void (*handler_for(SignalAction action))(int) {
    switch (action) {
        case END_LATER: return on_stop_signal;
        case END_NOW: return on_fatal_signal;
        case IGNORE: return SIG_IGN;
        case RESIZE: return on_resize;
        case SUSPEND: return on_suspend;
        case CONTINUE: return on_continue;
    }
    return SIG_DFL;
}

void install(const SignalRule& rule) {
    struct sigaction old{};
    sigaction(rule.sig, nullptr, &old);
    // e.g. SIGHUP under nohup, or SIGTSTP where the shell has no job control.
    const bool keep_ignored = rule.action == END_LATER || rule.action == SUSPEND;
    if (keep_ignored && old.sa_handler == SIG_IGN) return;
    if (rule.action == SUSPEND) g_may_suspend = true;
    struct sigaction sa{};
    sa.sa_handler = handler_for(rule.action);
    sigemptyset(&sa.sa_mask);
    // SA_RESTART keeps a resize from failing the other modules' blocking
    // calls (tcdrain, file writes); the key wait is woken by the self-pipe,
    // and poll returns EINTR whatever the flag.
    sa.sa_flags = SA_RESTART;
    g_old_actions[rule.sig] = old;
    g_installed[rule.sig] = true;
    sigaction(rule.sig, &sa, nullptr);
}

void uninstall_signals() {
    for (const SignalRule& rule : kSignals) {
        if (!g_installed[rule.sig]) continue;
        sigaction(rule.sig, &g_old_actions[rule.sig], nullptr);
        g_installed[rule.sig] = false;
    }
    g_may_suspend = false;
}

uint64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void query_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        g_cols = ws.ws_col;
        g_rows = ws.ws_row;
    } else {
        g_cols = SCREEN_COLS;
        g_rows = SCREEN_ROWS;
    }
    console_set_window_size(g_cols, g_rows);
}

// The cell buffer into the dump file, replaced atomically: a temporary file
// in the same directory, then rename.
bool write_dump(std::string& error) {
    const std::string tmp = g_dump_path + ".tmp." + std::to_string(getpid());
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write the screen dump '" + g_dump_path + "': " + std::strerror(errno);
        return false;
    }
    const bool written = write_all(fd, reinterpret_cast<const char*>(g_console.cells), SCREEN_BYTES);
    const int write_errno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(tmp.c_str(), g_dump_path.c_str()) != 0) {
        error = "cannot write the screen dump '" + g_dump_path + "': " + std::strerror(written ? errno : write_errno);
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

void make_raw(termios& t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

void present(void*) {
    if (!g_active) return;
    if (g_resized) {
        g_resized = 0;
        query_size();
    }
    g_frame.clear();
    if (g_cols < SCREEN_COLS || g_rows < SCREEN_ROWS) {
        // The cell buffer keeps changing underneath; it all comes back in
        // full once the terminal is large enough.
        term_render_notice(g_screen, g_cols, g_rows, g_frame);
    } else {
        g_grid.resize(static_cast<size_t>(g_cols) * static_cast<size_t>(g_rows));
        g_overlay_dirty = false;  // the overlay may ask again from its draw call
        const uint64_t now = now_ms();
        compose_frame(g_console.cells, g_grid.data(), g_cols, g_rows, g_overlay_draw, g_overlay_ctx, now,
                      g_console.status_used ? g_console.status_cells : nullptr, g_console.status_cols);
        term_render_frame(g_screen, g_grid.data(), g_cols, g_rows, g_truecolor, g_frame);
        term_render_cursor(g_screen, g_console.cursor_col, g_console.cursor_row, g_console.block_cursor, g_frame);
    }
    g_last_frame_ms = now_ms();
    if (!g_frame.empty()) write_all(STDOUT_FILENO, g_frame.data(), g_frame.size());
}

[[noreturn]] void terminate_program(int sig) {
    run_save_hook();
    // The report while SIGPIPE is still ignored: a standard error nobody
    // reads must not end the program by another signal than its own.
    restore_terminal();
    run_report_hook();
    terminal_console_stop();
    if (sig != 0) {
        signal(sig, SIG_DFL);
        // The signal may be blocked here (sent again while its handler ran).
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(sig);
    }
    std::exit(1);
}

void check_stop() {
    if (g_stop_signal) terminate_program(g_stop_signal);
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// After a stop, whatever caused it: the settings are read again, as the user
// may have changed them meanwhile (they are what the way out puts back),
// unless they are still this program's raw ones (an outside SIGSTOP that
// nobody tidied up after); then raw mode, the alternate screen and a frame
// drawn in full, as nothing of what the terminal shows can be trusted.
void take_terminal_again() {
    g_continued = 0;
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) == 0 && !same_settings(now, g_raw)) g_saved = now;
    g_raw = g_saved;
    make_raw(g_raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw);
    g_active = 1;
    write_all(STDOUT_FILENO, kEnter, sizeof kEnter - 1);
    const bool palette256 = g_screen.palette256;
    g_screen = TermScreen{};
    g_screen.palette256 = palette256;
    g_resized = 1;  // the window may have changed size meanwhile
    key_decoder_reset(g_decoder);
    present(nullptr);
}

// Ctrl-Z or SIGTSTP: the terminal as it was found, then a stop by the
// default action of SIGTSTP. Where the process group is orphaned the kernel
// discards that signal (no shell could resume the program), and the terminal
// is taken again at once.
void suspend() {
    g_suspend = 0;
    if (!g_may_suspend) return;
    restore_terminal();
    struct sigaction dfl{};
    struct sigaction mine{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
    take_terminal_again();
}

// The flags the handlers set, acted on from the main path.
void check_signals() {
    check_stop();
    if (g_suspend) suspend();
    if (g_continued) take_terminal_again();
}

void feed(const uint8_t* bytes, size_t n) {
    g_last_input_ms = now_ms();
    KeyOutput out;
    for (size_t i = 0; i < n; ++i) {
        // Ctrl-Z outside an escape sequence suspends; the keys after it wait
        // in the queue for the program to be resumed.
        if (bytes[i] == CTRL_Z && !key_decoder_pending(g_decoder)) {
            g_suspend = 1;
            continue;
        }
        key_decoder_feed(g_decoder, bytes[i], out);
    }
    for (char c : out.bytes) g_keys.push_back(static_cast<uint8_t>(c));
    for (int i = 0; i < out.beeps; ++i) beep();
}

void drain_wake_pipe() {
    char buf[64];
    while (read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

int read_byte(void*) {
    if (!g_dump_path.empty()) {
        std::string ignored;  // checked at start; a later failure must not stop the editor
        write_dump(ignored);
    }
    for (;;) {
        check_signals();
        if (!key_decoder_pending(g_decoder)) g_pending_seen_in_send = false;
        if (!g_keys.empty()) {
            const uint8_t b = g_keys.front();
            g_keys.pop_front();
            return b;
        }
        if (g_resized || g_overlay_dirty) present(nullptr);
        // A sequence left unfinished by the last read gets a short wait for
        // its rest; an overlay that asked for a frame gets one soon.
        int timeout = -1;
        if (key_decoder_pending(g_decoder)) {
            timeout = KEY_ESCAPE_WAIT_MS;
        } else if (g_overlay_dirty) {
            timeout = FRAME_MS;
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        const int r = poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            terminate_program(0);
        }
        if (r == 0) {
            if (key_decoder_pending(g_decoder)) {
                KeyOutput out;
                key_decoder_timeout(g_decoder, out);
                // The send ended within the Escape's 50 ms wait: the Escape
                // stopped nothing more, and it must not quit either.
                if (g_pending_seen_in_send && out.bytes == "\x1b") out.bytes.clear();
                g_pending_seen_in_send = false;
                for (char c : out.bytes) g_keys.push_back(static_cast<uint8_t>(c));
                for (int i = 0; i < out.beeps; ++i) beep();
            }
            continue;
        }
        if (fds[1].revents != 0) drain_wake_pipe();
        if (fds[0].revents != 0) {
            uint8_t buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) {
                feed(buf, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                terminate_program(0);  // end of input: the terminal is gone
            }
        }
    }
}

// Reads what the keyboard sent without waiting, so that keys typed during a
// long send are decoded as they come (and kept for later).
void read_input_now() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0) {
        uint8_t buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        // The end of input is left to the next key wait, which ends the program.
        if (n > 0) feed(buf, static_cast<size_t>(n));
    }
    if (key_decoder_pending(g_decoder) && now_ms() - g_last_input_ms >= KEY_ESCAPE_WAIT_MS) {
        KeyOutput out;
        key_decoder_timeout(g_decoder, out);
        for (char c : out.bytes) g_keys.push_back(static_cast<uint8_t>(c));
        for (int i = 0; i < out.beeps; ++i) beep();
    }
}

// Takes the first Escape key out of the queued keys. The queue holds PC key
// bytes: an extended key is 0 and its scan code, which is never an Escape.
bool take_escape_key() {
    for (size_t i = 0; i < g_keys.size(); ++i) {
        if (g_keys[i] == 0) {
            ++i;
        } else if (g_keys[i] == 27) {
            g_keys.erase(g_keys.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool tick(void*) {
    check_signals();
    read_input_now();
    g_pending_seen_in_send = key_decoder_pending(g_decoder);
    const bool escape = take_escape_key();
    if (now_ms() - g_last_frame_ms >= FRAME_MS) present(nullptr);
    return escape;
}

void bell(void*) {
    if (g_active) write_all(STDOUT_FILENO, "\a", 1);
}

const ConsoleBackend kTerminal{read_byte, present, tick, bell, nullptr};

}  // namespace

bool terminal_console_start(std::string& error) {
    if (g_started) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    const char* dump = std::getenv("VTXED_SCREEN_DUMP");
    g_dump_path = dump != nullptr ? dump : "";
    if (!g_dump_path.empty() && !write_dump(error)) return false;
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        std::atexit(restore_terminal);
        at_exit_registered = true;
    }
    g_stop_signal = 0;
    g_resized = 0;
    g_suspend = 0;
    g_continued = 0;
    for (const SignalRule& rule : kSignals) install(rule);

    g_raw = g_saved;
    make_raw(g_raw);
    g_active = 1;
    // TCSANOW: keys typed before the start are kept.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &g_raw) != 0) {
        error = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
        g_active = 0;
        uninstall_signals();
        close(g_wake[0]);
        close(g_wake[1]);
        g_wake[0] = g_wake[1] = -1;
        return false;
    }
    write_all(STDOUT_FILENO, kEnter, sizeof kEnter - 1);

    const char* colorterm = std::getenv("COLORTERM");
    g_truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    query_size();
    g_screen = TermScreen{};
    const char* term = std::getenv("TERM");
    g_screen.palette256 = term != nullptr && std::strstr(term, "256color") != nullptr;
    key_decoder_reset(g_decoder);
    g_keys.clear();
    g_started = true;
    console_set_backend(&kTerminal);
    return true;
}

void terminal_console_stop() {
    if (!g_started) return;
    g_started = false;
    console_set_backend(nullptr);
    restore_terminal();
    uninstall_signals();
    close(g_wake[0]);
    close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
}

void terminal_set_terminate_hook(void (*save)(), void (*report)()) {
    g_save_hook = save;
    g_report_hook = report;
}

void terminal_set_overlay(TermOverlayDraw draw, void* ctx) {
    g_overlay_draw = draw;
    g_overlay_ctx = ctx;
    g_overlay_dirty = true;
}

void terminal_request_frame() { g_overlay_dirty = true; }
