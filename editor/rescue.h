#pragma once
// Keeps an author's page when the program is ended from outside (a hang-up,
// SIGTERM and the other signals that end a process).
//
// The rescue file is "vtxed-rescue-PID.src", lines 1..N of the document in
// source-file format (25-byte records), N being the highest line holding a
// non-blank character; nothing is written for a blank document. It goes to the
// first of these places that takes it: the current directory, $HOME, $TMPDIR,
// /tmp. It is created exclusively, never over an existing file: a place that
// already holds one of that name is passed over like one that refuses it.
#include <string>

// Notes the places from the environment, so that a later rescue_write
// allocates nothing. Called at start; write_rescue_file calls it again.
void rescue_prepare();

// Writes the rescue file. Async-signal-safe once rescue_prepare has run (a
// fatal signal writes it from its handler). Returns the path written, or an
// empty string when nothing was written (a blank document, or no place took
// it).
const char* rescue_write();

// One line on `fd` about the last rescue_write: the file it wrote, or that
// none could be written and each place's reason. Nothing when the document was
// blank or no rescue was attempted. Async-signal-safe.
void rescue_report(int fd);

// rescue_prepare, then rescue_write, for the main path.
std::string write_rescue_file();
