#pragma once
// Source files: the document as records of 25 bytes, one per line from line 1,
// with no header, separator or terminator.
#include <cstddef>
#include <string>

// Room for a typed name: a POSIX path and its terminator. The name buffer holds
// four bytes more, so ".src" always fits behind the longest name accepted.
constexpr size_t NAME_INPUT_CAPACITY = 4096;
constexpr size_t NAME_BUFFER_SIZE    = NAME_INPUT_CAPACITY + 4;

// Appends ".src" to a name whose file name, after the last slash, holds no
// full stop: "../pages.d/creperie" becomes "../pages.d/creperie.src", at F9's
// and F10's prompt as on the command line (vtxed PAGE, vtxsrc compile PAGE).
// A name with a full stop in its file name is used as given, and so is one
// that ends in a slash (a directory, which the reader refuses as such) or
// that leaves no room for the extension in `capacity` bytes (terminator
// included).
void add_default_extension(char* name, size_t capacity);

// The store side of a load, without the message row: once the file `name`
// (used as given) is open, blanks the document and reads it into lines 1,
// 2, ... exactly as F9 does, setting last_line the same way. False when the
// file cannot be opened (it is not a regular file, or missing, or
// unreadable; the store is then untouched) or a read fails (the lines read
// before the failure stay). `dropped`, when given, tells whether the
// file held more than lines 1..999 take (F9 gives one beep for it).
bool read_source_into_store(const char* name, bool* dropped = nullptr);

// F9 once it has the name (the default extension already added): the load
// with its messages on the message row; the window is not redrawn. `name` is
// the file system's name; `typed`, when given, the name as typed at the
// prompt (PC bytes), which is the one remembered for the document. A file
// that cannot be opened leaves the document, its name and the cursor as they
// were.
void load_named_source(const char* name, const char* typed = nullptr);

// F9's prompt on its own: the name asked on the message row (Tab completes
// it, the default extension added) into `name` (NAME_BUFFER_SIZE bytes), and
// the file system's name for it into `path`. False when the author cancelled
// (Escape or an empty name); the message row is then clear.
bool ask_source_name(char* name, std::string& path);
