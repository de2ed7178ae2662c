#pragma once
// Keeps an author's page when the program is ended from outside (a hang-up,
// SIGTERM and the other signals that end a process), and when the author
// quits with Escape while the document holds unsaved changes.
//
// The rescue file is "vtxed-rescue-PID.src", lines 1..N of the document in
// source-file format (25-byte records), N being the highest line holding a
// non-blank character; nothing is written for a blank document. It goes to the
// first of these places that takes it: the current directory, $HOME, $TMPDIR,
// /tmp. It is created exclusively, never over an existing file: where that
// name is taken, "vtxed-rescue-PID-2.src", "-3" and so on up to
// RESCUE_NAME_TRIES names are tried before the place is passed over.
#include <string>

constexpr unsigned long RESCUE_NAME_TRIES = 10;

// Notes the places from the environment, so that a later rescue_write
// allocates nothing. Called at start; write_rescue_file calls it again.
void rescue_prepare();

// Writes the rescue file. Async-signal-safe once rescue_prepare has run (a
// fatal signal writes it from its handler). Returns the path written, or an
// empty string when nothing was written (a blank document, or no place took
// it).
const char* rescue_write();

// What became of a painter's drawing not yet kept when the program was
// ended: put in the document as Enter would put it, in lines first..last
// (`kept`), or refused, `why` saying why (UTF-8). The report says which.
// Called before rescue_write, on the main path only.
void rescue_note_drawing(bool kept, int first, int last, const char* why);

// One line on `fd` about the last rescue_write: the file it wrote, or that
// none could be written and each place's reason. Nothing when the document was
// blank or no rescue was attempted. Async-signal-safe.
void rescue_report(int fd);

// rescue_prepare, then rescue_write, for the main path.
std::string write_rescue_file();

// What Escape keeps: the rescue file when the document changed since it was
// last loaded or saved (see document_changed), nothing otherwise. Returns the
// path written, or an empty string; rescue_report then tells of it.
std::string rescue_on_quit();
