#pragma once
// Pop-up windows read from window files, stacked over the screen; closing
// one puts back the cells it covered, the most recently opened first.
//
// Window file, little-endian:
//   0  1  left column  (1-based)
//   1  1  top row      (1-based)
//   2  1  right column (1-based, inclusive)
//   3  1  bottom row   (1-based, inclusive)
//   4  2  length of the whole file in bytes, header included
//   6  .. the cells, row by row, character then attribute
// A well-formed file is 6 + 2 x width x height bytes long and says so.
#include <cstdint>

#include "screenlib/screen_memory.h"

constexpr int MAX_WINDOWS       = 20;
constexpr int WINDOW_HEADER     = 6;
constexpr int WINDOW_NAME_MAX   = 29;  // characters, without the terminator

// Operation codes of window_stack.
constexpr uint8_t WINDOW_OPEN      = 0;
constexpr uint8_t WINDOW_CLOSE     = 1;
constexpr uint8_t WINDOW_CLOSE_ALL = 2;

// Results.
constexpr int16_t WINDOW_OK         = 0;  // done, or nothing to do
constexpr int16_t WINDOW_NO_FILE    = 1;  // the window file cannot be opened or used
constexpr int16_t WINDOW_STACK_FULL = 2;  // MAX_WINDOWS windows are open already
constexpr int16_t WINDOW_NO_MEMORY  = 3;  // an empty file, or no buffer for the window

struct WindowEntry {
    uint8_t left, top, right, bottom;  // 1-based, inclusive
    ScreenBuffer background;           // the cells the window covered when it opened
    ScreenBuffer cells;                // the window's own cells, as its file holds them
};

struct WindowStack {
    uint8_t depth;  // open windows; entry depth - 1 is the top one
    WindowEntry entries[MAX_WINDOWS];
};

extern WindowStack g_window_stack;

// The dispatcher. `name` is the window file for WINDOW_OPEN; the close
// operations ignore it. Unknown operation codes do nothing and give WINDOW_OK.
int16_t window_stack(const char* name, uint8_t operation);

int16_t open_window(const char* name);
int16_t close_window();
int16_t close_all_windows();

// Draws the open windows again over the screen, the lowest first: a frame
// drawn beneath them shows them as they stand.
void draw_open_windows();

// Releases every background without drawing (state reset for tests).
void reset_window_stack();
