#include "editor/history.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>

#include "console/text_console.h"
#include "editor/document_file.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "editor/message_row.h"

namespace {

// Where the cursor, the window, the document end and the marks stood.
struct EditPlace {
    int16_t cursor_col, cursor_row, top_line, last_line, block_start, block_end;
};

// Slots first..first+old_count-1 of the store before the step became slots
// first..first+new_count-1 after it; the slots after them moved by the
// difference. `text` holds the old lines, then the new ones. A step that
// changed the file the document belongs to holds the file before and after
// it (none for the others).
struct Step {
    int16_t first, old_count, new_count;
    bool typing;
    EditPlace before, after;
    std::vector<unsigned char> text;
    DocumentFileRef file_before, file_after;
    size_t size() const;
};

// What a heap block of n bytes takes from the allocator: its header and the
// rounding to 16 bytes, at least 32 (glibc's malloc). Counting the blocks as
// the allocator does keeps the bound true of the memory the process holds.
size_t heap_block(size_t n) {
    if (n == 0) return 0;
    const size_t block = (n + sizeof(size_t) + 15) & ~size_t{15};
    return block < 32 ? 32 : block;
}

size_t Step::size() const {
    size_t n = sizeof(Step) + heap_block(text.capacity());
    // A file record is shared by the steps that name it: each of them counts
    // it, which can only overstate what is held.
    for (const DocumentFileRef& f : {file_before, file_after})
        if (f != nullptr) n += heap_block(document_file_bytes(*f));
    return n;
}

// The history's state: one instance, file-local.
struct HistoryState {
    std::deque<Step> steps;
    size_t applied = 0;  // steps[0..applied) are in the document; the rest can be redone
    size_t bytes = 0;
    size_t dropped = 0;
    LineStore shadow{};  // the store as the last step (or the reset) left it
    EditPlace begin{};   // where the command that runs now started
    // The file the document belonged to, what changed it, and the `*`, when the
    // command that runs now started.
    DocumentFileRef begin_file;
    unsigned begin_generation = 0;
    bool begin_changed = false;
    // Undo or redo ran: the `*` they set stands, though the store is as the
    // shadow has it.
    bool applied_now = false;
    // The typing keys since the last other command changed nothing yet (spaces
    // over blanks): the line's step, once recorded, starts where they started.
    bool typing_unrecorded = false;
    StepKind kind = StepKind::COMMAND;
    bool merge_open = false;  // the last command was typing recorded in the top step
};
HistoryState g_history;

EditPlace place_now() {
    return {g_edit.cursor_col, g_edit.cursor_row, g_edit.top_line, g_edit.last_line, g_edit.block_start, g_edit.block_end};
}

void restore_place(const EditPlace& p) {
    place_edit_cursor(p.cursor_col, p.cursor_row, p.top_line);
    g_edit.last_line = p.last_line;
    g_edit.block_start = p.block_start;
    g_edit.block_end = p.block_end;
}

// The store is scanned eight bytes at a time: every key runs these scans,
// and they must not show in the time a typed key takes.
constexpr size_t STORE_BYTES = sizeof(LineStore);
constexpr size_t WORD = sizeof(uint64_t);
static_assert(STORE_BYTES % WORD == 0);

uint64_t word_at(const LineStore& s, size_t i) {
    uint64_t w;
    std::memcpy(&w, &s.slot[0][0] + i, WORD);
    return w;
}

// The slot of the first (last) byte in which a and b differ; -1 when none does.
int first_difference(const LineStore& a, const LineStore& b) {
    for (size_t i = 0; i < STORE_BYTES; i += WORD)
        if (word_at(a, i) != word_at(b, i)) {
            size_t k = i;
            while ((&a.slot[0][0])[k] == (&b.slot[0][0])[k]) ++k;
            return static_cast<int>(k / LINE_WIDTH);
        }
    return -1;
}
int last_difference(const LineStore& a, const LineStore& b) {
    for (size_t i = STORE_BYTES; i > 0; i -= WORD)
        if (word_at(a, i - WORD) != word_at(b, i - WORD)) {
            size_t k = i - 1;
            while ((&a.slot[0][0])[k] == (&b.slot[0][0])[k]) --k;
            return static_cast<int>(k / LINE_WIDTH);
        }
    return -1;
}

// The highest slot holding anything but spaces (all 30 positions); -1 for none.
int extent(const LineStore& s) {
    constexpr uint64_t SPACES = 0x2020202020202020u;
    for (size_t i = STORE_BYTES; i > 0; i -= WORD)
        if (word_at(s, i - WORD) != SPACES) {
            size_t k = i - 1;
            while ((&s.slot[0][0])[k] == ' ') --k;
            return static_cast<int>(k / LINE_WIDTH);
        }
    return -1;
}

// Replaces `remove` slots from `first` on with `insert` lines, the slots
// after them moving by the difference: slots pushed past 999 are blank (the
// steps are made so), and slots freed at the end are blanked.
void replace_slots(LineStore& s, int first, int remove, const unsigned char* lines, int insert) {
    const int tail = first + remove;
    const int to = first + insert;
    const int moved = MAX_LINES - std::max(tail, to);
    if (moved > 0 && tail != to) std::memmove(s.slot[to], s.slot[tail], static_cast<size_t>(moved) * LINE_WIDTH);
    for (int n = to + std::max(moved, 0); n < MAX_LINES && insert < remove; ++n) std::memset(s.slot[n], ' ', LINE_WIDTH);
    if (insert > 0) std::memcpy(s.slot[first], lines, static_cast<size_t>(insert) * LINE_WIDTH);
}

void drop_oldest() {
    while (g_history.bytes > HISTORY_COUNTED_BYTES && g_history.steps.size() > 1) {
        g_history.bytes -= g_history.steps.front().size();
        g_history.steps.pop_front();
        ++g_history.dropped;
        if (g_history.applied > 0) --g_history.applied;
    }
}

void drop_redo() {
    while (g_history.steps.size() > g_history.applied) {
        g_history.bytes -= g_history.steps.back().size();
        g_history.steps.pop_back();
    }
}

// The change from g_history.shadow to g_lines as the one run of slots that differs:
// the common start and, aligned at the last non-blank slot of each, the
// common end are left out, so that an inserted or removed line costs one line.
struct Change {
    int first, old_count, new_count;
};
bool find_change(Change& c) {
    if (std::memcmp(&g_history.shadow, &g_lines, STORE_BYTES) == 0) return false;  // most keys change nothing
    const int f = first_difference(g_history.shadow, g_lines);
    // One line changed (typing, Backspace, Delete): the rest compares equal.
    const size_t rest = static_cast<size_t>(LAST_SLOT - f) * LINE_WIDTH;
    const int l = rest == 0 || std::memcmp(g_history.shadow.slot[f + 1], g_lines.slot[f + 1], rest) == 0
                      ? f
                      : last_difference(g_history.shadow, g_lines);
    if (l - f < 2) {
        c = {f, l - f + 1, l - f + 1};
        return true;
    }
    int a = extent(g_history.shadow), b = extent(g_lines);
    if (a == b) {
        // No line moved past the others at the end: the run ends at the last
        // slot that differs.
        c = {f, l - f + 1, l - f + 1};
        return true;
    }
    while (a >= f && b >= f && std::memcmp(g_history.shadow.slot[a], g_lines.slot[b], LINE_WIDTH) == 0) {
        --a;
        --b;
    }
    c = {f, std::max(a - f + 1, 0), std::max(b - f + 1, 0)};
    return true;
}

// Typing right after typing, on the same line: the top step takes the line
// as it now stands.
bool merge_typing(const Change& c) {
    if (g_history.kind != StepKind::TYPING || !g_history.merge_open || g_history.applied != g_history.steps.size() || g_history.steps.empty()) return false;
    Step& top = g_history.steps.back();
    if (!top.typing || top.first != c.first || top.new_count != 1 || c.old_count != 1 || c.new_count != 1) return false;
    std::memcpy(top.text.data() + static_cast<size_t>(top.old_count) * LINE_WIDTH, g_lines.slot[c.first], LINE_WIDTH);
    top.after = place_now();
    return true;
}

void record(const Change& c, bool file_changed) {
    drop_redo();
    Step s{static_cast<int16_t>(c.first), static_cast<int16_t>(c.old_count), static_cast<int16_t>(c.new_count),
           g_history.kind == StepKind::TYPING && !file_changed, g_history.begin, place_now(), {}, nullptr, nullptr};
    if (file_changed) {
        s.file_before = g_history.begin_file;
        s.file_after = current_document_file();
    }
    s.text.resize(static_cast<size_t>(c.old_count + c.new_count) * LINE_WIDTH);
    if (c.old_count > 0)
        std::memcpy(s.text.data(), g_history.shadow.slot[c.first], static_cast<size_t>(c.old_count) * LINE_WIDTH);
    if (c.new_count > 0)
        std::memcpy(s.text.data() + static_cast<size_t>(c.old_count) * LINE_WIDTH, g_lines.slot[c.first],
                    static_cast<size_t>(c.new_count) * LINE_WIDTH);
    g_history.bytes += s.size();
    g_history.steps.push_back(std::move(s));
    g_history.applied = g_history.steps.size();
    drop_oldest();
}

// Takes step s out of the document (undo) or puts it back in (redo).
void apply(const Step& s, bool undo) {
    const unsigned char* old_lines = s.text.data();
    const unsigned char* new_lines = old_lines + static_cast<size_t>(s.old_count) * LINE_WIDTH;
    for (LineStore* store : {&g_lines, &g_history.shadow}) {
        if (undo)
            replace_slots(*store, s.first, s.new_count, old_lines, s.old_count);
        else
            replace_slots(*store, s.first, s.old_count, new_lines, s.new_count);
    }
    restore_place(undo ? s.before : s.after);
    restore_document_file(undo ? s.file_before : s.file_after);
    g_edit.document_changed = !document_text_as_saved();
    g_history.merge_open = false;
    g_history.applied_now = true;
}

}  // namespace

