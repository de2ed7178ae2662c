#pragma once
// The PC's 80x25 text screen, cursor, keyboard and bell.
//
// Every screen operation works on one in-memory cell buffer in the PC's own
// layout (character byte, then attribute byte, row by row: 4000 bytes). A
// backend presents that buffer (a POSIX terminal, or nothing in tests) and
// supplies key bytes already decoded to the PC's form: a plain key is one
// byte, an extended key is 0 followed by its scan code.
#include <cstddef>
#include <cstdint>

constexpr int SCREEN_ROWS  = 25;
constexpr int SCREEN_COLS  = 80;
constexpr int SCREEN_BYTES = SCREEN_ROWS * SCREEN_COLS * 2;
// The smallest window the editor runs in: 80x24, the default of most terminal
// programs. Such a window leaves out the PC screen's last row (the hint row).
constexpr int MIN_WINDOW_ROWS = SCREEN_ROWS - 1;

// The status row: one row of cells under the PC screen (row 25, the 26th),
// in the same layout. Only terminals of 26 rows or more show it, and only once
// a status cell has been written; the PC screen, its dump and every other row
// stay 80x25.
constexpr int STATUS_ROW = SCREEN_ROWS;
// A window wider than 80 columns gives the status row its whole width, up to
// this many cells.
constexpr int STATUS_MAX_COLS = 400;

// The line read_text_line is reading: drawn over the frame from (row, col),
// the `len` characters of `text` (`shown` of them fit the row).
struct TextLineView {
    bool active;
    int16_t row, col;
    const char* text;
    int16_t len;
    int16_t shown;
    // The cells the last frame's line covered, as they were beneath it: the
    // next frame puts them back first, so the line lies over the frame.
    uint8_t under[SCREEN_COLS];
    int16_t under_count;
};

struct TextConsole {
    uint8_t cells[SCREEN_BYTES];
    int16_t cursor_col;   // 0-based
    int16_t cursor_row;   // 0-based
    bool block_cursor;
    uint8_t status_cells[STATUS_MAX_COLS * 2];
    int16_t status_cols;  // cells of the row in use: the ones shown
    bool status_used;     // a status cell was written: the row is shown
    int16_t window_cols;  // the window the backend shows the screen in
    int16_t window_rows;
    TextLineView text_line;  // the line being read, and the last one read
};

extern TextConsole g_console;

// Backend seam. `read_byte` blocks for the next PC key byte and returns -1 when
// input has ended for good. `present` shows the cell buffer and the cursor now;
// `before_key` is set on the frame of a key read (the screen the editor then
// waits on), clear on a frame shown on its own (console_present).
// `tick` is called while codes are being sent; it may present a frame (the
// terminal backend does so at most every ~30 ms) and keeps the keys typed
// meanwhile for later, except an Escape: that one is taken out and reported
// by returning true (the author asks to stop the send). `bell` sounds the bell.
struct ConsoleBackend {
    int (*read_byte)(void* ctx);
    void (*present)(void* ctx, bool before_key);
    bool (*tick)(void* ctx);
    void (*bell)(void* ctx);
    void* ctx;
};

// Installs a backend (nullptr: none; keys then read as end of input).
void console_set_backend(const ConsoleBackend* backend);

// The program's drawing of a frame: it computes the cells from the program's
// state. console_build_frame runs it and then draws the line read_text_line
// is reading over it: before each key read (but for the scan code that
// follows an extended key's 0), in console_present, and in a backend's tick
// before it shows a frame during a send.
using FrameDrawer = void (*)();
void console_set_frame_drawer(FrameDrawer draw);
void console_build_frame();
// The serial lines a key wait also watches. While a watch is installed and
// armed (the editor's command loop arms it around its own key reads, so no
// prompt is disturbed), the terminal backend's key wait also polls the
// descriptors `fds` gives (at most LINE_WATCH_FDS) and, when one is readable,
// has hung up, or `timeout_ms` (-1: none) has passed, calls `ready`, which
// reads the lines and repaints what they changed; the backend then presents a
// frame and waits again. No key is produced.
constexpr int LINE_WATCH_FDS = 2;
struct LineWatch {
    int (*fds)(void* ctx, int out[LINE_WATCH_FDS]);
    int (*timeout_ms)(void* ctx);
    void (*ready)(void* ctx);
    void* ctx;
};
void console_set_line_watch(const LineWatch* watch);
void console_arm_line_watch(bool armed);
// The watch a key wait obeys now: nullptr when none is installed or armed.
const LineWatch* console_line_watch();
// Blank screen (character 0, attribute 0), cursor at (0, 0), normal cursor.
void console_reset();

