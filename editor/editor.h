#pragma once
// Program start, the command loop and the key table.
#include <cstdint>

// Scan codes of the extended keys the key table binds.
enum Scan : uint8_t {
    SCAN_F1 = 59, SCAN_F2, SCAN_F3, SCAN_F4, SCAN_F5, SCAN_F6, SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10,
    SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_LEFT = 75, SCAN_RIGHT = 77,
    SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81, SCAN_INSERT = 82, SCAN_DELETE = 83,
    SCAN_ALT_F1 = 104, SCAN_ALT_F2 = 105, SCAN_ALT_F4 = 107, SCAN_ALT_F5 = 108,
    SCAN_ALT_F6 = 109, SCAN_ALT_F7 = 110, SCAN_ALT_F8 = 111, SCAN_ALT_F9 = 112, SCAN_ALT_F10 = 113,
    // Alt + a letter: the scan code of the letter's key.
    SCAN_ALT_W = 17, SCAN_ALT_E = 18, SCAN_ALT_U = 22, SCAN_ALT_G = 34, SCAN_ALT_N = 49,
    // The painter's: line, rectangle, plain rectangle, fill, copy, cut,
    // paste, eyedropper, the whole page.
    SCAN_ALT_R = 19, SCAN_ALT_T = 20, SCAN_ALT_I = 23, SCAN_ALT_P = 25, SCAN_ALT_S = 31, SCAN_ALT_F = 33, SCAN_ALT_L = 38,
    SCAN_ALT_X = 45, SCAN_ALT_C = 46, SCAN_ALT_V = 47,
    // Alt-S, Alt-P, Alt-L in the editor: the next, previous open page, their list.
};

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
// Runs the command of a plain key other than Escape: Backspace, Enter,
// Ctrl-V (the next key typed as its raw byte), the bound control keys;
// any other control byte (1..31) beeps; every other byte is typed.
void dispatch_plain_key(int k);
// After every command of both dispatches: what a whole-page command left for
// the screen is taken over (its failures, its pass's lines on the status
// row), the note of a send that runs goes, a stopped send is noted.
void end_of_command();
