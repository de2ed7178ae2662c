#pragma once
// Failures said on the message row: a short French text at row 23 from
// column 10, padded with spaces to 35 cells so that it covers any earlier
// message. It stays until the next key, which clears the row and then acts as
// usual (it is not swallowed).

// Shows `text` (UTF-8, at least 35 cells; text longer than the 70 cells up
// to the end of the row is cut) and beeps
// nothing: a command that beeps on failure still does so itself.
void show_failure_message(const char* text);
// Called by the command loop once a key has been read: clears the message
// row when a failure message is on it.
void dismiss_failure_message();
bool failure_message_shown();

// Forgets a shown message (a new session starts with none).
void reset_failure_message();
