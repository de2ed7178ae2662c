#pragma once
// The terminal's settings and screen as this program changes them: raw mode
// and the alternate screen, taken at the start and again after each stop,
// given back on every way out (from a signal handler too).
#include <string>

// Reads the settings of the terminal on standard input: the ones the way out
// puts back.
bool terminal_mode_read(std::string& error);
// Raw mode (keys typed before it are kept), then the alternate screen.
bool terminal_mode_take(std::string& error);
// After a stop, whatever caused it: the settings are read again, as the user
// may have changed them meanwhile (they are what the way out puts back),
// unless they are still this program's raw ones (an outside SIGSTOP that
// nobody tidied up after); then raw mode and the alternate screen again.
void terminal_mode_take_again();
// The terminal as it was found: colours, cursor shape, cursor shown, the
// alternate screen cleared and left, the settings read at the start.
// Does nothing unless the terminal is taken. Async-signal-safe.
void terminal_mode_give_back();
// Raw mode and the alternate screen are this program's now.
bool terminal_mode_taken();
