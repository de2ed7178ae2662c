#pragma once
// The message row (row 23) as state: what commands write there and how long
// it lasts. draw_screen shows it.
//
// Failures: a short French text from column 10, padded with spaces to 35
// cells so that it covers any earlier message. It stays until the next key,
// which clears the row and then acts as usual (it is not swallowed).

// Shows `text` (UTF-8, at least 35 cells; text longer than the 70 cells up
// to the end of the row is cut) and beeps
// nothing: a command that beeps on failure still does so itself.
void show_failure_message(const char* text);
// Called by the command loop once a key has been read: clears the message
// row when a failure message is on it.
void dismiss_failure_message();
bool failure_message_shown();

// Writes `pc` (PC bytes) from column 10, characters only (the attributes
// stay), and leaves the cursor behind it for a question that waits for a
// key there. A prompt's answer then goes to read_text_line from column 35.
void show_message_text(const char* pc);
// Keeps the answer read_text_line last echoed on the row (a question that
// follows covers only part of it).
void keep_answer_on_message_row();
// A space with ATTR_TEXT in all 80 cells; no question waits any more.
void clear_message_row();

// Shows the failures the page commands left in g_page_view, in their order,
// before anything else writes the row (every function here calls it first).
void take_page_failures();

// Forgets a shown message (a new session starts with none).
void reset_failure_message();
