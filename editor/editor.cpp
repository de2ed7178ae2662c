#include "editor/editor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "compiler/line_checks.h"
#include "compiler/line_diagnosis.h"
#include "compiler/line_rules.h"
#include "console/error_reason.h"
#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/document_file.h"
#include "editor/compile_line.h"
#include "editor/edit_state.h"
#include "editor/history.h"
#include "editor/open_pages.h"
#include "editor/line_store.h"
#include "editor/message_row.h"
#include "editor/preview.h"
#include "editor/problem_lines.h"
#include "editor/screen_view.h"
#include "editor/search.h"
#include "editor/source_file.h"
#include "editor/status_row.h"
#include "editor/terminal_keys.h"
#include "output/output_channel.h"
#include "output/page_commands.h"
#include "output/serial_posix.h"
#include "output/terminal_talk.h"
#include "screenlib/screen_cache.h"
#include "screenlib/screen_library.h"
#include "videotex/vtx_codes.h"

void reset_all_state() {
    g_lines = LineStore{};
    // Every frame is drawn from the state below.
    console_set_frame_drawer(draw_screen);
    reset_screen_view();
    reset_edit_state();
    reset_document_file();
    reset_history();
    reset_output_channel();
    reset_repeat_state();
    reset_page_commands();
    reset_screen_library();
    reset_unmatched_lines();
    reset_status_row();
    reset_search();
    reset_problem_lines();
    reset_open_pages();
    reset_line_heard();
    g_terminal_ident = TerminalIdent{};
    terminal_keys_install();
    console_reset();
}

void program_start() {
    // The blank document is where undo stops, and what "unchanged" means.
    blank_document();
    note_document_unchanged();
    reset_history();
    // Without its start-up image (a vtxed copied away from its data files)
    // the screen would stay blank with no word of why: the message row says so.
    // The screen shows whole until the state first differs from the start.
    g_view.window_drawn = false;
    if (load_screen("morvalis")) {
        show_screen("morvalis");
    } else {
        show_failure_message(" \xC3\x89" "cran de d\xC3\xA9" "part introuvable : morvalis (voir vtxed(1))");
    }
    init_port();
    // The first frame goes out before the cursor-on code: on a paced line
    // that code takes 8.3 ms, and the start-up screen need not wait for it.
    // It is the frame the command loop would present, so the loop's first
    // one adds nothing.
    set_block_cursor();
    console_present();
    send_code(CON);  // cursor on
    // VTXED_COM1_SPEED: the terminal asked, the line set to its speed.
    terminal_start_up();
}

void command_loop() {
    while (!g_edit.quit_requested) {
        // The frame is drawn from the state as the key read presents it. The
        // wait for this key also reads what the terminal sends: its keys show
        // on the status row, never typed into the page.
        console_arm_line_watch(true);
        const int k = read_key();
        console_arm_line_watch(false);
        // A failure message and the notes of the last command last until
        // this key, which then acts as usual.
        dismiss_failure_message();
        status_key_read();
        clear_send_stop();
        preview_command_started();
        if (k == 0)
            dispatch_scan(read_key());
        else
            dispatch_plain_key(k);
    }
}

namespace {
// Stores byte k at the cursor, as typed. In insert mode the
// rest of the line first moves right by one; that is refused with a beep
// when it would take a character that is not a space past position 24, out
// of what a save keeps (a character already past it would move further).
void store_typed(int k) {
    unsigned char* s = line_slot(g_edit.current_line);
    const int pos = g_edit.line_pos;
    if (g_edit.insert_mode && s != nullptr) {
        for (int i = std::max(pos, LINE_TEXT - 1); i < LINE_WIDTH; ++i)
            if (s[i] != ' ') {
                beep();
                show_failure_message(" Insertion : le texte passerait la position 25");
                return;
            }
        std::memmove(s + pos + 1, s + pos, static_cast<size_t>(LINE_WIDTH - 1 - pos));
    }
    place_edit_cursor(g_edit.cursor_col + 1, g_edit.cursor_row, g_edit.top_line);
    if (s != nullptr) s[pos] = static_cast<unsigned char>(k);
    if (pos < LINE_TEXT) note_document_changed();
    // A line typed on is part of the document, also past its end (a new
    // document's first line before any Enter): every command, F10 and End
    // included, then sees it.
    if (g_edit.current_line > g_edit.last_line) g_edit.last_line = g_edit.current_line;
}
}  // namespace

