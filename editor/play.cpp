/*
 * Plays a service from inside the editor: pages go down COM1 at the line's pace, and keys from the
 * PC or from the terminal on that line decide what comes next. Input from either source becomes a
 * PlayInput, play_key or play_char turns it into a PlayStep, and play_service carries that step
 * out before it waits again. The PlayState passed to those calls holds the current page and the
 * text typed. Escape, while waiting or during a send, leaves the loop for one exit that restores
 * the terminal and the editing screen.
 */
#include "editor/play.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/file_write.h"
#include "console/text_console.h"
#include "editor/document_file.h"
#include "editor/edit_state.h"
#include "editor/message_row.h"
#include "editor/open_pages.h"
#include "editor/service_here.h"
#include "editor/service/service_folder.h"
#include "editor/service/service_pages.h"
#include "editor/service/service_play.h"
#include "editor/status_row.h"
#include "editor/screen_view.h"
#include "editor/terminal_keys.h"
#include "output/output_channel.h"
#include "output/terminal_talk.h"

namespace {
// F1 to F9 have consecutive scan codes from 59, so a key's distance from F1_KEY is its ServiceKey
// value: F7 gives 65 - 59 = 6.
constexpr int F1_KEY = EXTENDED_KEY + 59;
// The terminal's local echo off and back on (keyboard to modem): the play
// writes the zone itself, so a terminal that also echoed would show each
// character twice, once where its cursor happens to be.
constexpr uint8_t ECHO_OFF[] = {0x1B, 0x3B, 0x60, 0x5A, 0x51};
constexpr uint8_t ECHO_ON[] = {0x1B, 0x3B, 0x61, 0x5A, 0x51};
}  // namespace

// Only a PC key can give `leave`; readings from the terminal have no such case. The fields a kind
// does not use are filled with 0 and envoi, so look at `kind` first.
PlayInput play_input_of_key(int k) {
    if (k == 27) return {PlayInputKind::leave, 0, ServiceKey::envoi};
    if (k >= F1_KEY && k < F1_KEY + SERVICE_KEY_COUNT)
        return {PlayInputKind::key, 0, static_cast<ServiceKey>(k - F1_KEY)};
    // The terminal's keyboard sends capitals in its standard state.
    if (k >= 0x20 && k <= 0x7E)
        return {PlayInputKind::character, static_cast<char>(k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k), ServiceKey::envoi};
    return {PlayInputKind::refuse, 0, ServiceKey::envoi};
}

// Unlike the PC path, letters keep the case the terminal sent. An accented character is refused
// even when its base letter is plain ASCII.
PlayInput play_input_of_reading(const VtxInEvent& ev) {
    switch (ev.kind) {
    case VTXIN_FUNCTION:
        // SEP 41..49 are in the order of ServiceKey.
        if (ev.code >= KEY_ENVOI && ev.code <= KEY_CONNEXION_FIN)
            return {PlayInputKind::key, 0, static_cast<ServiceKey>(ev.code - KEY_ENVOI)};
        return {PlayInputKind::refuse, 0, ServiceKey::envoi};
    case VTXIN_CHAR:
        if (ev.accent == 0 && ev.code >= 0x20 && ev.code <= 0x7E)
            return {PlayInputKind::character, static_cast<char>(ev.code), ServiceKey::envoi};
        return {PlayInputKind::refuse, 0, ServiceKey::envoi};
    case VTXIN_G2:
    case VTXIN_CURSOR:
    case VTXIN_CONTROL:
    case VTXIN_ESCAPE: return {PlayInputKind::refuse, 0, ServiceKey::envoi};
    // `none` makes next_input skip the reading without a beep, where `refuse` comes back to the
    // player as one.
    default: return {PlayInputKind::none, 0, ServiceKey::envoi};
    }
}

