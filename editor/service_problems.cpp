/*
 * Turns the messages of a service check into fixed-width rows, shows them in a framed list over
 * the editing screen, and maps some of them back to lines of the current page. Each entry point
 * first finds the current page's service, then reads its folder with `open_page_lines` as the
 * source of open pages. The list is drawn through a hook in `g_view` that reads `g_open_list`, so
 * both are set before the key loop and cleared when it ends.
 */
#include "editor/service_problems.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/line_cells.h"
#include "console/cp437.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "editor/message_row.h"
#include "editor/screen_view.h"
#include "editor/service/service_folder.h"
#include "editor/service_here.h"

namespace {
constexpr uint8_t ATTR_LIST = 0x1F;    // white on blue
constexpr uint8_t ATTR_PICKED = 0x70;  // black on white
// With the frame's top on row 2, entries take rows 3 to 20 at most and the bottom edge row 21, so
// the list fits a screen of 25 rows.
constexpr int LEFT = 1, TOP = 2, WIDTH = 78, MAX_ROWS = 18;

// Takes one byte a cell, so text must already be in code page 437; what would pass column 79 is
// cut.
void put_text(int row, int col, const std::string& pc, uint8_t attr) {
    for (size_t i = 0; i < pc.size() && col + static_cast<int>(i) < 80; ++i) {
        put_char_at(row, col + static_cast<int>(i), static_cast<uint8_t>(pc[i]));
        put_attr_at(row, col + static_cast<int>(i), attr);
    }
}

struct Entry {
    std::string text;  // PC bytes, WIDTH - 2 cells
    std::string page;  // the page file it is about, "" for none
};

// The list while it is open, which draw_problem_list draws over the editing screen.
struct ProblemList {
    // Borrowed from `list_service_problems`, whose vector must outlive the open list.
    const std::vector<Entry>* entries;
    int shown;
    std::string title_pc;
    int picked;
};
// Null while no list is open. The drawing function reads it without a test, so it is set before
// the hook is installed and cleared after the hook is removed.
const ProblemList* g_open_list = nullptr;

void draw_problem_list() {
    const ProblemList& l = *g_open_list;
    std::string top(static_cast<size_t>(WIDTH), static_cast<char>(0xCD));
    top[0] = static_cast<char>(0xC9);
    top[static_cast<size_t>(WIDTH - 1)] = static_cast<char>(0xBB);
    // The title overwrites as many frame cells as it has bytes, at most 74 from the third cell on,
    // so the row stays 78 wide and keeps its corners.
    top.replace(2, std::min(l.title_pc.size(), static_cast<size_t>(WIDTH - 4)), l.title_pc.substr(0, WIDTH - 4));
    put_text(TOP, LEFT, top, ATTR_LIST);
    for (int i = 0; i < l.shown; ++i) {
        put_text(TOP + 1 + i, LEFT, std::string(1, static_cast<char>(0xBA)), ATTR_LIST);
        put_text(TOP + 1 + i, LEFT + 1, (*l.entries)[static_cast<size_t>(i)].text, i == l.picked ? ATTR_PICKED : ATTR_LIST);
        put_text(TOP + 1 + i, LEFT + WIDTH - 1, std::string(1, static_cast<char>(0xBA)), ATTR_LIST);
    }
    std::string bottom(static_cast<size_t>(WIDTH), static_cast<char>(0xCD));
    bottom[0] = static_cast<char>(0xC8);
    bottom[static_cast<size_t>(WIDTH - 1)] = static_cast<char>(0xBC);
    put_text(TOP + 1 + l.shown, LEFT, bottom, ATTR_LIST);
    set_cursor(LEFT + 2, TOP + 1 + l.picked);
}

// "service.txt:7  la zone de saisie de menu ..." with the folder left out.
Entry entry_of(const FolderMessage& m, const std::string& dir, bool warning) {
    std::string file = m.file;
    // With the folder "svc", "svc/service.txt" becomes "service.txt"; a file outside the folder
    // keeps its whole path.
    if (file.compare(0, dir.size() + 1, dir + "/") == 0) file.erase(0, dir.size() + 1);
    std::string line = " ";
    line += file;
    if (m.line > 0) {
        line += ':';
        line += std::to_string(m.line);
    }
    line += "  ";
    if (warning) line += "attention : ";
    line += m.french;
    std::string text = cp437_from_utf8(line);
    // Measured after the conversion, when a byte is a cell: a text over 76 is cut to 74 and takes
    // "..", a shorter one is padded so that the picked bar spans the full width.
    if (text.size() > static_cast<size_t>(WIDTH - 2)) {
        text.resize(static_cast<size_t>(WIDTH - 4));
        text += "..";
    }
    text.resize(static_cast<size_t>(WIDTH - 2), ' ');
    std::string page;
    if (!m.page.empty()) {
        page = dir;
        page += '/';
        page += m.page;
        page += ".src";
    }
    return {text, page};
}
}  // namespace

