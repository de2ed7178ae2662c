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
#include "output/output_channel.h"

namespace {
constexpr int F1_KEY = EXTENDED_KEY + 59;
}  // namespace

// The panel over the edit window: the terminal's keys on F1-F9.
void draw_play_panel() {
    static const char* const ROWS[] = {
        "Jeu du service",  "F1 Envoi",     "F2 Retour",    "F3 R\u00e9p\u00e9tition", "F4 Guide",
        "F5 Annulation",   "F6 Sommaire",  "F7 Correction", "F8 Suite",                "F9 Connexion/Fin",
        "",                "lettres, chiffres : la zone", "\u00c9chap : fin du jeu",
    };
    for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r) {
        const int i = r - WINDOW_TOP;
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
    if (!open_page_lines(path, doc, last) && !read_page_store(path, doc, last)) return false;
    bool over = false;
    codes = compile_store_codes(doc, 1, last, &over);
    return !over;
}

void say(const std::string& utf8) {
    if (status_row_shown())
        g_view.play_text = utf8;
    else
        put_message_text(cp437_from_utf8(utf8));
}

std::string seconds_text(size_t codes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(codes) / 120.0);
    if (char* dot = std::strchr(buf, '.')) *dot = ',';
    return buf;
}

// Sends `codes` down COM1 at the line's pace; false when Escape stopped it.
bool send_all(const std::vector<uint8_t>& codes) {
    for (const uint8_t c : codes) {
        send_code(c);
        if (send_stopped()) return false;
    }
    return true;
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
    const Service& s = parsed.service;

    g_view.mode = ScreenMode::PLAY;
    PlayState st;
    PlayStep step = play_begin(s, st, start);
    std::string key_said = "connexion";
    for (;;) {
        clear_send_stop();
        if (step.action == PlayAction::send_page) {
            std::vector<uint8_t> codes;
            if (!page_codes(dir, st.page, codes)) {
                say("Jeu : " + st.page + ".src introuvable ou trop long \u00b7 " + key_said);
                beep();
            } else {
                say("Jeu : " + st.page + " \u00b7 " + key_said + " \u00b7 envoi\u2026 \u00c9chap : fin du jeu");
                console_present();
                if (!send_all(codes)) break;
                say("Jeu : " + st.page + " \u00b7 " + key_said + " \u00b7 " + seconds_text(codes.size()));
            }
        } else if (step.action == PlayAction::message) {
            const std::vector<uint8_t> codes = play_message_codes(step.text);
            if (!send_all(codes)) break;
            const ServicePage* p = service_page(s, st.page);
            if (p != nullptr && !send_all(play_zone_codes(p->zone, st.typed))) break;
            say("Jeu : " + st.page + " \u00b7 " + key_said + " \u00b7 message en ligne 00 \u00b7 " +
                seconds_text(codes.size()));
        } else if (step.action == PlayAction::echo || step.action == PlayAction::erase ||
                   step.action == PlayAction::clear) {
            const ServicePage* p = service_page(s, st.page);
            if (p != nullptr && !send_all(play_zone_codes(p->zone, st.typed))) break;
            say("Jeu : " + st.page + " \u00b7 zone : " + st.typed);
        } else if (step.action == PlayAction::refuse) {
            beep();
        } else if (step.action == PlayAction::nothing) {
            say("Jeu : " + st.page + " \u00b7 " + key_said + " : rien sur cette page");
        } else if (step.action == PlayAction::end) {
            say("Jeu : " + key_said + " : fin de la session \u00b7 \u00c9chap : retour \u00e0 l'\u00e9diteur");
        }
        const int k = read_whole_key();
        if (k == 27) break;
        if (k >= F1_KEY && k < F1_KEY + SERVICE_KEY_COUNT) {
            const ServiceKey key = static_cast<ServiceKey>(k - F1_KEY);
            key_said = service_key_label(key);
            if (key == ServiceKey::envoi && !st.typed.empty()) key_said += " " + st.typed;
            step = play_key(s, st, key);
        } else if (k >= 0x20 && k <= 0x7E) {
            // The terminal's keyboard sends capitals in its standard state.
            const char c = static_cast<char>(k >= 'a' && k <= 'z' ? k - 'a' + 'A' : k);
            step = play_char(s, st, c);
        } else {
            step = PlayStep{PlayAction::refuse, "", ""};
        }
    }
    clear_send_stop();
    clear_message_row();
    g_view.mode = ScreenMode::EDITING;
    g_view.play_text.clear();
}
