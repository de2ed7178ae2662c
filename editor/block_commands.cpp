// Line and block commands: F1, F2, F3, F4, Alt-F4, Alt-F5, Alt-F6, Alt-F10.
// They rearrange line slots and the marks only; nothing is compiled or sent.
// All but Alt-F10 leave the cursor where it stands.
//
// Bounds: each command works out beforehand whether its steps stay inside
// slots 0..999 (see line_store.h); if not, it is refused as a whole with one
// beep and nothing changes.
#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/edit_state.h"
#include "editor/line_gap.h"
#include "editor/line_store.h"
#include "editor/source_file.h"
#include "editor/window.h"
#include "output/output_channel.h"

namespace {

// Lines in the marked block as the marks stand now; 0 when the start lies
// below the end. Both marks 0 make the single slot 0 a block.
int block_line_count() {
    const int n = g_edit.block_end - g_edit.block_start + 1;
    return n > 0 ? n : 0;
}

// Whether the copy phase moves the marks (and the slot it reads) down one
// slot per pass: when the insertion point lies above the block's end.
bool copy_phase_shifts() { return g_edit.current_line < g_edit.block_end; }

// Bounds of the copy phase. Its n gaps open at current_line, so last_line
// must end at 999 or below and the first gap slot must not lie below 0. It
// reads slots block_end down to block_start, or, when the marks move down,
// slot block_end + 1 in every pass (where the gap has just moved the line).
bool copy_phase_fits() {
    const int n = block_line_count();
    if (n == 0) return true;
    const int last_read = g_edit.block_end + (copy_phase_shifts() ? 1 : 0);
    return g_edit.block_start >= 0 && last_read <= LAST_SLOT && line_gaps_fit(g_edit.current_line, n);
}

// Bounds of the delete phase: it removes slot block_start once per line of
// the block.
bool delete_phase_fits() { return line_closes_fit(g_edit.block_start, block_line_count()); }

// The block's lines are inserted from its last to its first, each at
// current_line. When the insertion point lies above the block's end, the
// marks and k move down one slot per pass, as the lines from current_line on
// do. The loop test reads the marks as they stand before each pass.
void copy_phase() {
    int k = g_edit.block_end;
    while (k >= g_edit.block_start) {
        if (g_edit.current_line < g_edit.block_end) {
            ++g_edit.block_start;
            ++g_edit.block_end;
            ++k;
        }
        const int s = open_line_gap(g_edit.current_line);
        copy_slot(k, s);
        --k;
    }
}

// Removes slot block_start once per line of the block; the marks stay put.
void delete_phase() {
    for (int k = g_edit.block_start; k <= g_edit.block_end; ++k) close_line_gap(g_edit.block_start);
}

}  // namespace

void mark_block_start() {
    g_edit.block_start = g_edit.current_line;
    redraw_window();
}

void mark_block_end() {
    g_edit.block_end = g_edit.current_line;
    redraw_window();
}

void insert_line() {
    // Bounds: refused with last_line already 999 (the store is full) or at
    // -2 and below (the gap slot would lie below slot 0).
    if (!line_gaps_fit(g_edit.current_line, 1)) {
        beep();
        return;
    }
    blank_slot(open_line_gap(g_edit.current_line));
    redraw_window();
}

void delete_line() {
    // Bounds: refused when current_line lies outside the store (the cursor
    // never passes 999, so in practice never) or last_line would wrap below
    // its 16-bit minimum. Going below 0 is allowed.
    if (!line_closes_fit(g_edit.current_line, 1)) {
        beep();
        return;
    }
    close_line_gap(g_edit.current_line);
    redraw_window();
}

void move_block() {
    // Bounds: refused when the copy phase would leave the store. The delete
    // phase then removes as many lines as were inserted, at block_start,
    // which is at most the slot the copy phase last read; the marks end at 0,
    // so it does not matter that they passed 999 meanwhile.
    if (!copy_phase_fits()) {
        beep();
        return;
    }
    copy_phase();
    delete_phase();
    g_edit.block_start = 0;
    g_edit.block_end = 0;
    redraw_window();
}

void copy_block() {
    // Bounds: refused when the copy phase would leave the store (last_line
    // past 999, a gap below slot 0, a read past slot 999) or push the marks,
    // which stay after it, past 999.
    if (!copy_phase_fits() || (copy_phase_shifts() && g_edit.block_end + block_line_count() > LAST_SLOT)) {
        beep();
        return;
    }
    copy_phase();
    redraw_window();
}

void delete_block() {
    // Bounds: refused when the block starts outside the store (marks set past
    // 999 from elsewhere) or last_line would wrap below its 16-bit minimum.
    if (!delete_phase_fits()) {
        beep();
        return;
    }
    delete_phase();
    g_edit.block_start = 0;
    g_edit.block_end = 0;
    redraw_window();
}

void new_document() {
    // No question asked; the marks, slot 0 and the message row stay as they are.
    blank_document();
    g_edit.cursor_col = WINDOW_LEFT;
    g_edit.cursor_row = WINDOW_TOP;
    g_edit.line_pos = 0;
    set_cursor(WINDOW_LEFT, WINDOW_TOP);
    g_edit.top_line = 1;
    g_edit.current_line = 1;
    g_edit.last_line = 0;
    redraw_window();
    g_output.byte_count = 0;
    clear_seconds_field();
    forget_document_file_name();  // a new document has no file yet
}
