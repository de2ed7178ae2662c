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

