#pragma once
// Every command bound in the key table. Each runs to its end before the next
// key is read.

// Typing and Enter.
void type_char(int k);
void backspace();
void enter_line();
// Port keys.
void select_port_0();  // F5
void select_port_1();  // F6

// Cursor movement and paging.
void cursor_up();
void cursor_down();
void cursor_left();
void cursor_right();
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
void new_document();      // Alt-F10

// Source files.
void save_source_file();  // F10
void load_source_file();  // F9 (the key binding redraws the window after it)

// Whole-page commands.
void compile_page_to_file();  // F7
void replay_code_file();      // Alt-F2
void estimate_time();         // End

// The painter.
void open_painter();  // F8

// Help pages.
void help_pager();  // Alt-F1
