#pragma once
// The editor's own commands bound in the key table; the whole-page commands
// are declared in output/page_commands.h, the help pager in
// screenlib/help_pager.h. Each runs to its end before the next key is read.

// Typing and Enter.
void type_char(int k);
void type_next_key_raw();  // Ctrl-V
void backspace();
void enter_line();
void toggle_insert_mode();  // Insert
void delete_char();         // Delete
// Port keys.
void select_port_0();  // F5
void select_port_1();  // F6

// Cursor movement and paging.
void cursor_up();
void cursor_down();
void cursor_left();
void cursor_right();
void cursor_home();  // Home
void page_up();
void page_down();

// Line and block commands.
void mark_block_start();  // F1
void mark_block_end();    // F2
void insert_line();       // F3
void delete_line();       // F4
void move_block();        // Alt-F4
void copy_block();        // Alt-F5
void delete_block();      // Alt-F6
// The refusal of a change that would take the page past line 999: a beep,
// and the reason on the message row until the next key.
void refuse_lines_past_999();
void new_document();      // Alt-F10

// Source files.
void save_source_file();  // F10
void load_source_file();  // F9 (the key binding redraws the window after it)

void quit_editor();  // Escape
