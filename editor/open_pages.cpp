#include "editor/open_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/line_diagnosis.h"
#include "compiler/page_count.h"
#include "console/cp437.h"
#include "console/file_write.h"
#include "console/text_console.h"
#include "editor/commands.h"
#include "editor/line_gap.h"
#include "editor/message_row.h"
#include "editor/preview.h"
#include "editor/screen_view.h"
#include "editor/service/service_pages.h"
#include "editor/source_file.h"
#include "editor/status_row.h"
#include "output/line_params.h"
#include "output/output_channel.h"
#include "output/page_commands.h"

OpenPages g_pages{};

namespace {
// The page being edited into its slot. Its history goes there too: the
// globals are left with an empty one.
void keep_current() {
    KeptPage& k = g_pages.page[g_pages.current];
    k.lines = g_lines;
    k.edit = g_edit;
    k.repeat = g_repeat;
    k.file = current_document_file();
    k.term = g_preview.term;
    if (k.history == nullptr) k.history = history_new_kept();
    history_swap(*k.history);
}

// Page i out of its slot into the globals; the slot's history is dropped
// (the globals hold it now).
void bring(int i) {
    KeptPage& k = g_pages.page[i];
    g_lines = k.lines;
    g_edit = k.edit;
    g_repeat = k.repeat;
    restore_document_file(k.file);
    g_preview.term = k.term;
    if (k.history != nullptr) {
        history_swap(*k.history);
        history_delete_kept(k.history);
        k.history = nullptr;
    }
    k.file = nullptr;
    g_pages.current = i;
}

// The editor's screen for the page now current.
void show_current() {
    reset_unmatched_lines();
    reset_status_row();
    clear_seconds_field();
    clear_message_row();
}

int last_text_line_of(const LineStore& s) {
    for (int n = LAST_SLOT; n >= 1; --n)
        for (int i = 0; i < LINE_TEXT; ++i)
            if (s.slot[n][i] != ' ') return n;
    return 0;
}

bool has_block(const EditState& e) { return e.block_start > 0 && e.block_end > 0; }

// The other page whose marked block Alt-F4 / Alt-F5 take, -1 for none: the
// page edited last before this one, else the first that has one.
int other_block_page() {
    if (has_block(g_edit)) return -1;
    if (g_pages.previous >= 0 && g_pages.previous < g_pages.count && g_pages.previous != g_pages.current &&
        has_block(g_pages.page[g_pages.previous].edit))
        return g_pages.previous;
    for (int i = 0; i < g_pages.count; ++i)
        if (i != g_pages.current && has_block(g_pages.page[i].edit)) return i;
    return -1;
}

// The lines of page i's block as the block commands take them: up to its
// document end, all 30 positions.
std::vector<std::string> block_lines(int i) {
    const KeptPage& k = g_pages.page[i];
    std::vector<std::string> lines;
    const int last = std::min(k.edit.block_end, k.edit.last_line);
    for (int n = k.edit.block_start; n <= last && n <= LAST_SLOT; ++n)
        lines.emplace_back(reinterpret_cast<const char*>(k.lines.slot[n]), LINE_WIDTH);
    return lines;
}

// Whether `lines` fit above the cursor line here: the page stays within
// line 999.
int insertion_point() { return std::min<int>(g_edit.current_line, g_edit.last_line + 1); }
bool fits_here(size_t n) { return n > 0 && line_gaps_fit(insertion_point(), static_cast<int>(n)); }

// Puts `lines` above the cursor line (the key dispatch records the change as
// this page's step); they become this page's marked block.
void insert_here(const std::vector<std::string>& lines) {
    const int p = insertion_point();
    for (size_t k = lines.size(); k-- > 0;) {
        const int s = open_line_gap(p);
        if (unsigned char* slot = line_slot(s)) std::memcpy(slot, lines[k].data(), LINE_WIDTH);
    }
    g_edit.block_start = static_cast<int16_t>(p);
    g_edit.block_end = static_cast<int16_t>(p + static_cast<int>(lines.size()) - 1);
    note_document_changed();
}

constexpr uint8_t ATTR_LIST = 0x1F;      // white on blue
constexpr uint8_t ATTR_PICKED = 0x70;    // black on white

void put_text(int row, int col, const std::string& pc, uint8_t attr) {
    for (size_t i = 0; i < pc.size() && col + static_cast<int>(i) < 80; ++i) {
        put_char_at(row, col + static_cast<int>(i), static_cast<uint8_t>(pc[i]));
        put_attr_at(row, col + static_cast<int>(i), attr);
    }
}

// One row of the list: "2/5 meteo.src*   ligne 40   3,4 s", 56 cells.
std::string list_row(int i) {
    std::string name = page_file_name(i);
    if (name.empty()) name = cp437_from_utf8("(sans nom)");
    if (page_changed(i)) name.push_back('*');
    if (name.size() > 30) {
        name.erase(0, name.size() - 28);
        name.insert(0, "..");
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%5.1f s", page_seconds(i));
    if (char* dot = std::strchr(seconds, '.')) *dot = ',';  // in French
    char buf[128];
    std::snprintf(buf, sizeof buf, " %2d/%-2d %-30s ligne %3d %s ", i + 1, g_pages.count, name.c_str(),
                  last_text_line_of(page_lines(i)), seconds);
    std::string row = buf;
    row.resize(56, ' ');
    return row;
}
}  // namespace

void reset_open_pages() {
    // Only the slots in use are written: the others stay untouched memory.
    for (KeptPage& k : g_pages.page) {
        if (k.history != nullptr) {
            history_delete_kept(k.history);
            k.history = nullptr;
        }
        if (k.file != nullptr) k.file = nullptr;
    }
    g_pages.count = 1;
    g_pages.current = 0;
    g_pages.previous = -1;
}

void switch_to_page(int i) {
    if (i < 0 || i >= g_pages.count || i == g_pages.current) return;
    const int from = g_pages.current;
    keep_current();
    bring(i);
    g_pages.previous = from;
    show_current();
}

bool open_blank_page() {
    if (g_pages.count >= MAX_OPEN_PAGES) return false;
    const int from = g_pages.current;
    keep_current();
    g_pages.current = g_pages.count++;
    g_pages.previous = from;
    g_lines = LineStore{};
    blank_document();
    reset_edit_state();
    reset_repeat_state();
    restore_document_file(std::make_shared<DocumentFile>());
    note_document_text_saved();
    vtx_reset(g_preview.term);
    reset_history();
    show_current();
    return true;
}

void close_current_page() {
    if (g_pages.count <= 1) return;
    const int gone = g_pages.current;
    for (int i = gone; i + 1 < g_pages.count; ++i) std::swap(g_pages.page[i], g_pages.page[i + 1]);
    --g_pages.count;
    int to = g_pages.previous >= 0 && g_pages.previous != gone ? g_pages.previous : gone - 1;
    if (to > gone) --to;
    to = std::clamp(to, 0, g_pages.count - 1);
    bring(to);
    g_pages.previous = -1;
    show_current();
}

const LineStore& page_lines(int i) { return i == g_pages.current ? g_lines : g_pages.page[i].lines; }
const EditState& page_edit(int i) { return i == g_pages.current ? g_edit : g_pages.page[i].edit; }

const char* page_file_name(int i) {
    if (i == g_pages.current) return document_file_name();
    const DocumentFileRef& f = g_pages.page[i].file;
    return f != nullptr ? f->name.c_str() : "";
}

bool page_changed(int i) { return page_edit(i).document_changed; }

double page_seconds(int i) {
    const PageCount c = count_page_pass(page_lines(i), RepeatState{}, 1, page_edit(i).last_line);
    return static_cast<double>(c.codes) / line_codes_per_second();
}

void show_page_on_terminal() {
    const std::vector<uint8_t> codes = compile_store_codes(g_lines, 1, g_edit.last_line);
    vtx_reset(g_preview.term);
    vtx_feed(g_preview.term, codes.data(), codes.size());
}

void next_page() {
    if (g_pages.count < 2) {
        beep();
        show_failure_message(" Une seule page ouverte");
        return;
    }
    switch_to_page((g_pages.current + 1) % g_pages.count);
}

void previous_page() {
    if (g_pages.count < 2) {
        beep();
        show_failure_message(" Une seule page ouverte");
        return;
    }
    switch_to_page((g_pages.current + g_pages.count - 1) % g_pages.count);
}

void open_page_at_prompt() {
    char name[NAME_BUFFER_SIZE] = {};
    std::string path;
    if (!ask_source_name(name, path)) return;
    // A page open already is gone to, not opened twice.
    for (int i = 0; i < g_pages.count; ++i) {
        const std::string& open = i == g_pages.current ? current_document_file()->path
                                  : g_pages.page[i].file != nullptr ? g_pages.page[i].file->path
                                                                    : std::string();
        if (!open.empty() && open == path) {
            switch_to_page(i);
            return;
        }
    }
    if (g_pages.count >= MAX_OPEN_PAGES) {
        beep();
        char text[48];
        std::snprintf(text, sizeof text, " %d pages ouvertes au plus", MAX_OPEN_PAGES);
        show_failure_message(text);
        return;
    }
    const int fd = open_regular_file(path.c_str());
    if (fd < 0) {
        beep();
        show_failure_message(" Erreur en lecture");
        return;
    }
    ::close(fd);
    open_blank_page();
    load_named_source(path.c_str(), name);
    reset_history();  // undo stops at the page loaded
    show_page_on_terminal();
}

namespace {
constexpr int LIST_LEFT = 12, LIST_TOP = 3;  // 0-based screen position of the box
constexpr int LIST_WIDTH = 58;
int list_rows() { return g_pages.count + 3; }
}  // namespace

void draw_page_list() {
    const int picked = g_view.list_picked;
    const std::string title = cp437_from_utf8(" Pages ouvertes : \u2191 \u2193 puis Entr\u00e9e ");
    std::string top(static_cast<size_t>(LIST_WIDTH), static_cast<char>(0xCD));
    top[0] = static_cast<char>(0xC9);
    top[static_cast<size_t>(LIST_WIDTH - 1)] = static_cast<char>(0xBB);
    top.replace(2, title.size(), title);
    put_text(LIST_TOP, LIST_LEFT, top, ATTR_LIST);
    for (int i = 0; i < g_pages.count; ++i) {
        put_text(LIST_TOP + 1 + i, LIST_LEFT, std::string(1, static_cast<char>(0xBA)), ATTR_LIST);
        put_text(LIST_TOP + 1 + i, LIST_LEFT + 1, list_row(i), i == picked ? ATTR_PICKED : ATTR_LIST);
        put_text(LIST_TOP + 1 + i, LIST_LEFT + LIST_WIDTH - 1, std::string(1, static_cast<char>(0xBA)), ATTR_LIST);
    }
    std::string blank(static_cast<size_t>(LIST_WIDTH), ' ');
    blank[0] = blank[static_cast<size_t>(LIST_WIDTH - 1)] = static_cast<char>(0xBA);
    put_text(LIST_TOP + 1 + g_pages.count, LIST_LEFT, blank, ATTR_LIST);
    std::string bottom(static_cast<size_t>(LIST_WIDTH), static_cast<char>(0xCD));
    bottom[0] = static_cast<char>(0xC8);
    bottom[static_cast<size_t>(LIST_WIDTH - 1)] = static_cast<char>(0xBC);
    put_text(LIST_TOP + 2 + g_pages.count, LIST_LEFT, bottom, ATTR_LIST);
    set_cursor(LIST_LEFT + 2, LIST_TOP + 1 + picked);
}

void list_open_pages() {
    // The box stands over the editor's frame while it is open; the cells it
    // covered come back when it closes.
    static uint8_t saved[80 * 25 * 2];
    save_rect(LIST_LEFT + 1, LIST_TOP + 1, LIST_LEFT + LIST_WIDTH, LIST_TOP + list_rows(), saved);
    g_view.list_picked = static_cast<int16_t>(g_pages.current);
    g_view.over_editing = draw_page_list;
    for (;;) {
        const int k = read_whole_key();
        if (k == EXTENDED_KEY + 72) {
            g_view.list_picked = static_cast<int16_t>((g_view.list_picked + g_pages.count - 1) % g_pages.count);
        } else if (k == EXTENDED_KEY + 80) {
            g_view.list_picked = static_cast<int16_t>((g_view.list_picked + 1) % g_pages.count);
        } else {
            g_view.over_editing = nullptr;
            restore_rect(LIST_LEFT + 1, LIST_TOP + 1, LIST_LEFT + LIST_WIDTH, LIST_TOP + list_rows(), saved);
            if (k == 13) switch_to_page(g_view.list_picked);
            return;
        }
    }
}

namespace {
// The lines of the block marked in page `src`, when this page has room for them; else the
// refusal (a plain beep for an empty block, the reason for one too long) and false.
bool block_that_fits(int src, std::vector<std::string>& lines) {
    lines = block_lines(src);
    if (fits_here(lines.size())) return true;
    if (lines.empty())
        beep();
    else
        refuse_lines_past_999();
    return false;
}
}  // namespace

void copy_block_across() {
    const int src = other_block_page();
    if (src < 0) {
        copy_block();
        return;
    }
    std::vector<std::string> lines;
    if (block_that_fits(src, lines)) insert_here(lines);
}

void move_block_across() {
    const int src = other_block_page();
    if (src < 0) {
        move_block();
        return;
    }
    std::vector<std::string> lines;
    if (!block_that_fits(src, lines)) return;
    // First taken out of the other page, as one step of that page's own
    // history; then, back here, put in as this page's step.
    const int here = g_pages.current;
    const int before = g_pages.previous;
    keep_current();
    bring(src);
    history_step_begin(StepKind::COMMAND);
    for (size_t k = 0; k < lines.size(); ++k) close_line_gap(g_edit.block_start);
    g_edit.block_start = 0;
    g_edit.block_end = 0;
    note_document_changed();
    history_step_end();
    keep_current();
    bring(here);
    g_pages.previous = before;
    insert_here(lines);
}
