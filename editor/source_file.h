#pragma once
// Source files: the document as records of 25 bytes, one per line from line 1,
// with no header, separator or terminator.
#include <cstddef>

// Room for a typed name: a POSIX path and its terminator. The name buffer holds
// four bytes more, so ".src" always fits behind the longest name accepted.
constexpr size_t NAME_INPUT_CAPACITY = 4096;
constexpr size_t NAME_BUFFER_SIZE    = NAME_INPUT_CAPACITY + 4;

// Appends ".src" to a name that holds no full stop anywhere; a name with one
// is used as typed. A name without room for the extension in `capacity`
// bytes (terminator included) is left as it is.
void add_default_extension(char* name, size_t capacity);

// The name of the file last loaded or saved, as typed (PC bytes, extension
// included); "" when the document has none (at start, after a new document).
const char* document_file_name();
void forget_document_file_name();
