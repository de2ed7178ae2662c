/*
 * Binds keys to commands in one table, kRows, which serves both the dispatch and the help text, so
 * a key and its description are changed in one place. A key read by the editor enters through
 * dispatch_scan (extended keys) or dispatch_plain_key (bytes); both look it up with
 * find_key_binding. The command then runs between history_step_begin and history_step_end, which
 * lets the history compare the line store before and after it, and end_of_command follows.
 * key_help_text walks the same rows but reads only their labels and help texts, so a binding added
 * to a row shows in the help only if those strings name it.
 */
#include "editor/key_table.h"

#include <algorithm>

#include "console/scan_codes.h"
#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "editor/open_pages.h"
#include "editor/painter.h"
#include "editor/play.h"
#include "editor/service_problems.h"
#include "editor/problem_lines.h"
#include "editor/search.h"
#include "editor/screen_view.h"
#include "editor/terminal_keys.h"
#include "output/page_commands.h"
#include "screenlib/help_pager.h"

namespace {

// At the start of a line Backspace has nothing to erase: nothing happens
// (storing its byte would only earn the line three beeps).
void backspace_key() {
    // With the cursor at position 0 the store stays unchanged, so the dispatch's history_step_end
    // finds no difference and records no step.
    if (g_edit.line_pos > 0) backspace();
}

// The offset tells a scan code from a plain byte of the same value: without it, scan code 13 would
// match Enter. dispatch_scan forms the same sum before its lookup, so the two must stay in
// agreement.
constexpr int ext(uint8_t scan) { return EXTENDED_KEY + scan; }

// These bytes are also what Ctrl-H, Ctrl-M and Ctrl-[ send on a terminal, so those combinations
// cannot be given commands of their own.
constexpr int BACKSPACE = 8, ENTER = 13, ESCAPE = 27;
constexpr int CTRL_V = 22;
constexpr int CTRL_W = 23;           // find, as in terminal editors
// Its row carries a null command and is there for the help; should byte 26 reach the dispatch all
// the same, the lookup skips it and it beeps like an unbound control key.
constexpr int CTRL_Z = 26;           // taken by the console: job control
constexpr int CTRL_UNDERSCORE = 31;  // go to line (Ctrl-/ on many keyboards)

// Alt + a letter, which the PC leaves unbound, gives the keys terminal
// editors use for undo, redo, find next, go to line and the next line to
// look at: every terminal
// delivers them (ESC and the letter) and no desktop takes them. Alt-1 ..
// Alt-9 and Alt-0 give the commands of Alt-F1 .. Alt-F10, which desktops
// often keep for themselves.
constexpr KeyRow kRows[] = {
    {"Enter", "compile the line and go to the next one", {{"Enter", ENTER, enter_line}}},
    {"Backspace", "erase the character left of the cursor", {{"Backspace", BACKSPACE, backspace_key}}},
    {"Insert", "insert / overwrite (the start-up mode; INS on the status row)",
     {{"Insert", ext(SCAN_INSERT), toggle_insert_mode}}},
    {"Delete", "delete the character under the cursor", {{"Delete", ext(SCAN_DELETE), delete_char}}},
    {"Home", "go to the start of the line", {{"Home", ext(SCAN_HOME), cursor_home}}},
    {"Ctrl-V", "type the next key's byte as it is (other control keys beep)",
     {{"Ctrl-V", CTRL_V, type_next_key_raw}}},
    {"Alt-U/Alt-E", "undo / redo the last change to the page (nothing is sent)",
     {{"Alt-U", ext(SCAN_ALT_U), undo_step}, {"Alt-E", ext(SCAN_ALT_E), redo_step}}},
    {"Ctrl-W", "find a text (also Alt-F7); Alt-W finds the next line again",
     {{"Ctrl-W", CTRL_W, find_text},
      {"Alt-F7", ext(SCAN_ALT_F7), find_text},
      {"Alt-7", ext(alt_digit_scan(7)), find_text},
      {"Alt-W", ext(SCAN_ALT_W), find_next}}},
    {"Ctrl-_", "go to a line by its number (also Alt-F8, Alt-G)",
     {{"Ctrl-_", CTRL_UNDERSCORE, go_to_line},
      {"Alt-F8", ext(SCAN_ALT_F8), go_to_line},
      {"Alt-8", ext(alt_digit_scan(8)), go_to_line},
      {"Alt-G", ext(SCAN_ALT_G), go_to_line}}},
    {"Alt-N", "go to the next line not understood or suspect, with its reason",
     {{"Alt-N", ext(SCAN_ALT_N), go_to_next_problem}}},
    {"arrows", "move; PgUp/PgDn page through the document",
     {{"Up", ext(SCAN_UP), cursor_up},
      {"Down", ext(SCAN_DOWN), cursor_down},
      {"Left", ext(SCAN_LEFT), cursor_left},
      {"Right", ext(SCAN_RIGHT), cursor_right},
      {"PgUp", ext(SCAN_PGUP), page_up},
      {"PgDn", ext(SCAN_PGDN), page_down}}},
    {"F1 / F2", "mark the first / last line of a block",
     {{"F1", ext(SCAN_F1), mark_block_start}, {"F2", ext(SCAN_F2), mark_block_end}}},
    {"F3 / F4", "insert / delete a line", {{"F3", ext(SCAN_F3), insert_line}, {"F4", ext(SCAN_F4), delete_line}}},
    {"F5 / F6", "initialise COM1 / COM2 (1200 baud, 7E1); F5 asks the terminal\nwho it is",
     {{"F5", ext(SCAN_F5), select_port_0}, {"F6", ext(SCAN_F6), select_port_1}}},
    {"Ctrl-F5", "COM1's speed (300, 1200, 4800, 9600), the terminal told first",
     {{"Ctrl-F5", ext(kScanCodes[K_F5].ctrl), change_speed_prompt}}},
    {"F7", "compile the page into image.cod while sending it", {{"F7", ext(SCAN_F7), compile_page_to_file}}},
    {"F8",
     "the painter: draw blocks, text and colours on the page;\n"
     "Enter or F8 keeps the lines, Escape leaves them as they were",
     {{"F8", ext(SCAN_F8), open_painter}}},
    {"F9 / F10",
     "load / save a source file (.src); F10 offers the last name,\n"
     "Tab completes the name,\n"
     "Escape or an empty name cancels",
     {{"F9", ext(SCAN_F9), load_source_file}, {"F10", ext(SCAN_F10), save_source_file}}},
    {"End", "send the page and show its transmission time", {{"End", ext(SCAN_END), estimate_time}}},
    {"Alt-F1", "help pages (also Alt-1)",
     {{"Alt-F1", ext(SCAN_ALT_F1), help_pager}, {"Alt-1", ext(alt_digit_scan(1)), help_pager}}},
    {"Alt-F2", "replay image.cod (also Alt-2)",
     {{"Alt-F2", ext(SCAN_ALT_F2), replay_code_file}, {"Alt-2", ext(alt_digit_scan(2)), replay_code_file}}},
    {"Alt-F3",
     "play the service of the page's folder (service.txt) from this\n"
     "page: F1-F9 the terminal's keys, Escape leaves (also Alt-3)",
     {{"Alt-F3", ext(SCAN_ALT_F3), play_service}, {"Alt-3", ext(alt_digit_scan(3)), play_service}}},
    {"Alt-K", "check the service of the page's folder: its problems listed,\nEnter goes to the page of one",
     {{"Alt-K", ext(SCAN_ALT_K), list_service_problems}}},
    {"Alt-F4/F5/F6", "move / copy / delete the marked block (also Alt-4/5/6)",
     {{"Alt-F4", ext(SCAN_ALT_F4), move_block_across},
      {"Alt-F5", ext(SCAN_ALT_F5), copy_block_across},
      {"Alt-F6", ext(SCAN_ALT_F6), delete_block},
      {"Alt-4", ext(alt_digit_scan(4)), move_block_across},
      {"Alt-5", ext(alt_digit_scan(5)), copy_block_across},
      {"Alt-6", ext(alt_digit_scan(6)), delete_block}}},
    {"Alt-F10", "new document (also Alt-0)",
     {{"Alt-F10", ext(SCAN_ALT_F10), new_document}, {"Alt-0", ext(alt_digit_scan(0)), new_document}}},
    {"Alt-F9", "open one more page (the name asked as F9 asks it; also Alt-9)",
     {{"Alt-F9", ext(SCAN_ALT_F9), open_page_at_prompt}, {"Alt-9", ext(alt_digit_scan(9)), open_page_at_prompt}}},
    {"Alt-S/Alt-P",
     "the next / previous open page; Alt-L lists them to pick one\n"
     "(Alt-F4/F5 take a block marked in another page)",
     {{"Alt-S", ext(SCAN_ALT_S), next_page},
      {"Alt-P", ext(SCAN_ALT_P), previous_page},
      {"Alt-L", ext(SCAN_ALT_L), list_open_pages}}},
    {"Escape",
     "quit (unsaved changes: vtxed-rescue-PID.src, named on exit);\n"
     "during a send (End, F7, Alt-F2, a repeat) it stops the send",
     {{"Escape", ESCAPE, quit_editor}}},
    {"Ctrl-Z", "suspend (the shell's fg resumes)", {{"Ctrl-Z", CTRL_Z, nullptr}}},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run. A row with fewer than
// ROW_KEYS bindings is filled up with zeroed ones; a caller walking `keys` must skip those whose
// name is null.
std::span<const KeyRow> key_rows() { return kRows; }

const KeyBinding* find_key_binding(int key) {
    // The name test passes over the zeroed filler entries, whose key is 0, and the command test
    // passes over keys listed for the help alone. A pointer returned from here can therefore be
    // called through without a further check. The first match wins, so a key bound twice would run
    // the earlier row's command.
    for (const KeyRow& row : kRows)
        for (const KeyBinding& b : row.keys)
            if (b.name != nullptr && b.key == key && b.command != nullptr) return &b;
    return nullptr;
}

std::string key_help_text() {
    std::string out;
    for (const KeyRow& row : kRows) {
        std::string label = row.label;
        // Pads to 12 columns; the max keeps resize from cutting a longer label. "Alt-F4/F5/F6" is
        // exactly 12 characters, and anything longer would push its first help line out of the
        // column.
        label.resize(std::max<size_t>(label.size(), 12), ' ');
        out += "  " + label + " ";
        for (const char* c = row.help; *c != '\0'; ++c) {
            out += *c;
            // 15 is the two leading spaces, the 12 label columns and the space after them; change
            // it together with those. For "F5 / F6" the text "who it is" thus starts right under
            // "initialise".
            if (*c == '\n') out += std::string(15, ' ');
        }
        // Ends the row, so a help text must not end in '\n' itself: that would add a line of 15
        // spaces.
        out += '\n';
    }
    return out;
}

// Whatever the command changes in the document is one step of the history.
void dispatch_scan(int scan) {
    const KeyBinding* b = find_key_binding(EXTENDED_KEY + scan);
    // An unbound extended key is ignored without a beep, and neither the history nor
    // end_of_command sees it.
    if (b == nullptr) return;
    // Must come before the command, since it notes where the cursor stands and the command may
    // move it.
    history_step_begin(StepKind::COMMAND);
    b->command();
    history_step_end();
    end_of_command();
}

void dispatch_plain_key(int k) {
    // Typed bytes and Ctrl-V count as TYPING, so a run of them on one line can merge into one undo
    // step. Backspace (8) and Enter (13) fall below 0x20 and are COMMAND, which keeps them out of
    // that merging. The lookup comes first below: 'A' (65) has no binding and goes to type_char,
    // while an unbound control byte such as 1 only beeps.
    history_step_begin(k >= 0x20 || k == CTRL_V ? StepKind::TYPING : StepKind::COMMAND);
    if (const KeyBinding* b = find_key_binding(k))
        b->command();
    else if (k < 0x20)
        beep();  // no other control key types its byte: Ctrl-V types one on purpose
    else
        type_char(k);
    // Reached on every path, the beep included, so each begin has its end; a beep leaves the store
    // as it was and records nothing.
    history_step_end();
    end_of_command();
}
