#include "console/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/error_reason.h"
#include "console/terminal_mode.h"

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

TerminalSignals g_term_signals{};

namespace {
int g_wake[2] = {-1, -1};  // self-pipe: handlers wake the key wait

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

void (*g_save_hook)() = nullptr;
void (*g_report_hook)() = nullptr;

void wake() {
    const int saved_errno = errno;
    if (g_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] const ssize_t w = write(g_wake[1], &b, 1);
    }
    errno = saved_errno;
}

void on_stop_signal(int sig) {
    g_term_signals.stop_signal = sig;
    wake();
}

void on_resize(int) {
    g_term_signals.resized = 1;
    wake();
}

void on_suspend(int) {
    g_term_signals.suspend = 1;
    wake();
}

void on_continue(int) {
    g_term_signals.continued = 1;
    wake();
}

void on_fatal_signal(int sig) {
    g_term_signals.fault = sig;
    terminal_run_save_hook();
    terminal_mode_give_back();
    terminal_run_report_hook();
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
}  // namespace

bool terminal_signals_install(std::string& error) {
    if (pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("tube impossible : ") + error_reason(errno);
        return false;
    }
    g_term_signals = TerminalSignals{};
    for (const SignalRule& rule : kSignals) install(rule);
    return true;
}

void terminal_signals_uninstall() {
    for (const SignalRule& rule : kSignals) {
        if (!g_installed[rule.sig]) continue;
        sigaction(rule.sig, &g_old_actions[rule.sig], nullptr);
        g_installed[rule.sig] = false;
    }
    g_may_suspend = false;
    if (g_wake[0] >= 0) close(g_wake[0]);
    if (g_wake[1] >= 0) close(g_wake[1]);
    g_wake[0] = g_wake[1] = -1;
}

int terminal_wake_fd() { return g_wake[0]; }

void terminal_drain_wake() {
    char buf[64];
    while (read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

// Where the process group is orphaned the kernel discards SIGTSTP (no shell
// could resume the program): raise returns at once and the caller takes the
// terminal again.
bool terminal_stop_self() {
    if (!g_may_suspend) return false;
    terminal_mode_give_back();
    struct sigaction dfl{};
    struct sigaction mine{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
    return true;
}

void terminal_set_terminate_hook(void (*save)(), void (*report)()) {
    g_save_hook = save;
    g_report_hook = report;
}

void terminal_run_save_hook() {
    if (void (*hook)() = g_save_hook) {
        g_save_hook = nullptr;
        hook();
    }
}

void terminal_run_report_hook() {
    if (void (*hook)() = g_report_hook) {
        g_report_hook = nullptr;
        hook();
    }
}

void terminal_end_by_signal(int sig) {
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
