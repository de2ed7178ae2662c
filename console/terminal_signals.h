#pragma once
// Signals and job control for the terminal backend: every signal that ends a
// process by default is caught, so that none leaves the terminal raw or the
// page unsaved; Ctrl-Z and SIGTSTP stop the program with the terminal given
// back. The handlers only set flags and wake the key wait; the backend acts
// on the flags from its main path (the faults excepted, see the .cpp).
#include <csignal>
#include <string>

// What the handlers saw.
struct TerminalSignals {
    volatile sig_atomic_t stop_signal;  // a signal that ends the program
    volatile sig_atomic_t resized;      // SIGWINCH
    volatile sig_atomic_t suspend;      // SIGTSTP seen or Ctrl-Z typed
    volatile sig_atomic_t continued;    // SIGCONT: take the terminal again
    volatile sig_atomic_t fault;        // a fault's handler runs the hooks: async-signal-safe calls only
};
extern TerminalSignals g_term_signals;

// Clears the flags, opens the self-pipe that wakes the key wait and installs
// the handlers. A signal that was ignored when the program started stays
// ignored.
bool terminal_signals_install(std::string& error);
// The previous actions back, the self-pipe closed.
void terminal_signals_uninstall();
// The read end of the self-pipe (poll it beside standard input), and what
// empties it once it woke the wait.
int terminal_wake_fd();
void terminal_drain_wake();

// Job control: the terminal given back, then a stop by the default action of
// SIGTSTP; returns once the program is continued (the caller takes the
// terminal again). Where SIGTSTP was ignored at start nothing happens and it
// returns false.
bool terminal_stop_self();

// Hooks for a program ended from outside. `save` is called once before the
// program ends by a signal or by the end of terminal input, while the
// terminal is still in raw mode: it must not write to the terminal, and it
// must be async-signal-safe, as a fault (SIGSEGV and the like) calls it from
// its handler. `report` is called once the terminal is restored (to say on
// standard error what `save` did). nullptr removes either.
void terminal_set_terminate_hook(void (*save)(), void (*report)() = nullptr);
// Each hook runs once at most, whichever way out comes first.
void terminal_run_save_hook();
void terminal_run_report_hook();
// Ends the program by `sig` with its default action, so the parent sees why
// it ended (0: exit status 1).
[[noreturn]] void terminal_end_by_signal(int sig);
