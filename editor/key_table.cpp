#include "editor/commands.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "editor/open_pages.h"
#include "editor/painter.h"
#include "editor/problem_lines.h"
#include "editor/search.h"
#include "output/page_commands.h"
#include "screenlib/help_pager.h"

namespace {

// Indexed by scan code - 59, over the 55 codes 59..113.
constexpr int FIRST_SCAN = 59;
constexpr int TABLE_SIZE = 55;
using Command = void (*)();

constexpr Command entry(int scan) {
    switch (scan) {
        case SCAN_F1: return mark_block_start;
        case SCAN_F2: return mark_block_end;
        case SCAN_F3: return insert_line;
        case SCAN_F4: return delete_line;
        case SCAN_F5: return select_port_0;
        case SCAN_F6: return select_port_1;
        case SCAN_F7: return compile_page_to_file;
        case SCAN_F8: return open_painter;
        case SCAN_F9: return load_source_file;
        case SCAN_F10: return save_source_file;
        case SCAN_HOME: return cursor_home;
        case SCAN_UP: return cursor_up;
        case SCAN_PGUP: return page_up;
        case SCAN_LEFT: return cursor_left;
        case SCAN_RIGHT: return cursor_right;
        case SCAN_END: return estimate_time;
        case SCAN_DOWN: return cursor_down;
        case SCAN_PGDN: return page_down;
        case SCAN_INSERT: return toggle_insert_mode;
        case SCAN_DELETE: return delete_char;
        case SCAN_ALT_F1: return help_pager;
        case SCAN_ALT_F2: return replay_code_file;
        case SCAN_ALT_F4: return move_block_across;
        case SCAN_ALT_F5: return copy_block_across;
        case SCAN_ALT_F6: return delete_block;
        case SCAN_ALT_F7: return find_text;
        case SCAN_ALT_F8: return go_to_line;
        case SCAN_ALT_F9: return open_page_at_prompt;
        case SCAN_ALT_F10: return new_document;
        default: return nullptr;
    }
}

// Alt + a letter (scan codes 16..50), which the PC's own table leaves
// unbound: the keys terminal editors use for undo, redo, find next, go to
// line and the next line to look at, which every terminal delivers (ESC and
// the letter) and no desktop takes.
constexpr int FIRST_ALT_LETTER = 16;
constexpr int LAST_ALT_LETTER = 50;
Command alt_letter(int scan) {
    switch (scan) {
        case SCAN_ALT_U: return undo_step;
        case SCAN_ALT_E: return redo_step;
        case SCAN_ALT_W: return find_next;
        case SCAN_ALT_G: return go_to_line;
        case SCAN_ALT_N: return go_to_next_problem;
        case SCAN_ALT_S: return next_page;
        case SCAN_ALT_P: return previous_page;
        case SCAN_ALT_L: return list_open_pages;
        default: return nullptr;
    }
}

struct KeyTable {
    Command cmd[TABLE_SIZE];
    constexpr KeyTable() : cmd{} {
        for (int i = 0; i < TABLE_SIZE; ++i) cmd[i] = entry(FIRST_SCAN + i);
    }
};
constexpr KeyTable kKeys{};
}  // namespace

void dispatch_scan(int scan) {
    Command c = nullptr;
    if (scan >= FIRST_SCAN && scan < FIRST_SCAN + TABLE_SIZE)
        c = kKeys.cmd[scan - FIRST_SCAN];
    else if (scan >= FIRST_ALT_LETTER && scan <= LAST_ALT_LETTER)
        c = alt_letter(scan);
    if (c == nullptr) return;
    // Whatever the command changes in the document is one step of the history.
    history_step_begin(StepKind::COMMAND);
    c();
    history_step_end();
    end_of_command();
}
