#include "console/text_console.h"

#include <algorithm>
#include <cstring>
#include <string>

TextConsole g_console{};

namespace {
const ConsoleBackend* g_backend = nullptr;
FrameDrawer g_drawer = nullptr;
// The last byte read was the 0 of an extended key: its scan code is read at
// once, with nothing run in between, so the frame stands as it is.
bool g_in_extended_key = false;

bool on_screen(int row, int col) { return row >= 0 && row < SCREEN_ROWS && col >= 0 && col < SCREEN_COLS; }
// Two bytes a cell, character first, rows end to end: on an 80-column screen row 1, column 2
// starts at (80 + 2) * 2 = 164. Callers check the range first.
size_t cell_offset(int row, int col) { return static_cast<size_t>(row * SCREEN_COLS + col) * 2; }
// Rectangles are 1-based with both corners included, unlike the 0-based rows and columns of the
// cell calls.
bool rect_ok(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= SCREEN_COLS && top >= 1 && top <= bottom && bottom <= SCREEN_ROWS;
}
}  // namespace

// Only the pointer is kept, so the backend must outlive its registration; nullptr detaches it.
void console_set_backend(const ConsoleBackend* backend) { g_backend = backend; }

void console_set_frame_drawer(FrameDrawer draw) { g_drawer = draw; }

void console_build_frame() {
    TextLineView& t = g_console.text_line;
    for (int i = 0; i < t.under_count; ++i) put_char_at(t.row, t.col + i, t.under[i]);
    t.under_count = 0;
    if (g_drawer != nullptr) g_drawer();
    if (!t.active) return;
    for (int i = 0; i < t.shown && t.col + i < SCREEN_COLS; ++i) {
        t.under[i] = char_at(t.row, t.col + i);
        t.under_count = static_cast<int16_t>(i + 1);
        put_char_at(t.row, t.col + i, i < t.len ? static_cast<uint8_t>(t.text[i]) : ' ');
    }
    set_cursor(t.col + t.len, t.row);
}
namespace {
const LineWatch* g_line_watch = nullptr;
bool g_line_watch_armed = false;
}  // namespace

void console_set_line_watch(const LineWatch* watch) { g_line_watch = watch; }
void console_arm_line_watch(bool armed) { g_line_watch_armed = armed; }
const LineWatch* console_line_watch() { return g_line_watch_armed ? g_line_watch : nullptr; }

void console_reset() {
    std::memset(g_console.cells, 0, sizeof g_console.cells);
    g_console.cursor_col = 0;
    g_console.cursor_row = 0;
    g_console.block_cursor = false;
    std::memset(g_console.status_cells, 0, sizeof g_console.status_cells);
    g_console.status_cols = 0;
    g_console.status_used = false;
    g_console.text_line = TextLineView{};
    g_in_extended_key = false;
}

void put_char_at(int row, int col, uint8_t ch) {
    if (on_screen(row, col)) g_console.cells[cell_offset(row, col)] = ch;
}

void put_attr_at(int row, int col, uint8_t attr) {
    if (on_screen(row, col)) g_console.cells[cell_offset(row, col) + 1] = attr;
}

uint8_t char_at(int row, int col) { return on_screen(row, col) ? g_console.cells[cell_offset(row, col)] : 0; }
uint8_t attr_at(int row, int col) { return on_screen(row, col) ? g_console.cells[cell_offset(row, col) + 1] : 0; }

void put_status_cell(int col, uint8_t ch, uint8_t attr) {
    if (col < 0 || col >= STATUS_MAX_COLS) return;
    g_console.status_cells[col * 2] = ch;
    g_console.status_cells[col * 2 + 1] = attr;
    g_console.status_used = true;
    // The width only grows here: writing column 9 makes it at least 10, and skipped columns keep
    // what they held.
    if (col >= g_console.status_cols) g_console.status_cols = static_cast<int16_t>(col + 1);
}

void set_status_width(int cols) {
    g_console.status_cols = static_cast<int16_t>(cols < 0 ? 0 : cols > STATUS_MAX_COLS ? STATUS_MAX_COLS : cols);
}

uint8_t status_char_at(int col) { return col >= 0 && col < STATUS_MAX_COLS ? g_console.status_cells[col * 2] : 0; }

void console_set_window_size(int cols, int rows) {
    g_console.window_cols = static_cast<int16_t>(cols);
    g_console.window_rows = static_cast<int16_t>(rows);
}
int console_window_cols() { return g_console.window_cols > 0 ? g_console.window_cols : SCREEN_COLS; }
// The fallback is one row taller than the cell grid.
int console_window_rows() { return g_console.window_rows > 0 ? g_console.window_rows : SCREEN_ROWS + 1; }

void copy_to_screen(const uint8_t* image) { std::memcpy(g_console.cells, image, SCREEN_BYTES); }

// The emulated adapter is always a colour one.

bool save_rect(int left, int top, int right, int bottom, uint8_t* buffer) {
    if (!rect_ok(left, top, right, bottom)) return false;
    const size_t row_bytes = static_cast<size_t>(right - left + 1) * 2;
    for (int r = top; r <= bottom; ++r) {
        std::memcpy(buffer, g_console.cells + cell_offset(r - 1, left - 1), row_bytes);
        buffer += row_bytes;
    }
    return true;
}

bool restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer) {
    if (!rect_ok(left, top, right, bottom)) return false;
    const size_t row_bytes = static_cast<size_t>(right - left + 1) * 2;
    for (int r = top; r <= bottom; ++r) {
        std::memcpy(g_console.cells + cell_offset(r - 1, left - 1), buffer, row_bytes);
        buffer += row_bytes;
    }
    return true;
}

