#include "editor/status_row.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "compiler/line_diagnosis.h"
#include "compiler/line_lookahead.h"
#include "console/cp437.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "editor/source_file.h"

namespace {
constexpr uint8_t ATTR_ALERT = 0x3C;  // light red on the editor's cyan: what went wrong
constexpr size_t ROW_WIDTH = SCREEN_COLS;
constexpr int LIST_FIRST_FEW = 3;     // line numbers named after a whole-page pass

struct Part {
    std::string pc;  // PC bytes
    uint8_t attr;
};

// Until the next key.
Part g_key_note{};
// After a whole-page pass, until the document changes; `g_pass_doc` is the
// document as the pass left it.
Part g_pass_note{};
LineStore g_pass_doc{};
int16_t g_pass_last_line = 0;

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
    return name;
}

std::string left_part() {
    return "Ligne " + number(g_edit.current_line) + "/" + number(g_edit.last_line) + "  col " +
           number(g_edit.line_pos + 1) + "  " + shown_name();
}

std::string hex2(uint8_t b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(2, ' ');
    out[0] = kHex[b >> 4];
    out[1] = kHex[b & 15];
    return out;
}

// What the line under the cursor sends, within `width` cells.
Part describe_line(size_t width) {
    const LineLookahead la = lookahead_line(g_lines, g_edit.current_line);
    switch (la.kind) {
        case LookaheadKind::blank: return {pc("ligne vide : rien n'est envoyé"), ATTR_TEXT};
        case LookaheadKind::repeat_start: return {pc("début de répétition"), ATTR_TEXT};
        case LookaheadKind::repeat_end:
            return {pc("fin de répétition : ") + number(la.passes) + (la.passes > 1 ? " passes" : " passe"),
                    ATTR_TEXT};
        case LookaheadKind::unmatched: return {pc(line_fault_text(la.fault)), ATTR_ALERT};
        case LookaheadKind::codes: break;
    }
    if (la.count == 0) return {pc("aucun code"), ATTR_TEXT};
    std::string tail = pc(" · ");
    tail.append(number(static_cast<long>(la.count)));
    tail.append(la.count > 1 ? " codes" : " code");
    const size_t kept = la.count < LOOKAHEAD_KEPT_CODES ? la.count : LOOKAHEAD_KEPT_CODES;
    // As many codes as the room holds; ".." says that more follow.
    for (size_t shown = kept;; --shown) {
        std::string text;
        for (size_t i = 0; i < shown; ++i) {
            if (i > 0) text.push_back(' ');
            text.append(hex2(la.first[i]));
        }
        if (shown < la.count) text += shown > 0 ? " .." : "..";
        text += tail;
        if (text.size() <= width || shown == 0) return {text, ATTR_TEXT};
    }
}

void paint(const std::vector<Part>& parts) {
    size_t col = 0;
    for (const Part& p : parts)
        for (char c : p.pc) {
            if (col >= ROW_WIDTH) break;
            put_status_cell(static_cast<int>(col++), static_cast<uint8_t>(c), p.attr);
        }
    while (col < ROW_WIDTH) put_status_cell(static_cast<int>(col++), ' ', ATTR_TEXT);
}

bool document_changed_since_pass() {
    return g_pass_last_line != g_edit.last_line || std::memcmp(&g_pass_doc, &g_lines, sizeof g_lines) != 0;
}
}  // namespace

void update_status_row() {
    if (!g_pass_note.pc.empty() && document_changed_since_pass()) g_pass_note = Part{};
    std::vector<Part> parts{{left_part(), ATTR_TEXT}, {separator(), ATTR_TEXT}};
    size_t room = ROW_WIDTH > parts[0].pc.size() + separator().size() ? ROW_WIDTH - parts[0].pc.size() - separator().size() : 0;
    if (!g_key_note.pc.empty()) {
        parts.push_back(g_key_note);
    } else {
        const size_t right = g_pass_note.pc.empty() ? 0 : separator().size() + g_pass_note.pc.size();
        Part line = describe_line(room > right ? room - right : 0);
        if (!g_pass_note.pc.empty() && line.pc.size() + right > room) {
            // The note of the pass keeps its room; the description gives way.
            const size_t keep = room > right + 2 ? room - right - 2 : 0;
            line.pc.resize(keep);
            line.pc.append("..");
        }
        parts.push_back(line);
        if (!g_pass_note.pc.empty()) {
            parts.push_back({separator(), ATTR_TEXT});
            parts.push_back(g_pass_note);
        }
    }
    paint(parts);
}

void status_key_read() { g_key_note = Part{}; }

void status_note_unmatched_line() {
    if (g_unmatched.count == 0) return;
    std::string text(reinterpret_cast<const char*>(g_unmatched.first_text), LINE_TEXT);
    text.erase(text.find_last_not_of(' ') + 1);
    g_key_note = {"ligne " + number(g_unmatched.first_line) + " : " + pc(line_fault_text(g_unmatched.first_fault)) +
                      pc(" « ") + text + pc(" »"),
                  ATTR_ALERT};
}

void status_note_send_stopped() { g_key_note = {pc("envoi interrompu"), ATTR_ALERT}; }

void status_note_unmatched_pass() {
    if (g_unmatched.count == 0) {
        g_pass_note = Part{};
        return;
    }
    std::string text = number(g_unmatched.count) +
                       (g_unmatched.count > 1 ? " lignes non comprises : " : " ligne non comprise : ");
    int named = 0;
    for (size_t n = 0; n < g_unmatched.seen.size() && named <= LIST_FIRST_FEW; ++n) {
        if (!g_unmatched.seen.test(n)) continue;
        if (named == LIST_FIRST_FEW) {
            text += ", ..";
            break;
        }
        text += (named > 0 ? ", " : "") + number(static_cast<long>(n));
        ++named;
    }
    g_pass_note = {text, ATTR_ALERT};
    g_pass_doc = g_lines;
    g_pass_last_line = g_edit.last_line;
}

void status_show_sending() {
    paint({{left_part(), ATTR_TEXT}, {separator(), ATTR_TEXT}, {pc("envoi en cours · Échap : interrompre"), ATTR_TEXT}});
}

std::string status_row_text() {
    std::string row;
    for (int c = 0; c < SCREEN_COLS; ++c) row.push_back(static_cast<char>(status_char_at(c)));
    row.erase(row.find_last_not_of(' ') + 1);
    return cp437_to_utf8(row);
}

void reset_status_row() {
    g_key_note = Part{};
    g_pass_note = Part{};
}
