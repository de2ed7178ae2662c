#pragma once
// VTXED_SCREEN_DUMP: the 4000-byte PC screen (character, attribute per cell)
// copied into a file for scripted checks and bug reports. The terminal
// backend writes it with the frame it presents before each key read; the file
// is replaced atomically, and only when the screen differs from the copy the
// file already holds.
#include <string>

// Reads VTXED_SCREEN_DUMP. When it names a file, the screen is written there
// at once; false with a message in `error` when that fails.
bool screen_dump_start(std::string& error);
// The screen into the dump file, when one was asked for and the screen
// changed. A failure is not reported: the start showed the file can be
// written, and a later failure must not stop the editor (the next call
// tries again).
void screen_dump_update();
