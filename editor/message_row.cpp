#include "editor/message_row.h"

#include <string>

#include "console/cp437.h"
#include "console/text_console.h"
#include "editor/edit_state.h"

namespace {
constexpr size_t MESSAGE_WIDTH = 35;
// A message that names a file may reach the end of the row.
constexpr size_t MESSAGE_ROOM = SCREEN_COLS - MESSAGE_COL;
bool g_shown = false;
}  // namespace

void put_message_text(const std::string& pc) {
    std::string shown = pc;
    if (shown.size() > MESSAGE_ROOM) shown.replace(MESSAGE_ROOM - 3, std::string::npos, "...");
    shown.resize(MESSAGE_ROOM, ' ');
    for (size_t i = 0; i < MESSAGE_ROOM; ++i)
        put_char_at(MESSAGE_ROW, MESSAGE_COL + static_cast<int>(i), static_cast<uint8_t>(shown[i]));
}

void show_failure_message(const char* text) {
    std::string pc = cp437_from_utf8(text);
    // The leading space of a message gives way to a longer text.
    if (pc.size() > MESSAGE_WIDTH && pc[0] == ' ') pc.erase(0, 1);
    put_message_text(pc);
    for (int col = MESSAGE_COL; col < SCREEN_COLS; ++col) put_attr_at(MESSAGE_ROW, col, ATTR_TEXT);
    g_shown = true;
}

void dismiss_failure_message() {
    if (!g_shown) return;
    g_shown = false;
    clear_message_row();
}

bool failure_message_shown() { return g_shown; }

void reset_failure_message() { g_shown = false; }