void reset_history() {
    g_history.steps.clear();
    g_history.applied = 0;
    g_history.bytes = 0;
    g_history.dropped = 0;
    g_history.shadow = g_lines;
    g_history.begin = place_now();
    g_history.kind = StepKind::COMMAND;
    g_history.merge_open = false;
    g_history.typing_unrecorded = false;
    history_step_begin(StepKind::COMMAND);
}

void history_step_begin(StepKind kind) {
    if (kind != StepKind::TYPING || !g_history.typing_unrecorded) g_history.begin = place_now();
    g_history.typing_unrecorded = g_history.typing_unrecorded && kind == StepKind::TYPING;
    g_history.kind = kind;
    g_history.begin_file = current_document_file();
    g_history.begin_generation = document_file_generation();
    g_history.begin_changed = g_edit.document_changed;
    g_history.applied_now = false;
}

void history_step_end() {
    Change c{};
    const bool changed = find_change(c);
    // Undo and redo move through the steps: they record none.
    const bool file_changed = current_document_file() != g_history.begin_file && !g_history.applied_now;
    // A command that left every line and the file as they were changed
    // nothing: the `*` stays as it was (a space typed over a space).
    if (!changed && document_file_generation() == g_history.begin_generation && !g_history.applied_now)
        g_edit.document_changed = g_history.begin_changed;
    if (changed || file_changed) {
        if (file_changed || !merge_typing(c)) record(c, file_changed);
    } else if (g_history.kind == StepKind::TYPING && g_history.merge_open && g_history.applied == g_history.steps.size() && !g_history.steps.empty()) {
        // Typing that changed nothing keeps the line's step open, and the
        // step ends where the cursor now stands.
        g_history.steps.back().after = place_now();
    }
    if (changed) replace_slots(g_history.shadow, c.first, c.old_count, g_lines.slot[c.first], c.new_count);
    // Typing merges into one step per line until another command runs.
    g_history.typing_unrecorded = g_history.kind == StepKind::TYPING && !changed && !file_changed && !g_history.merge_open;
    g_history.merge_open = g_history.kind == StepKind::TYPING && !file_changed && (changed || g_history.merge_open);
    if (!g_history.typing_unrecorded) g_history.begin = place_now();
    g_history.begin_file = current_document_file();
    g_history.begin_generation = document_file_generation();
    g_history.begin_changed = g_edit.document_changed;
    g_history.applied_now = false;
}

