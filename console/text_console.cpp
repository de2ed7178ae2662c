#include "console/text_console.h"

#include <cstring>
#include <string>

TextConsole g_console{};

namespace {
const ConsoleBackend* g_backend = nullptr;

bool on_screen(int row, int col) { return row >= 0 && row < SCREEN_ROWS && col >= 0 && col < SCREEN_COLS; }
size_t cell_offset(int row, int col) { return static_cast<size_t>(row * SCREEN_COLS + col) * 2; }
bool rect_ok(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= SCREEN_COLS && top >= 1 && top <= bottom && bottom <= SCREEN_ROWS;
}
}  // namespace

void console_set_backend(const ConsoleBackend* backend) { g_backend = backend; }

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
    if (g_backend->present != nullptr) g_backend->present(g_backend->ctx, true);
    return g_backend->read_byte(g_backend->ctx);
}

int read_key() {
    const int k = read_key_or_eof();
    return k < 0 ? 27 : k;
}

int read_whole_key() {
    const int k = read_key();
    if (k != 0) return k;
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

// A line of text typed at the cursor, as read_text_line reads it.
struct TextLine {
    char* buffer = nullptr;
    size_t capacity = 0;
    int row = 0;
    int start_col = 0;
    size_t len = 0;
    std::string under;      // the row's cells from start_col on as the prompt left them (its dots)
    bool offered = false;   // the text shown is the offered one, not yet edited
    bool typed_any = false;
};

void put_cursor_at_end(const TextLine& t) { set_cursor(t.start_col + static_cast<int>(t.len), t.row); }

// Text in the buffer on entry is offered: shown, taken by Enter, edited by
// Backspace, and replaced whole by a character typed first.
void offer_text(TextLine& t) {
    for (int col = t.start_col; col < SCREEN_COLS; ++col) t.under.push_back(static_cast<char>(char_at(t.row, col)));
    while (t.len + 1 < t.capacity && t.buffer[t.len] != '\0') {
        put_char_at(t.row, t.start_col + static_cast<int>(t.len), static_cast<uint8_t>(t.buffer[t.len]));
        ++t.len;
    }
    t.buffer[t.len] = '\0';
    t.offered = t.len > 0;
    put_cursor_at_end(t);
}

// The cell under position i of the text as the prompt showed it.
uint8_t cell_under(const TextLine& t, size_t i) { return i < t.under.size() ? static_cast<uint8_t>(t.under[i]) : ' '; }

// Backspace gives the cell back as the prompt showed it (a dot of the name
// prompt comes back, not a space).
void erase_last(TextLine& t) {
    t.offered = false;
    if (t.len == 0) return;
    --t.len;
    put_char_at(t.row, t.start_col + static_cast<int>(t.len), cell_under(t, t.len));
    put_cursor_at_end(t);
}

// Tab: the completer adds to the text, which is shown.
void complete_text(TextLine& t, LineCompleter complete) {
    t.offered = false;
    const size_t before = t.len;
    complete(t.buffer, t.len, t.capacity);
    if (t.len > before) t.typed_any = true;
    for (size_t i = before; i < t.len; ++i)
        put_char_at(t.row, t.start_col + static_cast<int>(i), static_cast<uint8_t>(t.buffer[i]));
    put_cursor_at_end(t);
}

// A printable character: it replaces an offered text (whose cells come back
// first), then goes at the end, or beeps when the buffer is full.
void type_char(TextLine& t, int k) {
    if (t.offered) {
        t.offered = false;
        for (size_t i = 0; i < t.len; ++i) put_char_at(t.row, t.start_col + static_cast<int>(i), cell_under(t, i));
        t.len = 0;
    }
    if (t.len + 1 >= t.capacity) {
        beep();
        return;
    }
    t.typed_any = true;
    t.buffer[t.len] = static_cast<char>(k);
    put_char_at(t.row, t.start_col + static_cast<int>(t.len), static_cast<uint8_t>(k));
    ++t.len;
    put_cursor_at_end(t);
}

}  // namespace

bool read_text_line(char* buffer, size_t capacity, LineCompleter complete) {
    if (capacity == 0) return false;
    TextLine t;
    t.buffer = buffer;
    t.capacity = capacity;
    t.row = g_console.cursor_row;
    t.start_col = g_console.cursor_col;
    offer_text(t);
    for (;;) {
        const int k = read_key_or_eof();
        if (k < 0) {
            if (!t.typed_any) return false;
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
            return false;
        } else if (k == 9 && complete != nullptr) {
            complete_text(t, complete);
        } else if (k < 0x20 || k == 0x7F) {
            // Control characters (Tab, Ctrl-J, Ctrl-A, DEL...) never belong
            // in a line of text such as a file name.
            beep();
        } else {
            type_char(t, k);
        }
    }
    buffer[t.len] = '\0';
    return true;
}

bool console_tick() {
    return g_backend != nullptr && g_backend->tick != nullptr && g_backend->tick(g_backend->ctx);
}

void console_present() {
    if (g_backend != nullptr && g_backend->present != nullptr) g_backend->present(g_backend->ctx, false);
}
