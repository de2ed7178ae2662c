#pragma once
// The console backend on a POSIX terminal: raw mode, alternate screen, a
// diff-based redraw of the cell buffer, key decoding, and the terminal put
// back as it was on every way out.
#include <string>

// Takes the terminal on standard input/output and installs the backend.
// Returns false with a message in `error` when standard input or output is
// not a terminal, or when the VTXED_SCREEN_DUMP file cannot be written.
bool terminal_console_start(std::string& error);
// Puts the terminal back exactly as it was. Safe to call more than once.
void terminal_console_stop();

// Hooks for a program ended from outside. `save` is called once before the
// program ends by a signal or by the end of terminal input, while the
// terminal is still in raw mode: it must not write to the terminal, and it
// must be async-signal-safe, as a fault (SIGSEGV and the like) calls it from
// its handler. `report` is called once the terminal is restored (to say on
// standard error what `save` did). nullptr removes either.
void terminal_set_terminate_hook(void (*save)(), void (*report)() = nullptr);