namespace {
// Faults come before warnings, so a list too long for the screen drops warnings first. The counts
// are left as they were when the page belongs to no service: callers start them at 0.
std::vector<Entry> current_entries(std::string& dir, size_t& pages, size_t& faults, size_t& warnings) {
    std::vector<Entry> entries;
    std::string name;
    if (!current_service_page(dir, name)) return entries;
    const ServiceFolder f = read_service_folder(dir, open_page_lines);
    for (const FolderMessage& m : f.faults) entries.push_back(entry_of(m, dir, false));
    for (const FolderMessage& m : f.warnings) entries.push_back(entry_of(m, dir, true));
    pages = f.pages.size();
    faults = f.faults.size();
    warnings = f.warnings.size();
    return entries;
}
}  // namespace

std::vector<std::string> service_problem_rows() {
    std::string dir;
    size_t pages = 0, faults = 0, warnings = 0;
    std::vector<std::string> rows;
    for (const Entry& e : current_entries(dir, pages, faults, warnings)) {
        std::string t = cp437_to_utf8(e.text);
        // Takes off the padding and the leading space that `entry_of` adds for the screen. Unlike
        // the list on screen, the rows are not limited to 18.
        t.erase(t.find_last_not_of(' ') + 1);
        rows.push_back(t.substr(t.find_first_not_of(' ')));
    }
    return rows;
}

std::vector<std::pair<int, std::string>> service_problem_lines_here() {
    std::vector<std::pair<int, std::string>> out;
    std::string dir, name;
    if (!current_service_page(dir, name)) return out;
    const ServiceFolder f = read_service_folder(dir, open_page_lines);
    bool mapped = false;
    CellLines cells{};
    for (const FolderMessage& m : f.faults) {
        // Rows count from 0 and columns from 1, hence the different bounds and the `m.col - 1`
        // below. A message without a position on the page fails this test too.
        if (m.page != name || m.col < 1 || m.col > VTX_COLS || m.row < 0 || m.row >= VTX_ROWS) continue;
        // The cell map is built at the first fault that needs it, then kept for the others.
        if (!mapped) cells = page_cell_lines(g_lines, 1, g_edit.last_line);
        mapped = true;
        const int line = cells.line[m.row][m.col - 1];
        if (line <= 0) continue;
        std::string reason = "\u00e9crit sous la zone de saisie (rang\u00e9e ";
        reason += std::to_string(m.row);
        reason += ", col. ";
        reason += std::to_string(m.col);
        reason += ")";
        out.emplace_back(line, reason);
    }
    return out;
}

void list_service_problems() {
    std::string dir, name;
    if (!current_service_page(dir, name)) {
        beep();
        show_failure_message(" Service : la page n'est pas un fichier NOM.src d'un service");
        return;
    }
    struct Counts {
        size_t pages = 0, faults = 0, warnings = 0;
    } f;
    const std::vector<Entry> entries = current_entries(dir, f.pages, f.faults, f.warnings);
    if (entries.empty()) {
        std::string said = " Service : ";
        said += std::to_string(f.pages);
        said += " pages, aucun probl\u00e8me";
        show_failure_message(said.c_str());
        return;
    }
    // Warnings alone open the list without a beep.
    if (f.faults > 0) beep();
    const int shown = std::min<int>(static_cast<int>(entries.size()), MAX_ROWS);
    const int rows = shown + 2;
    static uint8_t saved[80 * 25 * 2];
    // Covers the entries and both frame edges, so that closing the list can put the screen back.
    // The buffer holds a full screen at two bytes a cell.
    save_rect(LEFT + 1, TOP + 1, LEFT + WIDTH, TOP + rows, saved);
    std::string title = " Service : ";
    title += std::to_string(f.faults);
    title += " probl\u00e8me(s)";
    if (f.warnings > 0) {
        title += ", ";
        title += std::to_string(f.warnings);
        title += " avertissement(s)";
    }
    if (shown < static_cast<int>(entries.size())) {
        title += " (";
        title += std::to_string(shown);
        title += " montr\u00e9s)";
    }
    title += " \u00b7 Entr\u00e9e : la page ";
    ProblemList list{&entries, shown, cp437_from_utf8(title), 0};
    g_open_list = &list;
    g_view.over_editing = draw_problem_list;
    for (;;) {
        const int k = read_whole_key();
        if (k == EXTENDED_KEY + 72) {
            // Adding `shown` before the subtraction keeps the value from going negative: with 3
            // rows, up from 0 gives 2. `shown` is at least 1, as an empty list has returned above.
            list.picked = (list.picked + shown - 1) % shown;
        } else if (k == EXTENDED_KEY + 80) {
            list.picked = (list.picked + 1) % shown;
        } else {
            // Any key but the two arrows closes the list. The hook goes first, so nothing draws
            // the list again once the screen is restored, and only then may Enter change the page.
            g_view.over_editing = nullptr;
            g_open_list = nullptr;
            restore_rect(LEFT + 1, TOP + 1, LEFT + WIDTH, TOP + rows, saved);
            const std::string page = entries[static_cast<size_t>(list.picked)].page;
            if (k == 13 && !page.empty()) go_to_page_file(page);
            return;
        }
    }
}
