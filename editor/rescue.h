#pragma once
// Keeps an author's page when the program ends without a save: the terminal
// goes away (SIGHUP), the program is told to stop (SIGTERM), or the author
// quits with Escape while the document holds unsaved changes.
#include <string>

// Writes lines 1..N of the document in source-file format (25-byte records)
// to a new file "vtxed-rescue-PID.src" in the current directory, N being the
// highest line holding a non-blank character. Nothing is written for a blank
// document. The file is created exclusively, never over an existing one: when
// that name is taken, "vtxed-rescue-PID-2.src", "-3" and so on are tried.
// Returns the file name written, or an empty string when nothing was written.
std::string write_rescue_file();

// What Escape keeps: the rescue file when the document changed since it was
// last loaded or saved (see document_changed), nothing otherwise. Returns the
// file name written, or an empty string.
std::string rescue_on_quit();
