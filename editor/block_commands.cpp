// Line and block commands: F1, F2, F3, F4, Alt-F4, Alt-F5, Alt-F6, Alt-F10.
// They rearrange line slots and the marks only; nothing is compiled or sent.
// All but Alt-F10 leave the cursor where it stands.
//
// A line moves with all 30 of its positions. No command loses or scrambles a
// line: a block is copied as it stood and in its order, a move whose target
// lies inside its own block is refused, and so is any block command with no
// block marked. Each refusal is one beep with nothing changed.
//
// Bounds: each command works out beforehand whether its steps stay inside
// slots 0..999 (see line_store.h); if not, it is refused as a whole with one
// beep and nothing changes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/document_file.h"
#include "editor/edit_state.h"
#include "editor/line_gap.h"
#include "editor/line_store.h"
#include "editor/message_row.h"
#include "editor/source_file.h"
#include "output/output_channel.h"
#include "output/page_commands.h"

namespace {

// Whether a block is marked: both marks set. A mark at 0 is unset (its start
// value, and both after a move or a block deletion), and a block command
// then refuses rather than take the hidden slot 0 for a line.
bool block_marked() { return g_edit.block_start > 0 && g_edit.block_end > 0; }

// The block's last line as the commands take it: lines past the document end
// hold no text (typing raises last_line, and no command leaves text there),
// so the block stops at last_line.
int block_last() { return std::min(g_edit.block_end, g_edit.last_line); }

// Lines in the block; 0 when the start lies below the (clipped) end.
int block_line_count() { return std::max(block_last() - g_edit.block_start + 1, 0); }

// Where the copied lines go: above current_line, or right after the last
// line when the cursor stands further below (where the gap primitive puts a
// line anyway). One insertion point for every line keeps the block in order.
int insertion_point() { return std::min<int>(g_edit.current_line, g_edit.last_line + 1); }

// Whether the lines from the insertion point on, the block among them, move
// down by the copy: the block lies wholly at or after the insertion point.
bool copy_shifts_block(int p) { return p <= g_edit.block_start; }

// Bounds of the copy: its n gaps at p must leave last_line at 999 or below
// (and the first gap at slot 0 or above); the block it reads lies in
// block_start..last_line, inside the store once the marks are set.
bool copy_fits(int p) {
    const int n = block_line_count();
    return n == 0 || line_gaps_fit(p, n);
}

// Inserts a copy of the block, as it stood, in its order at line p: the
// lines from p on move down by the block's length. Returns that length.
int insert_block_copy(int p) {
    const int n = block_line_count();
    std::vector<unsigned char> saved(static_cast<size_t>(n) * LINE_WIDTH);
    for (int i = 0; i < n; ++i) std::memcpy(&saved[static_cast<size_t>(i) * LINE_WIDTH], line_slot(g_edit.block_start + i), LINE_WIDTH);
    for (int i = n - 1; i >= 0; --i) {
        const int s = open_line_gap(p);
        if (unsigned char* slot = line_slot(s)) std::memcpy(slot, &saved[static_cast<size_t>(i) * LINE_WIDTH], LINE_WIDTH);
    }
    return n;
}

// Removes n lines from line q on; the lines after them move up.
void remove_lines(int q, int n) {
    for (int k = 0; k < n; ++k) close_line_gap(q);
}

// A refused command beeps and says why on the message row, until the next key.
constexpr const char* NO_BLOCK = " Aucun bloc marqu\xC3\xA9 (F1 et F2)";
constexpr const char* INSIDE_BLOCK = " Le curseur est dans le bloc";
constexpr const char* PAST_999 = " Pas de place : 999 lignes au plus";

void refuse(const char* why) {
    beep();
    show_failure_message(why);
}
}  // namespace

void refuse_lines_past_999() { refuse(PAST_999); }

namespace {

// Whether F3 or F4 at current_line moves or removes text: some line from
// there on holds text. Below the last line of text they insert or delete
// blank lines only, and what a save writes stays the same.
bool text_from_cursor_on() { return last_text_line() >= g_edit.current_line; }

}  // namespace