void undo_step() {
    if (g_history.applied == 0) {
        beep();
        show_failure_message(" Rien \xC3\xA0 annuler");
        return;
    }
    apply(g_history.steps[--g_history.applied], true);
}

void redo_step() {
    if (g_history.applied == g_history.steps.size()) {
        beep();
        show_failure_message(" Rien \xC3\xA0 r\xC3\xA9tablir");
        return;
    }
    apply(g_history.steps[g_history.applied++], false);
}

struct HistoryKept {
    std::deque<Step> steps;
    size_t applied = 0;
    size_t bytes = 0;
    size_t dropped = 0;
    LineStore shadow{};
};

HistoryKept* history_new_kept() { return new HistoryKept(); }
void history_delete_kept(HistoryKept* kept) { delete kept; }

void history_swap(HistoryKept& kept) {
    std::swap(g_history.steps, kept.steps);
    std::swap(g_history.applied, kept.applied);
    std::swap(g_history.bytes, kept.bytes);
    std::swap(g_history.dropped, kept.dropped);
    std::swap(g_history.shadow, kept.shadow);
    g_history.merge_open = false;
    g_history.typing_unrecorded = false;
    history_step_begin(g_history.kind);
}

size_t history_undo_depth() { return g_history.applied; }
size_t history_redo_depth() { return g_history.steps.size() - g_history.applied; }
size_t history_bytes() { return g_history.bytes; }
size_t history_steps_dropped() { return g_history.dropped; }