// The panel over the edit window: the terminal's keys on F1-F9.
void draw_play_panel() {
    static const char* const ROWS[] = {
        "Jeu du service",  "F1 Envoi",     "F2 Retour",    "F3 R\u00e9p\u00e9tition", "F4 Guide",
        "F5 Annulation",   "F6 Sommaire",  "F7 Correction", "F8 Suite",                "F9 Connexion/Fin",
        "",                "lettres, chiffres : la zone", "\u00c9chap : fin du jeu",
    };
    for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r) {
        const int i = r - WINDOW_TOP;
        // The conversion leaves one byte per screen cell, which the column index below relies on;
        // in UTF-8 an accented letter would take two. Window rows past the end of the list get an
        // empty text and so are blanked.
        const std::string text = i < static_cast<int>(sizeof ROWS / sizeof ROWS[0]) ? cp437_from_utf8(ROWS[i]) : "";
        for (int c = WINDOW_LEFT; c <= CURSOR_COL_MAX; ++c) {
            const size_t k = static_cast<size_t>(c - WINDOW_LEFT);
            put_char_at(r, c, k < text.size() ? static_cast<uint8_t>(text[k]) : ' ');
            put_attr_at(r, c, i == 0 ? ATTR_MARKED : ATTR_TEXT);
        }
    }
}

namespace {

// The codes of page `name`: the page as edited when it is open, else its file.
bool page_codes(const std::string& dir, const std::string& name, std::vector<uint8_t>& codes) {
    const std::string path = dir + "/" + name + ".src";
    LineStore doc;
    int last = 0;
    // The open copy is tried first, so unsaved edits are what gets played; the file is read only
    // when the page is not open.
    if (!open_page_lines(path, doc, last) && !read_page_store(path, doc, last)) return false;
    bool over = false;
    codes = compile_store_codes(doc, 1, last, &over);
    return !over;
}

// The status row keeps the text as UTF-8 in g_view, while the message row takes it already
// converted to CP437.
void say(const std::string& utf8) {
    if (status_row_shown())
        g_view.play_text = utf8;
    else
        put_message_text(cp437_from_utf8(utf8));
}

// The seconds `codes` take at COM1's speed, as End counts them.
std::string seconds_text(size_t codes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(codes) / line_codes_per_second());
    // French decimal comma: at 120 codes a second, 1000 codes would read "8,3 s".
    if (char* dot = std::strchr(buf, '.')) *dot = ',';
    return buf;
}

// Sends `codes` down COM1 at the line's pace; false when Escape stopped it.
bool send_all(const std::vector<uint8_t>& codes) {
    for (const uint8_t c : codes) {
        send_code(c);
        // Tested after each code, so Escape cuts a long page short. The stop must be cleared
        // before a new send, or that send would end after its first code.
        if (send_stopped()) return false;
    }
    return true;
}

void send_bytes(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) send_code(bytes[i]);
}

// The next key of the play, from the terminal on COM1 (its readings first,
// `from_terminal` set) or from the PC. The key wait also watches the line
// and ends when the terminal sends something.
PlayInput next_input(bool& from_terminal) {
    for (;;) {
        terminal_keys_listen();
        while (!g_line_heard.events.empty()) {
            const PlayInput in = play_input_of_reading(g_line_heard.events.front());
            // One reading is taken per call; others stay queued for the next calls, ahead of any
            // PC key.
            g_line_heard.events.pop_front();
            if (in.kind == PlayInputKind::none) continue;
            from_terminal = true;
            return in;
        }
        console_arm_line_watch(true);
        const int k = read_whole_key();
        console_arm_line_watch(false);
        // LINE_READING is no key, only the sign that the line has something: go round again to
        // collect it.
        if (k == LINE_READING) continue;
        from_terminal = false;
        return play_input_of_key(k);
    }
}
}  // namespace

