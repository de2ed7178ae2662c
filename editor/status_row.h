#pragma once
// The status row under the PC screen (row 25, shown by terminals of 26 rows
// or more): the current line and the document end, the column, the file last
// loaded or saved, the line under the cursor as the compiler sees it, and
// notes on what the last commands did. It only ever adds to what the PC
// screen shows; no cell of the 80x25 screen changes for it.
#include <string>

#include "compiler/line_checks.h"

// Paints the row from the editor's state. The command loop calls it before
// each key read; the frame diff then writes only the cells that changed.
void update_status_row();

// A key was read: notes that last "until the next key" are dropped.
void status_key_read();
// Until the next key, after Enter compiled line `line`: the first line of
// g_unmatched (the line or one its repeat replayed) with its reason and
// text, else the line's own warning (`check`, taken before it was
// compiled), else nothing. Returns the same reason in at most 35
// characters for the message row (UTF-8; "" when there is nothing to say).
std::string status_note_entered_line(int line, const LineCheck& check);
// Until the next key: what the terminal on the line said (UTF-8), in the
// colour of a fault when `alert`.
void status_note_terminal(const std::string& text, bool alert);
// Until the next key: the send was stopped by Escape.
void status_note_send_stopped();
// After a whole-page pass: the lines of g_unmatched and of g_suspect (count
// and the first few of each), shown until a command changes the document; a
// pass in which every line matched and none was suspect removes the note.
void status_note_unmatched_pass();
// Paints the row that says a long send is going on and that Escape stops
// it: draw_screen's row while a send runs (g_view.sending, g_page_view.sending).
void status_show_sending();

// Paints `text` (UTF-8) as the whole row at once, for a mode that reads its
// own keys (playing a service); the next update_status_row puts the usual
// row back.
void status_show_text(const std::string& text);

// The window has a row under the PC screen for the status row.
bool status_row_shown();
// The row as UTF-8, trailing spaces cut (tests and messages).
std::string status_row_text();
// Forgets every note (a new session).
void reset_status_row();
