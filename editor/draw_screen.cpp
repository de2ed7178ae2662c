#include <cstdio>
#include <cstring>
#include <vector>

#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "editor/message_row.h"
#include "editor/painter.h"
#include "editor/play.h"
#include "editor/screen_view.h"
#include "editor/status_row.h"
#include "editor/window.h"
#include "output/output_channel.h"
#include "output/page_commands.h"
#include "screenlib/window_stack.h"

ScreenView g_view{};

void take_page_events() {
    if (g_page_view.events.empty()) return;
    std::vector<PageEvent> events;
    events.swap(g_page_view.events);
    for (const PageEvent& e : events) {
        if (e.pass_ended)
            status_note_unmatched_pass();
        else
            show_failure_message(e.failure.c_str());
    }
}

void reset_screen_view() {
    g_view = ScreenView{};
    g_view.window_drawn = true;
    reset_failure_message();
}

namespace {
// The editor as it starts: a blank page, the cursor on line 1, no marks.
bool as_started() {
    if (g_edit.top_line != 1 || g_edit.cursor_col != WINDOW_LEFT || g_edit.cursor_row != WINDOW_TOP ||
        g_edit.last_line != 0 || g_edit.block_start != 0 || g_edit.block_end != 0)
        return false;
    for (int n = 1; n <= WINDOW_ROWS; ++n)
        for (int j = 0; j < LINE_WIDTH; ++j)
            if (line_char(n, j) != ' ') return false;
    return true;
}

void draw_message_row() {
    take_page_events();
    const MessageRow& m = g_view.message;
    if (!m.written) return;
    for (int c = 0; c < SCREEN_COLS; ++c) {
        put_char_at(MESSAGE_ROW, c, m.cells[c * 2]);
        put_attr_at(MESSAGE_ROW, c, m.cells[c * 2 + 1]);
    }
}

// End's cells: the timing indicator's attributes and the seconds field.
void draw_page_cells() {
    const PageView& p = g_page_view;
    if (p.timing != TIMING_NONE) {
        for (int r = TIMING_TOP; r <= TIMING_BOTTOM; ++r)
            for (int c = TIMING_LEFT; c <= TIMING_RIGHT; ++c) put_attr_at(r, c, ATTR_TIMING);
        if (p.timing == TIMING_DONE) {
            put_attr_at(4, 12, ATTR_TEXT);
            put_attr_at(4, 13, ATTR_TEXT);
            put_attr_at(4, 14, ATTR_TEXT);
            put_attr_at(5, 15, ATTR_TEXT);
        }
    }
    for (int i = 0; i < SECONDS_ROOM; ++i)
        if (p.seconds[i] != 0) put_char_at(SECONDS_ROW, SECONDS_COL + i, static_cast<uint8_t>(p.seconds[i]));
    if (p.seconds_attr)
        for (int c = SECONDS_COL; c < SECONDS_COL + SECONDS_WIDTH; ++c) put_attr_at(SECONDS_ROW, c, ATTR_TEXT);
}
}  // namespace

namespace {
// The start-up image names the line's speed ("Temps d'envoi à 1200 bauds", "COM1, 1200 bauds,
// 7E1"): where its rows 3 and 4 hold a number of four cells at most (digits, spaces before them,
// no digit before the four) followed by " bauds", those four cells show COM1's speed now,
// right-aligned, so the labels stay true at 4800 or 9600. An image without them is left as it is.
void draw_speed_labels() {
    char speed[8];
    std::snprintf(speed, sizeof speed, "%4d", line_baud());
    if (std::strlen(speed) != 4) return;
    static constexpr char BAUDS[] = " bauds";
    constexpr int FIELD = 4, WORD = sizeof BAUDS - 1;
    for (int row = 3; row <= 4; ++row) {
        const uint8_t* cells = g_console.cells + row * SCREEN_COLS * 2;
        for (int c = 0; c + FIELD + WORD <= SCREEN_COLS; ++c) {
            bool digits = false, field = c == 0 || cells[(c - 1) * 2] < '0' || cells[(c - 1) * 2] > '9';
            for (int i = 0; i < FIELD && field; ++i) {
                const uint8_t ch = cells[(c + i) * 2];
                digits = digits || (ch >= '0' && ch <= '9');
                field = (ch >= '0' && ch <= '9') || ch == ' ';
            }
            bool word = field && digits;
            for (int i = 0; i < WORD && word; ++i) word = cells[(c + FIELD + i) * 2] == static_cast<uint8_t>(BAUDS[i]);
            if (!word) continue;
            for (int i = 0; i < FIELD; ++i) put_char_at(row, c + i, static_cast<uint8_t>(speed[i]));
            c += FIELD + WORD - 1;
        }
    }
}

// The editing screen: the edit window, End's cells, the message row, the cursor.
void draw_editing() {
    // The start-up image stands whole until the editor's state first
    // differs from the start.
    if (!g_view.window_drawn && !as_started()) g_view.window_drawn = true;
    if (g_view.window_drawn) redraw_window();
    draw_speed_labels();
    draw_page_cells();
    draw_message_row();
    if (g_view.message.cursor_col >= 0)
        set_cursor(g_view.message.cursor_col, MESSAGE_ROW);
    else
        set_cursor(g_edit.cursor_col, g_edit.cursor_row);
}
}  // namespace

void end_of_command() {
    take_page_events();
    g_page_view.sending = false;
    g_view.sending = false;
    if (send_stopped()) status_note_send_stopped();
}

void draw_screen() {
    const int cursor_col = g_console.cursor_col, cursor_row = g_console.cursor_row;
    if (g_view.mode == ScreenMode::PAINTER) {
        painter_draw_frame();
    } else {
        draw_editing();
        if (g_view.mode == ScreenMode::PLAY) draw_play_panel();
        if (g_view.over_editing != nullptr) g_view.over_editing();
    }
    if (g_window_stack.depth > 0) {
        // The help pages over it all as the window stack holds them, the
        // cursor where the pager placed it.
        draw_open_windows();
        set_cursor(cursor_col, cursor_row);
    }
    if (g_view.sending || g_page_view.sending)
        status_show_sending();
    else if (g_view.mode == ScreenMode::PLAY && !g_view.play_text.empty())
        status_show_text(g_view.play_text);
    else
        update_status_row();
}
