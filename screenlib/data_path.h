#pragma once
// Finding the files of the screen library.
//
// A name is first opened as given: a relative name from the current
// directory. When that fails and the name holds no '/', the program's data
// directories are tried in turn: the directory of the executable (where the
// build writes the files), ../share/vtxed from there (an installed tree,
// wherever it was moved), then the share/vtxed of the configured install
// prefix. So the editor finds its start-up screen and help pages from any
// folder, while a file of the same name in the current directory still
// comes first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Opens `name` read-only for raw reading. Only a regular file counts: a
// directory or a device of that name is passed over like a missing file.
// Returns the descriptor (the caller closes it), or -1.
int open_data_file(const char* name);

// Reads until `size` bytes have arrived, the file ends or a read fails;
// returns the number of bytes stored.
size_t read_up_to(int fd, uint8_t* buffer, size_t size);

// The directories searched after the current directory.
const std::vector<std::string>& data_dirs();
// Replaces them (tests point them at a directory of their own, or at none).
void set_data_dirs(std::vector<std::string> dirs);
// Back to the directories above.
void reset_data_dirs();
