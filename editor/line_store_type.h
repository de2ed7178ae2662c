#pragma once
// The source text's type, without the editor's instance of it: what the line
// compiler sees of the editor (it is handed the document it compiles).
// 1000 slots of 30 characters, slot n holding line n. Slot 0 exists but lies
// outside the document. All 30 positions of a slot are shown and move with
// their line; only positions 0..24 are saved, loaded and compiled.
#include <cstdint>

constexpr int MAX_LINES  = 1000;
constexpr int LINE_WIDTH = 30;
constexpr int LINE_TEXT  = 25;
constexpr int LAST_SLOT  = MAX_LINES - 1;

struct LineStore {
    unsigned char slot[MAX_LINES][LINE_WIDTH];
};

// Whether n names a slot of the store (0..999).
inline bool slot_in_store(int n) { return n >= 0 && n <= LAST_SLOT; }
