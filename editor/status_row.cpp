#include "editor/status_row.h"

#include <bitset>
#include <cstdio>
#include <cstring>
#include <vector>

#include "compiler/line_checks.h"
#include "compiler/line_diagnosis.h"
#include "compiler/line_lookahead.h"
#include "console/cp437.h"
#include "console/text_console.h"
#include "editor/document_file.h"
#include "editor/edit_state.h"
#include "editor/open_pages.h"
#include "editor/line_store.h"
#include "editor/message_row.h"
#include "editor/preview.h"
#include "editor/screen_view.h"
#include "editor/source_file.h"

namespace {
constexpr uint8_t ATTR_ALERT = 0x3C;  // light red on the editor's cyan: what went wrong

using Part = StatusNote;

std::string pc(const char* utf8) { return cp437_from_utf8(utf8); }

std::string number(long n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%ld", n);
    return buf;
}

const std::string& separator() {
    static const std::string s = pc(" │ ");
    return s;
}

const std::string& separator_dot() {
    static const std::string s = pc(" · ");
    return s;
}

// A name too long for its room keeps its end (the file name itself).
std::string shown_name() {
    constexpr size_t room = 24;
    std::string name = document_file_name();  // PC bytes, as typed
    if (name.empty()) name = pc("(sans nom)");
    if (name.size() > room) {
        name.erase(0, name.size() - (room - 2));
        name.insert(0, "..");
    }
    // The mark: the document changed since it was last loaded or saved.
    if (document_changed()) name.push_back('*');
    // With several pages open: which one this is, "2/5 meteo.src*".
    if (g_pages.count > 1) name = number(g_pages.current + 1) + "/" + number(g_pages.count) + " " + name;
    return name;
}

// "Ligne n/m": the cursor's line and the last line holding text (0 for an
// empty page), not last_line, which counts the blank line under the cursor
// after Enter and the lines a load adds, and which a block deletion can take
// below the lines that still hold text.
std::string left_part() {
    // Insert mode says so; overwrite, the start-up mode, goes unsaid.
    return "Ligne " + number(g_edit.current_line) + "/" + number(last_text_line()) + "  col " +
           number(g_edit.line_pos + 1) + (g_edit.insert_mode ? "  INS  " : "  ") + shown_name();
}

std::string hex2(uint8_t b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(2, ' ');
    out[0] = kHex[b >> 4];
    out[1] = kHex[b & 15];
    return out;
}

size_t width_of(const std::vector<Part>& parts) {
    size_t n = 0;
    for (const Part& p : parts) n += p.pc.size();
    return n;
}

// Cuts `parts` to `width` cells, ".." at the end of what was cut.
void cut_to(std::vector<Part>& parts, size_t width) {
    if (width_of(parts) <= width) return;
    const size_t keep = width > 2 ? width - 2 : 0;
    size_t used = 0;
    for (Part& p : parts) {
        if (used + p.pc.size() > keep) p.pc.resize(keep > used ? keep - used : 0);
        used += p.pc.size();
    }
    parts.back().pc.append("..");
}

// The codes a line sends, as many as `width` cells hold; ".." says that
// more follow.
std::string codes_text(const LineLookahead& la, size_t width) {
    if (la.count == 0) return pc("aucun code");
    std::string tail = pc(" · ");
    tail.append(number(static_cast<long>(la.count)));
    tail.append(la.count > 1 ? " codes" : " code");
    const size_t kept = la.count < LOOKAHEAD_KEPT_CODES ? la.count : LOOKAHEAD_KEPT_CODES;
    for (size_t shown = kept;; --shown) {
        std::string text;
        for (size_t i = 0; i < shown; ++i) {
            if (i > 0) text.push_back(' ');
            text.append(hex2(la.first[i]));
        }
        if (shown < la.count) text += shown > 0 ? " .." : "..";
        text += tail;
        if (text.size() <= width || shown == 0) return text;
    }
}

// An end marker: which lines its passes replay and how often they reach the
// terminal in all, counting the time they were compiled before it. Without
// a start marker in this run the warning says what happens instead.
std::string repeat_end_text(const LineLookahead& la) {
    const int first = g_repeat.loop_start_line;
    const int last = g_edit.current_line - 1;
    if (first == 0) return pc("fin de répétition");
    if (first > last) return pc("répétition : aucune ligne");
    const std::string lines = first == last ? "ligne " + number(first) : "lignes " + number(first) + "-" + number(last);
    return pc("répétition : ") + lines + ", " + number(la.passes + 1) + " fois en tout";
}

// What the line under the cursor sends, and what is suspect in it, within
// `width` cells.
std::vector<Part> describe_line(size_t width) {
    const LineLookahead la = lookahead_line(g_lines, g_edit.current_line);
    const std::string warning = pc(line_warning_text(check_store_line(g_lines, g_edit.current_line, g_repeat)).c_str());
    const size_t warning_room = warning.empty() ? 0 : separator_dot().size() + warning.size();
    std::string said;
    switch (la.kind) {
        case LookaheadKind::blank: said = pc("ligne vide : rien n'est envoyé"); break;
        case LookaheadKind::repeat_start: said = pc("début de répétition"); break;
        case LookaheadKind::repeat_end: said = repeat_end_text(la); break;
        case LookaheadKind::unmatched: return {{pc(line_fault_text(la.fault)), ATTR_ALERT}};
        case LookaheadKind::codes: said = codes_text(la, width > warning_room ? width - warning_room : 0); break;
    }
    // The warning keeps its room; the description gives way.
    if (!warning.empty() && said.size() + warning_room > width) {
        std::vector<Part> cut{{said, ATTR_TEXT}};
        cut_to(cut, width > warning_room ? width - warning_room : 0);
        said = cut[0].pc;
    }
    std::vector<Part> parts{{said, ATTR_TEXT}};
    if (!warning.empty()) {
        parts.push_back({separator_dot(), ATTR_TEXT});
        parts.push_back({warning, ATTR_ALERT});
    }
    return parts;
}

// The cells of the row: the window's whole width, but for the columns that
// the preview's own status line takes beside it in a window wide enough
// for the preview.
size_t row_width() {
    const int cols = console_window_cols();
    if (cols >= PREVIEW_MIN_COLS && console_window_rows() >= PREVIEW_MIN_ROWS) return SCREEN_COLS;
    return static_cast<size_t>(cols < SCREEN_COLS ? SCREEN_COLS : cols > STATUS_MAX_COLS ? STATUS_MAX_COLS : cols);
}

void paint(const std::vector<Part>& parts) {
    const size_t width = row_width();
    set_status_width(static_cast<int>(width));
    size_t col = 0;
    for (const Part& p : parts)
        for (char c : p.pc) {
            if (col >= width) break;
            put_status_cell(static_cast<int>(col++), static_cast<uint8_t>(c), p.attr);
        }
    while (col < width) put_status_cell(static_cast<int>(col++), ' ', ATTR_TEXT);
}

bool document_changed_since_pass() {
    return g_view.status.pass_last_line != g_edit.last_line || std::memcmp(&g_view.status.pass_doc, &g_lines, sizeof g_lines) != 0;
}
}  // namespace

