#pragma once
// Several pages open at once. The editor's globals (g_lines, g_edit,
// g_repeat, the history, the document's file, the built-in terminal of the
// preview) always are the page being edited; every other open page keeps its
// own copy of them here, and switching exchanges the two, so every command
// works on the current page as before.
#include <string>

#include "compiler/line_rules.h"
#include "editor/document_file.h"
#include "editor/edit_state.h"
#include "editor/history.h"
#include "editor/line_store.h"
#include "videotex/vtx_model.h"

// The most pages open at once (each holds up to 4 MiB of history of its own).
constexpr int MAX_OPEN_PAGES = 16;

struct KeptPage {
    LineStore lines;
    EditState edit;
    RepeatState repeat;
    DocumentFileRef file;
    HistoryKept* history;  // owned; nullptr until the page is first kept
    VtxDecoder term;       // the built-in terminal as the page left it
};

struct OpenPages {
    int count;     // pages open, 1..MAX_OPEN_PAGES
    int current;   // the page being edited, 0..count-1
    int previous;  // the page edited before it (-1: none)
    KeptPage page[MAX_OPEN_PAGES];  // page[current] holds nothing of use
};

extern OpenPages g_pages;

// One page open, the one the globals hold.
void reset_open_pages();

// The current page goes to its slot and page `i` comes into the globals; the
// window, the seconds field and the notes of the last commands follow it.
void switch_to_page(int i);
// A blank page after the last, which becomes the current one: no file, its
// own empty history, the built-in terminal at power-on. False, with nothing
// changed, when MAX_OPEN_PAGES are open.
bool open_blank_page();
// Closes the current page (it must not be the only one) and goes to the one
// before it; what it held is dropped.
void close_current_page();

// The built-in terminal shows the page being edited as its lines draw it
// (decoded from power-on, nothing sent): a page just opened beside others.
void show_page_on_terminal();

// What page `i` holds, the current page included.
const LineStore& page_lines(int i);
const EditState& page_edit(int i);
const char* page_file_name(int i);  // as typed (PC bytes); "" for none
bool page_changed(int i);
// Seconds End would take to send page `i` at COM1's speed.
double page_seconds(int i);

// The commands of the key table.
void next_page();             // the page after the current one, the first after the last
void previous_page();         // the reverse
void open_page_at_prompt();   // a name asked as F9 asks it, loaded into a new page
void list_open_pages();
// The list's box while it is open (draw_screen calls it).
void draw_page_list();       // the pages, to pick one with the arrows and Enter
// Alt-F4 / Alt-F5: with no block marked in this page and a block marked in
// another, that block is moved / copied above the cursor line here; each
// page's change is a step of its own history. Otherwise move_block /
// copy_block.
void move_block_across();
void copy_block_across();
