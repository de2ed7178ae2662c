#pragma once
// The history of the document: every change to the line store is one step
// that undo takes back and redo makes again, with the cursor, the window, the
// document end and the marks as they stood around it.
//
// Steps are recorded by the key dispatch, not by the commands: before a
// command runs, history_step_begin notes where the cursor stands; once it has
// run, history_step_end compares the store with the copy the last step left
// and, when they differ, records the slots that changed as one step. A new
// command therefore cannot forget its step, and a command that changes
// nothing records none. A step holds only the lines that differ (the
// replaced run and the run that replaced it, 30 bytes a line), never a copy
// of the whole document; consecutive typing on one line merges into one step.
//
// Memory: the history holds at most HISTORY_BYTES (4 MiB) of the process's
// resident memory. Each step counts its fixed part and its heap blocks as
// the allocator takes them; the counted bytes stay within
// HISTORY_COUNTED_BYTES (7/8 of the bound), and the rest is the room of
// what no count sees: the deque's own blocks and map, and the allocator's
// free blocks between the steps kept. The oldest steps are dropped to stay
// under it. That is some 20,000 typed lines, or 60 steps that each rewrite
// every line of a full 999-line document. `make bench` measures the resident
// growth against the bound.
#include <cstddef>
#include <string>
#include <vector>

constexpr size_t HISTORY_BYTES = 4u << 20;
constexpr size_t HISTORY_COUNTED_BYTES = HISTORY_BYTES - HISTORY_BYTES / 8;

enum class StepKind { COMMAND, TYPING };

// Forgets every step: the document as it now stands is where undo stops (the
// program start, and the page `vtxed FILE` loaded before the first key).
void reset_history();

// Around every command of the key dispatch. TYPING steps on one line, one
// right after the other, merge into one.
void history_step_begin(StepKind kind);
void history_step_end();

// Alt-U and Alt-E: the last step undone, the last undone step redone. With
// nothing to undo (or redo), one beep and "Rien à annuler" ("Rien à rétablir")
// on the message row. The window is redrawn; nothing is sent.
void undo_step();
void redo_step();

// The history of a page that is open but not being edited (several pages
// open, editor/open_pages): its steps and the store as they left it. Each
// page's history keeps its own HISTORY_BYTES.
struct HistoryKept;
HistoryKept* history_new_kept();  // an empty history
void history_delete_kept(HistoryKept* kept);
// Exchanges the history of the page being edited with `kept`; the command
// that runs goes on from the page now in the store (no typing merges across).
void history_swap(HistoryKept& kept);

// The steps that undo (redo) can take, the bytes the history holds, and the
// steps dropped for the memory bound since the reset.
size_t history_undo_depth();
size_t history_redo_depth();
size_t history_bytes();
size_t history_steps_dropped();
