#pragma once
// The source text the editor edits: its type (editor/line_store_type.h),
// the editor's instance and the bounds policy over it.
#include "editor/line_store_type.h"

extern LineStore g_lines;

// Bounds policy, shared by every command that moves line numbers:
// the store never grows and nothing reads or writes outside slots 0..999.
// A command that would address a slot outside 0..999, or take `current_line`
// or `last_line` past 999, is refused as a whole with one beep before it
// changes anything (Enter still compiles its line first). Reads of a slot
// outside the store see a blank line; writes to one are dropped
// (slot_in_store says which slots there are).

// Pointer to slot n, or nullptr when n lies outside the store.
unsigned char* line_slot(int n);

// Copies all 30 positions of slot `from` over those of slot `to`.
void copy_slot(int from, int to);
// Writes spaces into all 30 positions of slot n.
void blank_slot(int n);
// Fills slots 1..999 with spaces over all 30 positions (slot 0 untouched).
void blank_document();
// Position `pos` of slot n; a blank for a slot or position outside the store.
unsigned char line_char(int n, int pos);
// Whether positions 0..24 of slot n hold nothing but spaces.
bool line_blank(int n);
// The highest line (1..999) holding a non-space character in positions
// 0..24, or 0 when none does: the last line a save or a rescue writes.
int last_text_line();