void set_cursor(int col, int row) {
    g_console.cursor_col = static_cast<int16_t>(col);
    g_console.cursor_row = static_cast<int16_t>(row);
}

void set_block_cursor() { g_console.block_cursor = true; }

int read_key_or_eof() {
    if (g_backend == nullptr || g_backend->read_byte == nullptr) return -1;
    if (!g_in_extended_key) console_build_frame();
    if (g_backend->present != nullptr) g_backend->present(g_backend->ctx, true);
    const int k = g_backend->read_byte(g_backend->ctx);
    g_in_extended_key = k == 0;
    return k;
}

int read_key() {
    // End of input reads as Escape (27), so a caller that must tell them apart uses
    // read_key_or_eof.
    const int k = read_key_or_eof();
    return k < 0 ? 27 : k;
}

int read_whole_key() {
    const int k = read_key();
    if (k != 0) return k;
    // A 0 byte announces an extended key, whose scan code follows: 0 then 72 returns EXTENDED_KEY
    // + 72.
    const int scan = read_key_or_eof();
    return EXTENDED_KEY + (scan < 0 ? 0 : scan);
}

void beep() {
    if (g_backend != nullptr && g_backend->bell != nullptr) g_backend->bell(g_backend->ctx);
}

void print_text(const char* text) {
    int row = g_console.cursor_row;
    int col = g_console.cursor_col;
    for (const char* p = text; *p != '\0'; ++p) {
        // The wrap waits for the next character, so text ending in the last column leaves the
        // cursor column at SCREEN_COLS. Nothing scrolls: text past the last row is dropped.
        if (col >= SCREEN_COLS) {
            col = 0;
            ++row;
        }
        if (row >= SCREEN_ROWS) break;
        put_char_at(row, col, static_cast<uint8_t>(*p));
        ++col;
    }
    set_cursor(col, row);
}

namespace {

// A line of text typed at the cursor, as read_text_line reads it. Its cells
// are drawn by console_build_frame from g_console.text_line; the cells under
// it are the caller's (a prompt's dots), which show again where no typed
// character stands.
struct TextLine {
    char* buffer = nullptr;
    size_t capacity = 0;
    size_t len = 0;
    bool offered = false;   // the text shown is the offered one, not yet edited
    bool typed_any = false;
};

void show(const TextLine& t) {
    TextLineView& v = g_console.text_line;
    v.text = t.buffer;
    v.len = static_cast<int16_t>(t.len);
    v.shown = static_cast<int16_t>(t.len);
}

// Text in the buffer on entry is offered: shown, taken by Enter, edited by
// Backspace, and replaced whole by a character typed first.
void offer_text(TextLine& t) {
    while (t.len + 1 < t.capacity && t.buffer[t.len] != '\0') ++t.len;
    t.buffer[t.len] = '\0';
    t.offered = t.len > 0;
}

// Backspace gives the cell back as the prompt showed it (a dot of the name
// prompt comes back, not a space): the line no longer covers it.
void erase_last(TextLine& t) {
    t.offered = false;
    if (t.len == 0) return;
    --t.len;
}

// Tab: the completer adds to the text, which is shown.
void complete_text(TextLine& t, LineCompleter complete) {
    t.offered = false;
    const size_t before = t.len;
    complete(t.buffer, t.len, t.capacity);
    if (t.len > before) t.typed_any = true;
}

// A printable character: it replaces an offered text (whose cells under it
// come back first), then goes at the end, or beeps when the buffer is full.
void type_char(TextLine& t, int k) {
    if (t.offered) {
        t.offered = false;
        t.len = 0;
    }
    if (t.len + 1 >= t.capacity) {
        beep();
        return;
    }
    t.typed_any = true;
    t.buffer[t.len] = static_cast<char>(k);
    ++t.len;
}

}  // namespace

bool read_text_line(char* buffer, size_t capacity, LineCompleter complete) {
    if (capacity == 0) return false;
    TextLine t;
    t.buffer = buffer;
    t.capacity = capacity;
    TextLineView& v = g_console.text_line;
    v = TextLineView{};
    v.row = g_console.cursor_row;
    v.col = g_console.cursor_col;
    offer_text(t);
    show(t);
    v.active = true;
    bool answered = true;
    for (;;) {
        const int k = read_key_or_eof();
        if (k < 0) {
            answered = t.typed_any;
            break;
        }
        if (k == 13) break;
        if (k == 0) {  // extended key: drop its scan code too
            read_key_or_eof();
            continue;
        }
        if (k == 8) {
            erase_last(t);
        } else if (k == 27) {
            buffer[0] = '\0';
            t.len = 0;
            answered = false;
            break;
        } else if (k == 9 && complete != nullptr) {
            complete_text(t, complete);
        } else if (k < 0x20 || k == 0x7F) {
            // Control characters (Tab, Ctrl-J, Ctrl-A, DEL...) never belong
            // in a line of text such as a file name.
            beep();
        } else {
            type_char(t, k);
        }
        show(t);
    }
    if (answered) buffer[t.len] = '\0';
    show(t);
    // The line read stays on the screen as typed until its caller draws over it.
    console_build_frame();
    v.under_count = 0;
    v.active = false;
    return answered;
}

bool console_tick() {
    return g_backend != nullptr && g_backend->tick != nullptr && g_backend->tick(g_backend->ctx);
}

void console_present() {
    console_build_frame();
    if (g_backend != nullptr && g_backend->present != nullptr) g_backend->present(g_backend->ctx, false);
}