namespace {
// The counts of the pass, from the longest form to the shortest, so that the
// row always holds them whole (PC bytes).
std::vector<std::string> pass_note_forms() {
    const int u = g_view.status.pass_unmatched, v = g_view.status.pass_suspect;
    std::string brief;
    if (u > 0) {
        brief.append(number(u));
        brief.append(u > 1 ? " non comprises" : " non comprise");
    }
    if (v > 0) {
        if (!brief.empty()) brief.append(separator_dot());
        brief.append(number(v));
        brief.append(v > 1 ? " suspectes" : " suspecte");
    }
    static const char KEY[] = " (Alt-N)";
    std::string total = number(u + v);
    total.append(pc(" à revoir"));
    std::vector<std::string> forms(5);
    forms[0] = pc(problem_count_text(u, v).c_str());
    forms[0].append(KEY);
    forms[1] = brief;
    forms[1].append(KEY);
    forms[2] = brief;
    forms[3] = total;
    forms[3].append(KEY);
    forms[4] = total;
    return forms;
}

// The room a description of the line needs to say anything.
constexpr size_t DESCRIPTION_MIN = 12;
}  // namespace

void update_status_row() {
    if (g_view.status.pass_noted && document_changed_since_pass()) g_view.status.pass_noted = false;
    std::vector<Part> parts{{left_part(), ATTR_TEXT}, {separator(), ATTR_TEXT}};
    const size_t width = row_width();
    size_t room = width > parts[0].pc.size() + separator().size() ? width - parts[0].pc.size() - separator().size() : 0;
    if (!g_view.status.key_note.pc.empty()) {
        parts.push_back(g_view.status.key_note);
    } else if (!g_view.status.pass_noted) {
        const std::vector<Part> line = describe_line(room);
        parts.insert(parts.end(), line.begin(), line.end());
    } else {
        // The counts of the pass keep their room, whole, in the longest form
        // that leaves the description of the line some room; else alone.
        const std::vector<std::string> forms = pass_note_forms();
        const std::string* note = nullptr;
        for (const std::string& f : forms)
            if (room >= f.size() + separator().size() + DESCRIPTION_MIN) {
                note = &f;
                break;
            }
        if (note != nullptr) {
            std::vector<Part> line = describe_line(room - note->size() - separator().size());
            cut_to(line, room - note->size() - separator().size());
            parts.insert(parts.end(), line.begin(), line.end());
            parts.push_back({separator(), ATTR_TEXT});
        } else {
            note = &forms.back();
            for (const std::string& f : forms)
                if (room >= f.size()) {
                    note = &f;
                    break;
                }
        }
        parts.push_back({*note, ATTR_ALERT});
    }
    paint(parts);
}

