#pragma once
// The whole-page commands F7, Alt-F2 and End (declared in editor/commands.h)
// and the seam through which F7 opens its code file stream.
#include <cstdio>

// The code file, in the current directory.
constexpr const char CODE_FILE[] = "image.cod";

// Turns the descriptor of the temporary file F7 writes into a buffered
// stream. It always takes the descriptor over (closing it when it fails) and
// returns nullptr on failure. Tests install one that fails or writes to
// /dev/full; nullptr restores the default, fdopen(fd, "wb").
using CodeStreamOpen = std::FILE* (*)(int fd);
void set_code_stream_open(CodeStreamOpen open);

// Removes the temporary file of an F7 pass that is still running (nothing when
// none is): the way out of a program ended in the middle of the pass.
void discard_pending_code_file();

// Forgets what End's last estimate wrote (a new session starts with none).
void reset_page_commands();
