#pragma once
// Keeps an author's page when the terminal goes away (SIGHUP, SIGTERM).
#include <string>

// Writes lines 1..N of the document in source-file format (25-byte records)
// to a new file "vtxed-rescue-PID.src" in the current directory, N being the
// highest line holding a non-blank character. Nothing is written for a blank
// document. The file is created exclusively, never over an existing one.
// Returns the file name written, or an empty string when nothing was written.
std::string write_rescue_file();