void put_char_at(int row, int col, uint8_t ch);
void put_attr_at(int row, int col, uint8_t attr);
uint8_t char_at(int row, int col);
uint8_t attr_at(int row, int col);
// Cells of the status row (columns 0 to STATUS_MAX_COLS - 1); outside them
// nothing happens / 0. The row shows the cells left of the last one written
// since set_status_width.
void put_status_cell(int col, uint8_t ch, uint8_t attr);
// The row is about to be painted `cols` cells wide: cells past them are
// no longer shown.
void set_status_width(int cols);
uint8_t status_char_at(int col);
void copy_to_screen(const uint8_t* image);
// The size of the window the backend shows the screen in, which the backend
// keeps up to date. A console without one (tests) counts as 80x26: the PC
// screen and the status row under it.
void console_set_window_size(int cols, int rows);
int console_window_cols();
int console_window_rows();
// Rectangles are 1-based and inclusive. save_rect refuses (returns false and
// copies nothing) unless 1 <= left <= right <= 80 and 1 <= top <= bottom <= 25.
bool save_rect(int left, int top, int right, int bottom, uint8_t* buffer);
// The reverse copy; a rectangle that save_rect would refuse is ignored.
bool restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer);
void set_cursor(int col, int row);
void set_block_cursor();
// One PC key byte. At the end of input it returns 27 (Escape), so every
// command loop and prompt comes to an end.
int read_key();
// Like read_key, but -1 at the end of input.
int read_key_or_eof();
// One whole key, for every wait that takes "a key" as its answer: a plain
// key's byte (1..255), or EXTENDED_KEY + the scan code for an extended key
// (its 0 and its scan code both read, so the scan code is never left to be
// typed). 27 (Escape) at the end of input, as read_key.
constexpr int EXTENDED_KEY = 0x100;
int read_whole_key();
void beep();
// Writes the text from the cursor rightwards (attributes unchanged) and leaves
// the cursor behind it; at column 80 it goes on at the start of the next row,
// and nothing is written past the last cell of the screen.
void print_text(const char* text);
// Reads one line, echoed from the cursor and edited in place (Backspace erases,
// Enter ends), and stores it terminated. A control character (below 0x20 but
// for Backspace, Enter and Escape, and 0x7F) and a character that would not
// leave room for the terminator are refused with a beep; extended keys are
// ignored. Returns true when Enter (or the end of input after some
// characters) ended it; false when Escape cancelled it (the buffer then holds
// an empty string) or input ended before any character (the buffer is left
// as it was).
// When `complete` is given, Tab (byte 9) calls it with the text typed so far
// (buffer[0..len), `len` updated in place) instead of refusing the key; the
// echo then shows the new text.
// Text that the buffer holds on entry (cut to capacity - 1) is offered: it is
// shown, Enter takes it as it is, Backspace erases from its end as from typed
// text, and a character typed first replaces it whole, as in other editors'
// prompts.
using LineCompleter = void (*)(char* buffer, size_t& len, size_t capacity);
bool read_text_line(char* buffer, size_t capacity, LineCompleter complete = nullptr);
// Lets the backend show progress during a long send and look at the keys
// typed meanwhile; true when an Escape was typed (see ConsoleBackend::tick).
bool console_tick();
// Presents the current frame at once.
void console_present();