void status_key_read() { g_view.status.key_note = Part{}; }

std::string status_note_entered_line(int line, const LineCheck& check) {
    int named = line;
    std::string reason;
    if (g_unmatched.count > 0) {
        named = g_unmatched.first_line;
        reason = line_fault_text(g_unmatched.first_fault);
    } else if (check.warning != LineWarning::none) {
        reason = line_warning_text(check);
    } else {
        return {};
    }
    unsigned char work[LINE_TEXT];
    store_line_text(g_lines, named, work);
    std::string text(reinterpret_cast<const char*>(work), LINE_TEXT);
    text.erase(text.find_last_not_of(' ') + 1);
    g_view.status.key_note = {"ligne " + number(named) + " : " + pc(reason.c_str()) + pc(" « ") + text + pc(" »"), ATTR_ALERT};
    // The message row has 35 cells: the line is named only when it is not
    // the one just entered (a line its repeat replayed).
    return named == line ? " " + reason : " ligne " + number(named) + " : " + reason;
}

void status_note_terminal(const std::string& text, bool alert) {
    g_view.status.key_note = {pc(text.c_str()), alert ? ATTR_ALERT : ATTR_TEXT};
}

void status_note_send_stopped() { g_view.status.key_note = {pc("envoi interrompu"), ATTR_ALERT}; }

void status_note_unmatched_pass() {
    g_view.status.pass_noted = g_unmatched.count > 0 || g_suspect.count > 0;
    if (!g_view.status.pass_noted) return;
    g_view.status.pass_unmatched = g_unmatched.count;
    g_view.status.pass_suspect = g_suspect.count;
    g_view.status.pass_doc = g_lines;
    g_view.status.pass_last_line = g_edit.last_line;
    // A window without the status row says it on the message row, with the
    // key that goes through them.
    if (!status_row_shown()) {
        std::string said = " ";
        said.append(problem_count_text(g_view.status.pass_unmatched, g_view.status.pass_suspect));
        said.append(" (Alt-N)");
        show_failure_message(said.c_str());
    }
}

void status_show_sending() {
    paint({{left_part(), ATTR_TEXT}, {separator(), ATTR_TEXT}, {pc("envoi en cours · Échap : interrompre"), ATTR_TEXT}});
}

void status_show_text(const std::string& text) { paint({{pc(text.c_str()), ATTR_TEXT}}); }

std::string status_row_text() {
    std::string row;
    for (int c = 0; c < g_console.status_cols; ++c) row.push_back(static_cast<char>(status_char_at(c)));
    row.erase(row.find_last_not_of(' ') + 1);
    return cp437_to_utf8(row);
}

bool status_row_shown() { return console_window_rows() > SCREEN_ROWS; }

void reset_status_row() {
    g_view.status.key_note = Part{};
    g_view.status.pass_noted = false;
}