void play_service() {
    std::string dir, start;
    if (!current_service_page(dir, start)) {
        beep();
        show_failure_message(" Jeu : la page n'est pas un fichier NOM.src d'un service");
        return;
    }
    std::string text;
    {
        const std::string desc = dir + "/" + SERVICE_FILE;
        const int fd = open_regular_file(desc.c_str());
        if (fd < 0) {
            beep();
            show_failure_message((" Jeu : pas de " + std::string(SERVICE_FILE) + " dans le dossier de la page").c_str());
            return;
        }
        // One byte more than the limit, so an oversized file yields more than SERVICE_FILE_MAX
        // bytes instead of passing for one that just fits.
        std::string data(SERVICE_FILE_MAX + 1, '\0');
        const ReadResult r = read_full(fd, reinterpret_cast<unsigned char*>(data.data()), data.size());
        ::close(fd);
        data.resize(r.count);
        text = std::move(data);
    }
    const ServiceParse parsed = parse_service(text);
    if (!parsed.errors.empty()) {
        beep();
        char buf[96];
        std::snprintf(buf, sizeof buf, " Jeu : %s, ligne %d : vtxsrc service check le d\u00e9taille", SERVICE_FILE,
                      parsed.errors[0].line);
        show_failure_message(buf);
        return;
    }
    // A reference into `parsed`, which must therefore live as long as the play.
    const Service& s = parsed.service;

    // The checks that can return come before this point. From here on, leave with `break`, so that
    // the mode, the keys and the echo set up here are undone below.
    g_view.mode = ScreenMode::PLAY;
    terminal_keys_for_play(true);
    // A terminal on a tty echoes what it types; the built-in terminal's
    // keyboard in the play is the PC's, which echoes nothing.
    const bool tty_terminal = line_input_fd(0) >= 0;
    if (tty_terminal) send_bytes(ECHO_OFF, sizeof ECHO_OFF);
    PlayState st;
    PlayStep step = play_begin(s, st, start);
    std::string key_said = "connexion";
    bool from_terminal = false;
    for (;;) {
        clear_send_stop();
        if (step.action == PlayAction::send_page) {
            std::vector<uint8_t> codes;
            // A page that cannot be sent does not end the play: st.page stays as it is and another
            // key can still move on.
            if (!page_codes(dir, st.page, codes)) {
                say("Jeu : " + st.page + ".src introuvable ou trop long \u00b7 " + key_said);
                beep();
            } else {
                say("Jeu : " + st.page + " \u00b7 " + key_said + " \u00b7 envoi\u2026 \u00c9chap : fin du jeu");
                // The send holds up this loop for as long as the page takes, so the row has to be
                // shown before it starts.
                console_present();
                if (!send_all(codes)) break;
                say("Jeu : " + st.page + " \u00b7 " + key_said + " \u00b7 " + seconds_text(codes.size()));
            }
        } else if (step.action == PlayAction::message) {
            const std::vector<uint8_t> codes = play_message_codes(step.text);
            if (!send_all(codes)) break;
            // The typed zone is sent again after the message; the time shown counts the message's
            // codes alone.
            const ServicePage* p = service_page(s, st.page);
            if (p != nullptr && !send_all(play_zone_codes(p->zone, st.typed))) break;
            say("Jeu : " + st.page + " \u00b7 " + key_said + " \u00b7 message en ligne 00 \u00b7 " +
                seconds_text(codes.size()));
        } else if (step.action == PlayAction::echo || step.action == PlayAction::erase ||
                   step.action == PlayAction::clear) {
            const ServicePage* p = service_page(s, st.page);
            // The three changes to the zone share one path: it is redrawn whole from st.typed, not
            // patched character by character.
            if (p != nullptr && !send_all(play_zone_codes(p->zone, st.typed))) break;
            say("Jeu : " + st.page + " \u00b7 zone : " + st.typed + (from_terminal ? " \u00b7 au Minitel" : ""));
        } else if (step.action == PlayAction::refuse) {
            beep();
        } else if (step.action == PlayAction::nothing) {
            say("Jeu : " + st.page + " \u00b7 " + key_said + " : rien sur cette page");
        } else if (step.action == PlayAction::end) {
            // The end of the session does not leave the loop; the text stays up until Escape.
            say("Jeu : " + key_said + " : fin de la session \u00b7 \u00c9chap : retour \u00e0 l'\u00e9diteur");
        }
        const PlayInput in = next_input(from_terminal);
        if (in.kind == PlayInputKind::leave) break;
        if (in.kind == PlayInputKind::key) {
            key_said = service_key_label(in.key);
            // Read before play_key, which gets `st` to change: the label shows what was typed when
            // the key was pressed, as " 12" after the key's name.
            if (in.key == ServiceKey::envoi && !st.typed.empty()) key_said += " " + st.typed;
            if (from_terminal) key_said += " au Minitel";
            step = play_key(s, st, in.key);
        } else if (in.kind == PlayInputKind::character) {
            step = play_char(s, st, in.c);
        } else {
            step = PlayStep{PlayAction::refuse, "", ""};
        }
    }
    // An Escape that broke off a send leaves its stop set; clear it before the closing codes go
    // out.
    clear_send_stop();
    if (tty_terminal) send_bytes(ECHO_ON, sizeof ECHO_ON);
    terminal_keys_for_play(false);
    clear_message_row();
    g_view.mode = ScreenMode::EDITING;
    g_view.play_text.clear();
}