void mark_block_start() {
    g_edit.block_start = g_edit.current_line;
}

void mark_block_end() {
    g_edit.block_end = g_edit.current_line;
}

void insert_line() {
    // Bounds: refused with last_line already 999 (the store is full) or at
    // -2 and below (the gap slot would lie below slot 0).
    if (!line_gaps_fit(g_edit.current_line, 1)) {
        if (g_edit.last_line >= LAST_SLOT)
            refuse(PAST_999);
        else
            beep();
        return;
    }
    if (text_from_cursor_on()) note_document_changed();
    blank_slot(open_line_gap(g_edit.current_line));
}

void delete_line() {
    // Bounds: refused when current_line lies outside the store (the cursor
    // never passes 999, so in practice never). Below the document end the
    // line is blanked and last_line stays.
    if (!line_closes_fit(g_edit.current_line, 1)) {
        beep();
        return;
    }
    if (text_from_cursor_on()) note_document_changed();
    close_line_gap(g_edit.current_line);
}

void move_block() {
    // Refused with no block marked, and with the insertion point inside the
    // block or on its last line, where no order of the lines would be a move.
    // On the block's first line the move changes nothing.
    const int p = insertion_point();
    if (!block_marked() || (g_edit.block_start < p && p <= g_edit.block_end) || !copy_fits(p)) {
        refuse(!block_marked() ? NO_BLOCK : !copy_fits(p) ? PAST_999 : INSIDE_BLOCK);
        return;
    }
    const bool shifted = copy_shifts_block(p);
    // On the block's first line, or the line right after it, the lines end
    // up where they were.
    const bool moves = block_line_count() > 0 && p != g_edit.block_start && p != block_last() + 1;
    const int n = insert_block_copy(p);
    remove_lines(g_edit.block_start + (shifted ? n : 0), n);
    g_edit.block_start = 0;
    g_edit.block_end = 0;
    if (moves) note_document_changed();
}

void copy_block() {
    // Refused with no block marked, and when the copy would pass slot 999 or
    // push the marks, which stay after it, past 999.
    const int p = insertion_point();
    const bool shifted = copy_shifts_block(p);
    if (!block_marked() || !copy_fits(p) || (shifted && g_edit.block_end + block_line_count() > LAST_SLOT)) {
        refuse(block_marked() ? PAST_999 : NO_BLOCK);
        return;
    }
    const int start = g_edit.block_start;
    const int n = insert_block_copy(p);
    if (shifted) {
        // The block moved down with the lines after the insertion point.
        g_edit.block_start = static_cast<int16_t>(start + n);
        g_edit.block_end = static_cast<int16_t>(g_edit.block_end + n);
    } else if (start < p && p < g_edit.block_end && n > 0) {
        // The copy went inside the block and split it: the marks hold the
        // copy. (On the block's last line they stay where they were.)
        g_edit.block_start = static_cast<int16_t>(p);
        g_edit.block_end = static_cast<int16_t>(p + n - 1);
    }
    if (n > 0) note_document_changed();
}

void delete_block() {
    // Refused with no block marked. Only document lines are removed, so
    // last_line falls by the lines removed and never below 0.
    if (!block_marked()) {
        refuse(NO_BLOCK);
        return;
    }
    const int n = block_line_count();
    remove_lines(g_edit.block_start, n);
    g_edit.block_start = 0;
    g_edit.block_end = 0;
    if (n > 0) note_document_changed();
    // Lines removed down to the last one: a cursor left below the document
    // end would stand under an empty window where Down does nothing; it goes
    // to the last line left, at the same position.
    const int last = std::max<int>(g_edit.last_line, 1);
    if (g_edit.current_line > last) show_edit_line(last, g_edit.line_pos);
}

void new_document() {
    // No question asked; the marks, slot 0 and the message row stay as they are.
    blank_document();
    place_edit_cursor(WINDOW_LEFT, WINDOW_TOP, 1);
    g_edit.last_line = 0;
    g_output.byte_count = 0;
    clear_seconds_field();
    bind_no_document_file();  // a new document has no file yet, and nothing of the author's
}
