#pragma once
// The message row (row 23) as state: what commands write there and how long
// it lasts. draw_screen shows it.
//
// Failures: a short French text from column 10, padded with spaces to 35
// cells so that it covers any earlier message. It stays until the next key,
// which clears the row and then acts as usual (it is not swallowed).
#include <string>

// Writes `pc` (code page 437 bytes) from column 10 of the message row to the
// row's end, the cells after it blanked, so that nothing of an earlier
// message, prompt or typed name stays beside it; a text longer than the 70
// cells is cut, "..." in its last three cells (the code page has no single
// ellipsis). Attributes stay as they are. Prompts and progress messages use
// it as they are; failure messages through show_failure_message.
void put_message_text(const std::string& pc);
// put_message_text for a question that waits for a key: the cursor stands
// behind its text until the row is cleared.
void show_message_text(const char* pc);

// Shows `text` (UTF-8) as put_message_text does, in ATTR_TEXT, and beeps
// nothing: a command that beeps on failure still does so itself.
void show_failure_message(const char* text);
// Called by the command loop once a key has been read: clears the message
// row when a failure message is on it.
void dismiss_failure_message();
bool failure_message_shown();

// A space with ATTR_TEXT in all 80 cells; no question waits any more.
void clear_message_row();

// Forgets a shown message (a new session starts with none).
void reset_failure_message();
