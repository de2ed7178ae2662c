#include "editor/message_row.h"

#include <cstring>

#include "console/text_console.h"
#include "editor/edit_state.h"

namespace {
constexpr int MESSAGE_WIDTH = 35;
bool g_shown = false;
}  // namespace

void show_failure_message(const char* text) {
    const size_t len = std::strlen(text);
    for (int i = 0; i < MESSAGE_WIDTH; ++i) {
        const uint8_t ch = static_cast<size_t>(i) < len ? static_cast<uint8_t>(text[i]) : ' ';
        put_char_at(MESSAGE_ROW, MESSAGE_COL + i, ch);
        put_attr_at(MESSAGE_ROW, MESSAGE_COL + i, ATTR_TEXT);
    }
    g_shown = true;
}

void dismiss_failure_message() {
    if (!g_shown) return;
    g_shown = false;
    clear_message_row();
}

bool failure_message_shown() { return g_shown; }