// Ctrl-V: the next key's byte is typed as it is, a control byte included
// (Ctrl-V Ctrl-C stores the byte 3) and without upper-casing. An extended
// key has no byte: one beep.
void type_next_key_raw() {
    const int k = read_whole_key();
    if (k >= EXTENDED_KEY || g_edit.cursor_col >= CURSOR_COL_MAX) {
        beep();
        return;
    }
    store_typed(k);
}

void quit_editor() { g_edit.quit_requested = true; }

void type_char(int k) {
    if (g_edit.cursor_col >= CURSOR_COL_MAX) {
        beep();
        return;
    }
    // Text lines (a double quote or an apostrophe first) keep the case as typed.
    const unsigned char first = line_char(g_edit.current_line, 0);
    if (first != '"' && first != '\'' && k >= 'a' && k <= 'z') k -= 'a' - 'A';
    store_typed(k);
}

void backspace() {
    const int pos = g_edit.line_pos - 1;
    if (unsigned char* s = line_slot(g_edit.current_line)) s[pos] = ' ';
    if (pos < LINE_TEXT) note_document_changed();
    place_edit_cursor(g_edit.cursor_col - 1, g_edit.cursor_row, g_edit.top_line);
}

void delete_char() {
    const int pos = g_edit.line_pos;
    unsigned char* s = line_slot(g_edit.current_line);
    if (pos >= LINE_WIDTH || s == nullptr) {
        beep();  // at position 30 there is no character to delete
        return;
    }
    unsigned char before[LINE_TEXT];
    std::memcpy(before, s, LINE_TEXT);
    std::memmove(s + pos, s + pos + 1, static_cast<size_t>(LINE_WIDTH - 1 - pos));
    s[LINE_WIDTH - 1] = ' ';
    if (std::memcmp(before, s, LINE_TEXT) != 0) note_document_changed();
}

void toggle_insert_mode() { g_edit.insert_mode = !g_edit.insert_mode; }

void enter_line() {
    // An end marker replays earlier lines and may send for minutes: the
    // status row says that Escape stops it. Other lines are over too soon
    // for the note to be more than a flicker.
    if (line_char(g_edit.current_line, 0) == ')') g_view.sending = true;
    reset_unmatched_lines();
    // Checked before it runs: an end marker sees the repeat state it replays with.
    const LineCheck check = check_store_line(g_lines, g_edit.current_line, g_repeat);
    set_unmatched_line_hook([](void*, int line) { note_unmatched_line(g_lines, line); }, nullptr);
    compile_line();
    set_unmatched_line_hook(nullptr, nullptr);
    const std::string said = status_note_entered_line(g_edit.current_line, check);
    // A window without the status row says it on the message row.
    if (!said.empty() && !status_row_shown()) show_failure_message(said.c_str());
    // Bounds policy: the cursor never moves past line 999. Enter on line 999
    // compiles the line, then beeps and leaves the cursor where it is.
    if (g_edit.current_line >= LAST_SLOT) {
        beep();
        return;
    }
    if (g_edit.cursor_row < WINDOW_BOTTOM)
        place_edit_cursor(WINDOW_LEFT, g_edit.cursor_row + 1, g_edit.top_line);
    else
        place_edit_cursor(WINDOW_LEFT, g_edit.cursor_row, g_edit.top_line + 1);
    if (g_edit.current_line > g_edit.last_line) g_edit.last_line = g_edit.current_line;
}

namespace {
// F5 and F6: a port whose device cannot be opened says so on the message row.
void select_port(int port) {
    g_output.port_number = static_cast<int16_t>(port);
    init_port();
    if (!serial_port_failed(port)) {
        terminal_port_initialised(port);
        return;
    }
    show_failure_message((std::string(port == 0 ? " COM1 : " : " COM2 : ") + error_reason(serial_port_errno(port))).c_str());
}
}  // namespace

void select_port_0() { select_port(0); }
void select_port_1() { select_port(1); }
