#pragma once
// Tab at the file-name prompt: the typed name completed from the names of
// the files in the current directory, as shells do.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct NameCompletion {
    std::string text;  // the completed name (the typed one when nothing matches)
    int matches;       // names that start with the typed text (among the .src ones when any do)
};

// Completes `typed` from `names` (PC bytes, as shown on the screen). The
// candidates are the names that start with the typed text; when some of them
// end in ".src", only those count. One candidate completes in full; several
// complete their common beginning. Names that start with a full stop are left
// out unless the typed text starts with one, and names without a full stop
// always (the prompt would add ".src" to them).
NameCompletion complete_name(std::string_view typed, const std::vector<std::string>& names);

// The regular files of the current directory (symbolic links to them
// included), their names as PC bytes; names that code page 437 cannot show
// are left out.
std::vector<std::string> current_directory_files();

// The prompt's Tab: completes buffer[0..len) in place (keeping it
// terminated within `capacity`) and beeps when several names or none match,
// or when the completed name would not fit.
void complete_name_at_prompt(char* buffer, size_t& len, size_t capacity);
