#pragma once
// Program start, the command loop and the dispatch of the key table
// (editor/key_table.h).
#include <cstdint>

#include "console/scan_codes.h"  // the scan codes the key table binds

// Every global instance back to its state before program start: zero-filled
// line store, initial EditState and OutputChannel, blank screen, empty repeat
// state, empty screen cache and window stack. Used by tests and fuzz targets
// to run the editor again in one process.
void reset_all_state();

// The program start: blank document, start-up screen, init_port, cursor-on
// code, block cursor.
void program_start();
// Runs the command loop until Escape.
void command_loop();
// Runs the command bound to one extended key (nothing for an unbound one).
// The dispatch of both kinds of key records what the command changed in the
// document as one step of the history (editor/history.h).
void dispatch_scan(int scan);
// Runs the command of a plain key: Backspace, Enter, Escape, Ctrl-V (the
// next key typed as its raw byte), the bound control keys; any other control
// byte (1..31) beeps; every other byte is typed.
void dispatch_plain_key(int k);
