#include "editor/search.h"

#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "editor/message_row.h"
#include "editor/screen_view.h"

namespace {
// Prompts of 35 characters at column 10 of the message row, like the name
// prompt; the answer is typed from column 35.
constexpr char FIND_PROMPT[] = " Rechercher :                      ";
constexpr char LINE_PROMPT[] = " Aller à la ligne :                ";
constexpr char WRAPPED[] = " Recherche reprise au début";
constexpr char NOT_FOUND[] = " Texte introuvable";
constexpr char NOT_A_NUMBER[] = " Num\xC3\xA9ro de ligne : chiffres seulement";


unsigned char folded(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// Where `text` starts in positions 0..29 of line n, or -1.
int find_in_line(const char* text, size_t len, int n) {
    for (size_t p = 0; p + len <= LINE_WIDTH; ++p) {
        size_t i = 0;
        while (i < len && folded(line_char(n, static_cast<int>(p + i))) == folded(static_cast<unsigned char>(text[i]))) ++i;
        if (i == len) return static_cast<int>(p);
    }
    return -1;
}

// Shows `prompt` (UTF-8) and reads the answer into buffer (capacity bytes),
// which holds the text offered (or ""). False when the answer is cancelled or
// empty; the message row is cleared either way.
bool ask(const char* prompt, char* buffer, size_t capacity) {
    put_message_text(cp437_from_utf8(prompt));
    set_cursor(INPUT_COL, MESSAGE_ROW);
    const bool answered = read_text_line(buffer, capacity) && buffer[0] != '\0';
    clear_message_row();
    return answered;
}


void search_again() {
    const int last = g_edit.last_line < 1 ? 1 : g_edit.last_line;
    const FoundText f = search_lines(g_view.find_text, g_edit.current_line, last);
    if (f.line == 0) {
        beep();
        show_failure_message(NOT_FOUND);
        return;
    }
    const bool wrapped = f.line <= g_edit.current_line;
    show_edit_line(f.line, f.pos);
    if (wrapped) show_failure_message(WRAPPED);
}
}  // namespace

FoundText search_lines(const char* text, int from, int last) {
    const size_t len = std::strlen(text);
    if (len == 0 || len > LINE_WIDTH || last < 1) return {0, 0};
    if (from < 0 || from > last) from = last;
    for (int k = 1; k <= last; ++k) {
        const int n = (from + k - 1) % last + 1;
        const int p = find_in_line(text, len, n);
        if (p >= 0) return {n, p};
    }
    return {0, 0};
}

void find_text() {
    char text[sizeof g_view.find_text];
    std::memcpy(text, g_view.find_text, sizeof text);
    if (!ask(FIND_PROMPT, text, sizeof text)) return;
    std::memcpy(g_view.find_text, text, sizeof text);
    search_again();
}

void find_next() {
    if (g_view.find_text[0] == '\0') {
        find_text();
        return;
    }
    search_again();
}

void go_to_line() {
    char text[8] = "";
    if (!ask(LINE_PROMPT, text, sizeof text)) return;
    // Digits only: a space, a sign or a letter is refused, not skipped.
    int n = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            beep();
            show_failure_message(NOT_A_NUMBER);
            return;
        }
        if (n <= LAST_SLOT) n = n * 10 + (*c - '0');
    }
    const int last = g_edit.last_line < 1 ? 1 : g_edit.last_line;
    if (n < 1 || n > last) {
        beep();
        show_failure_message((" Ligne hors du document (1-" + std::to_string(last) + ")").c_str());
        return;
    }
    show_edit_line(n, 0);
}

void reset_search() { g_view.find_text[0] = '\0'; }
