#include "editor/message_row.h"

#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/screen_view.h"

namespace {
constexpr size_t MESSAGE_WIDTH = 35;
// A message that names a file may reach the end of the row.
constexpr size_t MESSAGE_ROOM = SCREEN_COLS - MESSAGE_COL;

MessageRow& row() { return g_view.message; }

// The row as the screen image shows it until now is taken over the first time
// it is written, so that what a text leaves alone stays as it was.
void take_row() {
    MessageRow& m = row();
    if (m.written) return;
    for (int c = 0; c < SCREEN_COLS; ++c) {
        m.cells[c * 2] = char_at(MESSAGE_ROW, c);
        m.cells[c * 2 + 1] = attr_at(MESSAGE_ROW, c);
    }
    m.written = true;
}
}  // namespace

void put_message_text(const std::string& pc) {
    take_row();
    std::string shown = pc;
    if (shown.size() > MESSAGE_ROOM) shown.replace(MESSAGE_ROOM - 3, std::string::npos, "...");
    shown.resize(MESSAGE_ROOM, ' ');
    for (size_t i = 0; i < MESSAGE_ROOM; ++i) row().cells[(MESSAGE_COL + i) * 2] = static_cast<uint8_t>(shown[i]);
}

void show_message_text(const char* pc) {
    put_message_text(pc);
    row().cursor_col = static_cast<int16_t>(MESSAGE_COL + static_cast<int>(std::strlen(pc)));
}

void show_failure_message(const char* text) {
    std::string pc = cp437_from_utf8(text);
    // The leading space of a message gives way to a longer text.
    if (pc.size() > MESSAGE_WIDTH && pc[0] == ' ') pc.erase(0, 1);
    put_message_text(pc);
    for (int col = MESSAGE_COL; col < SCREEN_COLS; ++col) row().cells[col * 2 + 1] = ATTR_TEXT;
    row().until_next_key = true;
}

void dismiss_failure_message() {
    if (!row().until_next_key) return;
    clear_message_row();
}

bool failure_message_shown() {
    return row().until_next_key;
}

void clear_message_row() {
    MessageRow& m = row();
    for (int c = 0; c < SCREEN_COLS; ++c) {
        m.cells[c * 2] = ' ';
        m.cells[c * 2 + 1] = ATTR_TEXT;
    }
    m.written = true;
    m.until_next_key = false;
    m.cursor_col = -1;
}

void reset_failure_message() {
    row() = MessageRow{};
    row().cursor_col = -1;
}
