#include "editor/terminal_keys.h"

#include <cstdlib>
#include <cstring>

#include "console/cp437.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/message_row.h"
#include "editor/status_row.h"
#include "output/output_channel.h"
#include "output/serial_posix.h"
#include "output/terminal_talk.h"

namespace {
// Bytes one look at the lines reads at most: a flood never holds the key
// wait for long, and a frame follows each look.
constexpr size_t LISTEN_BUDGET = 4096;
// Characters typed on the terminal kept for the row (UTF-8 bytes).
constexpr size_t TYPED_KEPT = 48;

struct TerminalView {
    std::string typed;  // characters typed since the last function key
    std::string shown;  // what the row last said
    uint64_t parity_said;
    uint64_t unknown_said;
    uint64_t dropped_said;
    bool lost_said[2];
};
TerminalView g_view{};

const std::string kDot = " \xC2\xB7 ";

// Says `text` where the editor shows such notes: the status row, or the
// message row of a window without it.
void say(const std::string& text, bool alert) {
    g_view.shown = text;
    if (status_row_shown()) {
        status_note_terminal(text, alert);
        update_status_row();
    } else {
        show_failure_message((" " + text).c_str());
    }
}

std::string quoted(const std::string& typed) { return "\xC2\xAB " + typed + " \xC2\xBB"; }

// Keeps the end of the typed text, cut at a character's first byte.
void keep_typed_end() {
    if (g_view.typed.size() <= TYPED_KEPT) return;
    size_t cut = g_view.typed.size() - TYPED_KEPT;
    while (cut < g_view.typed.size() && (static_cast<uint8_t>(g_view.typed[cut]) & 0xC0) == 0x80) ++cut;
    g_view.typed.erase(0, cut);
}

// One reading as the row says it; "" for readings that say nothing here.
std::string reading_text(const VtxInEvent& ev) {
    switch (ev.kind) {
    case VTXIN_CHAR:
    case VTXIN_G2:
        g_view.typed += vtx_input_text(ev);
        keep_typed_end();
        return "Minitel : " + quoted(g_view.typed);
    case VTXIN_FUNCTION:
    case VTXIN_CURSOR:
    case VTXIN_CONTROL:
    case VTXIN_ESCAPE: {
        std::string name = vtx_input_key_name(ev);
        if (name.empty()) name = "touche inconnue";
        const std::string text = g_view.typed.empty() ? "Minitel : " + name : "Minitel : " + quoted(g_view.typed) + " " + name;
        g_view.typed.clear();
        return text;
    }
    case VTXIN_NOTICE: return "Minitel : " + vtx_input_notice_text(ev.code);
    case VTXIN_IDENT: {
        TerminalIdent id{true, true, ev.a, ev.b, ev.c};
        g_terminal_ident = id;
        return "COM1 : " + terminal_ident_text(id);
    }
    case VTXIN_TELEINFO: return "Minitel : mode t\xC3\xA9l\xC3\xA9informatique";
    default: return "";
    }
}

// What the lines have said since the last look, newest last; bad input
// before the keys, each kind said when it first grows.
void show_heard() {
    std::string text;
    bool alert = false;
    while (!g_line_heard.events.empty()) {
        const std::string t = reading_text(g_line_heard.events.front());
        g_line_heard.events.pop_front();
        if (!t.empty()) text = t;
    }
    if (g_line_heard.dropped > g_view.dropped_said) {
        g_view.dropped_said = g_line_heard.dropped;
        text = "Minitel : flot de donn\xC3\xA9" "es, " + std::to_string(g_line_heard.dropped) + " lectures non montr\xC3\xA9" "es";
        alert = true;
    }
    if (g_line_heard.unknown_bytes > g_view.unknown_said) {
        g_view.unknown_said = g_line_heard.unknown_bytes;
        text = "Minitel : " + std::to_string(g_line_heard.unknown_bytes) + " octets illisibles";
        alert = true;
    }
    if (g_line_heard.parity_errors > g_view.parity_said) {
        g_view.parity_said = g_line_heard.parity_errors;
        text = "Minitel : erreur de parit\xC3\xA9 sur la ligne (" + std::to_string(g_line_heard.parity_errors) + ")";
        alert = true;
    }
    for (int port = 0; port < 2; ++port) {
        if (!g_line_heard.lost[port] || g_view.lost_said[port]) continue;
        g_view.lost_said[port] = true;
        text = std::string(port == 0 ? "COM1" : "COM2") + " : la ligne ne r\xC3\xA9pond plus (" + (port == 0 ? "F5" : "F6") +
               " la rouvre)";
        alert = true;
    }
    if (!text.empty()) say(text, alert);
}

int watch_fds(void*, int out[LINE_WATCH_FDS]) {
    out[0] = line_input_fd(0);
    out[1] = line_input_fd(1);
    return 2;
}
int watch_timeout(void*) { return line_listen_timeout_ms(); }
void watch_ready(void*) { terminal_keys_listen(); }
const LineWatch kWatch{watch_fds, watch_timeout, watch_ready, nullptr};

// The setting VTXED_COM1_SPEED: 0 unset, -1 auto, -2 not understood, or a rate.
int speed_setting(std::string& value) {
    const char* v = std::getenv("VTXED_COM1_SPEED");
    value = v != nullptr ? v : "";
    if (value.empty()) return 0;
    if (value == "auto") return -1;
    for (const char* p = value.c_str(); *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return -2;
    if (value.size() > 5) return -2;
    const int baud = std::atoi(value.c_str());
    return vtx_speed_byte(baud) != 0 ? baud : -2;
}

// The speed change, said first; what the terminal is, after it. A line that
// cannot answer (a file, a FIFO: vtxview --follow reads it) has no terminal
// to tell: it simply runs at the new speed.
void speed_change(int baud, const std::string& ident) {
    if (!serial_port_hears(0) && vtx_speed_byte(baud) != 0) {
        set_line_baud(baud);
        init_com1();
        say("COM1 \xC3\xA0 " + std::to_string(baud) + " bauds (aucun terminal \xC3\xA0 pr\xC3\xA9venir)", false);
        return;
    }
    std::string message;
    const bool done = change_line_speed(baud, message);
    if (done && !ident.empty())
        say("COM1 \xC3\xA0 " + std::to_string(line_baud()) + " bauds : " + ident, false);
    else
        say("COM1 : " + message + (ident.empty() ? "" : kDot + ident), !done);
}
}  // namespace

void terminal_keys_install() {
    g_view = TerminalView{};
    console_set_line_watch(&kWatch);
}

void terminal_keys_listen() {
    for (int port = 0; port < 2; ++port) line_listen(port, LISTEN_BUDGET);
    show_heard();
}

const std::string& terminal_keys_shown() { return g_view.shown; }

void terminal_port_initialised(int port) {
    if (port != 0 && port != 1) return;
    g_line_heard.lost[port] = false;
    g_view.lost_said[port] = false;
    if (port != 0 || !serial_port_hears(0)) return;
    const TerminalIdent id = identify_terminal();
    show_heard();
    say("COM1 : " + terminal_ident_text(id), !id.answered);
}

void terminal_start_up() {
    std::string value;
    const int setting = speed_setting(value);
    if (setting == 0) {
        // A terminal on a tty is asked who it is, as F5 asks it; the built-in
        // line and a file or a FIFO are not.
        if (serial_port_input_fd(0) >= 0) {
            const TerminalIdent id = identify_terminal();
            say("COM1 : " + terminal_ident_text(id), !id.answered);
        }
        return;
    }
    if (setting == -2) {
        say("VTXED_COM1_SPEED : vitesse inconnue \xC2\xAB " + value + " \xC2\xBB (300, 1200, 4800, 9600 ou auto)", true);
        return;
    }
    if (setting > 0 && !serial_port_hears(0)) {
        speed_change(setting, "");
        return;
    }
    if (setting == -1) {
        if (!serial_port_hears(0)) {
            say("VTXED_COM1_SPEED=auto : rien ne r\xC3\xA9pond sur COM1, la ligne reste \xC3\xA0 1200 bauds", true);
            return;
        }
        const int found = find_line_speed();
        if (found == 0) {
            say("COM1 : pas de r\xC3\xA9ponse \xC3\xA0 aucune vitesse, la ligne reste \xC3\xA0 1200 bauds", true);
            return;
        }
        const TerminalIdent id = identify_terminal();
        say("COM1 \xC3\xA0 " + std::to_string(found) + " bauds : " + terminal_ident_text(id), false);
        return;
    }
    const TerminalIdent id = identify_terminal();
    if (setting == line_baud()) {
        say("COM1 : " + terminal_ident_text(id), !id.answered);
        return;
    }
    speed_change(setting, id.answered ? terminal_ident_text(id) : "");
}

void change_speed_prompt() {
    char text[8] = "";
    put_message_text(cp437_from_utf8(" Vitesse de COM1 (bauds) :         "));
    set_cursor(INPUT_COL, MESSAGE_ROW);
    const bool answered = read_text_line(text, sizeof text) && text[0] != '\0';
    clear_message_row();
    set_cursor(g_edit.cursor_col, g_edit.cursor_row);
    if (!answered) return;
    int baud = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || baud > 100000) {
            beep();
            say("vitesse inconnue : \xC2\xAB " + std::string(text) + " \xC2\xBB (300, 1200, 4800 ou 9600)", true);
            return;
        }
        baud = baud * 10 + (*p - '0');
    }
    speed_change(baud, "");
}
