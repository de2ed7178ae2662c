#include "output/terminal_talk.h"

#include <algorithm>
#include <initializer_list>

#include "output/line_clock.h"
#include "output/output_channel.h"
#include "videotex/vtx_codes.h"

LineHeard g_line_heard{};
TerminalIdent g_terminal_ident{};

namespace {
constexpr int64_t MS = 1'000'000;
constexpr uint8_t SPEED_REPLY = 0x75;  // 1B 3A 75 ss

bool valid_port(int port) { return port == 0 || port == 1; }

// A reading the editor hears: keys, notices and replies nobody waits for.
// Unknown bytes and parity marks are counted, not kept.
void hear(const VtxInEvent& ev) {
    if (ev.kind == VTXIN_PARITY) {
        ++g_line_heard.parity_errors;
        return;
    }
    if (ev.kind == VTXIN_UNKNOWN) {
        g_line_heard.unknown_bytes += ev.raw_len;
        return;
    }
    if (g_line_heard.events.size() >= LINE_HEARD_KEPT) {
        g_line_heard.events.pop_front();
        ++g_line_heard.dropped;
    }
    g_line_heard.events.push_back(ev);
}

using Wanted = bool (*)(const VtxInEvent& ev, uint8_t arg);

// Feeds one byte; a reading that `wanted` takes is stored in `got`, the
// others are heard.
bool feed(int port, uint8_t byte, Wanted wanted, uint8_t arg, VtxInEvent* got) {
    VtxInEvent evs[VTXIN_MAX_EVENTS];
    g_line_heard.last_byte_ns[port] = line_now_ns();
    const int n = vtx_input_byte(g_line_heard.input[port], byte, evs);
    bool found = false;
    for (int i = 0; i < n; ++i) {
        if (!found && wanted != nullptr && wanted(evs[i], arg)) {
            *got = evs[i];
            found = true;
        } else {
            hear(evs[i]);
        }
    }
    return found;
}

void end_partial_if_due(int port, bool force) {
    VtxInput& in = g_line_heard.input[port];
    if (!vtx_input_pending(in)) return;
    if (!force && line_now_ns() - g_line_heard.last_byte_ns[port] < VTXIN_TIMEOUT_MS * MS) return;
    VtxInEvent evs[VTXIN_MAX_EVENTS];
    const int n = vtx_input_timeout(in, evs);
    for (int i = 0; i < n; ++i) hear(evs[i]);
}

void lose(int port) {
    g_line_heard.lost[port] = true;
    end_partial_if_due(port, true);
}

// Waits until a reading that `wanted` takes arrives on COM1, for
// TERMINAL_REPLY_MS at most (of the line clock, and of its own waits, should
// that clock stand still), and gives up after AWAIT_BYTES_MAX other bytes: a
// flood never holds a request. A line without a descriptor to wait
// on (the built-in terminal) has answered at once or not at all.
constexpr int AWAIT_BYTES_MAX = 65536;
bool await(Wanted wanted, uint8_t arg, VtxInEvent& got) {
    const bool can_wait = line_input_fd(0) >= 0;
    const int64_t deadline = line_now_ns() + TERMINAL_REPLY_MS * MS;
    int quiet_left_ms = TERMINAL_REPLY_MS;
    for (int bytes = 0; bytes < AWAIT_BYTES_MAX;) {
        if (quiet_left_ms <= 0 || line_now_ns() >= deadline) return false;
        const int wait_ms = can_wait ? std::min(quiet_left_ms, VTXIN_TIMEOUT_MS) : 0;
        const int b = line_receive(0, wait_ms);
        if (b == LINE_LOST) {
            lose(0);
            return false;
        }
        if (b == LINE_NOTHING) {
            end_partial_if_due(0, false);
            if (!can_wait) return false;
            quiet_left_ms -= wait_ms;
            continue;
        }
        ++bytes;
        if (feed(0, static_cast<uint8_t>(b), wanted, arg, &got)) return true;
    }
    return false;
}

void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) line_send_raw(0, b);
}

// COM1 set to `baud` at once.
void switch_line(int baud) {
    set_line_baud(baud);
    init_com1();
}

bool is_ident(const VtxInEvent& ev, uint8_t) { return ev.kind == VTXIN_IDENT; }
bool is_speed(const VtxInEvent& ev, uint8_t) { return ev.kind == VTXIN_STATUS && ev.code == SPEED_REPLY; }
// A speed status naming the rate of the speed byte `arg`.
bool is_speed_of(const VtxInEvent& ev, uint8_t arg) {
    return is_speed(ev, 0) && vtx_speed_baud(ev.a) == vtx_speed_baud(arg);
}

std::string bauds(int baud) { return std::to_string(baud) + " bauds"; }
}  // namespace

void reset_line_heard() { g_line_heard = LineHeard{}; }

size_t line_listen(int port, size_t budget) {
    if (!valid_port(port)) return 0;
    size_t n = 0;
    while (n < budget) {
        const int b = line_receive(port, 0);
        if (b == LINE_NOTHING) break;
        if (b == LINE_LOST) {
            lose(port);
            break;
        }
        ++n;
        feed(port, static_cast<uint8_t>(b), nullptr, 0, nullptr);
    }
    if (n == 0) end_partial_if_due(port, false);
    return n;
}

int line_listen_timeout_ms() {
    int64_t soonest = -1;
    for (int port = 0; port < 2; ++port) {
        if (!vtx_input_pending(g_line_heard.input[port])) continue;
        const int64_t due = g_line_heard.last_byte_ns[port] + VTXIN_TIMEOUT_MS * MS - line_now_ns();
        const int64_t ms = std::max<int64_t>(0, (due + MS - 1) / MS);
        if (soonest < 0 || ms < soonest) soonest = ms;
    }
    return static_cast<int>(soonest);
}

TerminalIdent identify_terminal() {
    line_listen(0, SIZE_MAX);
    send({ESC, PRO1, 0x7B});
    VtxInEvent got{};
    TerminalIdent id{};
    id.asked = true;
    if (await(is_ident, 0, got)) {
        id.answered = true;
        id.maker = got.a;
        id.model = got.b;
        id.version = got.c;
    }
    g_terminal_ident = id;
    return id;
}

std::string terminal_ident_text(const TerminalIdent& id) {
    if (!id.answered) return "pas de r\xC3\xA9ponse";
    const VtxModelInfo info = vtx_model_info(id.model);
    std::string text;
    if (info.name != nullptr) {
        text = std::string(info.name) + " \xC2\xB7 " + std::to_string(info.max_baud) + " bauds max \xC2\xB7 " +
               (info.cols80 ? "80" : "40") + " colonnes";
    } else {
        text = "Minitel de mod\xC3\xA8le inconnu (";
        text += static_cast<char>(id.model >= 0x20 && id.model < 0x7F ? id.model : '?');
        text += ")";
    }
    if (const char* maker = vtx_maker_name(id.maker)) text += std::string(" \xC2\xB7 ") + maker;
    return text;
}

bool change_line_speed(int baud, std::string& message) {
    const uint8_t code = vtx_speed_byte(baud);
    const int old = line_baud();
    if (code == 0) {
        message = "vitesse inconnue : " + bauds(baud) + " (300, 1200, 4800 ou 9600)";
        return false;
    }
    if (baud == old) {
        message = "la ligne est d\xC3\xA9j\xC3\xA0 \xC3\xA0 " + bauds(baud);
        return true;
    }
    if (!g_terminal_ident.asked) identify_terminal();
    if (!g_terminal_ident.answered) {
        message = "pas de r\xC3\xA9ponse du Minitel : la ligne reste \xC3\xA0 " + bauds(old);
        return false;
    }
    const VtxModelInfo info = vtx_model_info(g_terminal_ident.model);
    if (info.name != nullptr && baud > info.max_baud) {
        message = std::string("le ") + info.name + " va jusqu'\xC3\xA0 " + bauds(info.max_baud);
        return false;
    }
    // What came before is read first: keys typed meanwhile stay keys.
    line_listen(0, SIZE_MAX);
    // Sent at the old speed; each byte has left the line when send returns.
    send({ESC, PRO2, 0x6B, code});
    switch_line(baud);
    VtxInEvent got{};
    if (await(is_speed, 0, got) && got.a == code) {
        message = "ligne \xC3\xA0 " + bauds(baud);
        return true;
    }
    // No acknowledgement at the new speed: back to the old one, and the
    // terminal says which speed it runs at.
    switch_line(old);
    send({ESC, PRO1, 0x74});
    if (await(is_speed, 0, got)) {
        const int in_use = vtx_speed_baud(got.a);
        if (vtx_speed_byte(in_use) != 0 && in_use != old) switch_line(in_use);
        message = "le Minitel refuse " + bauds(baud) + " : la ligne reste \xC3\xA0 " + bauds(line_baud());
    } else {
        message = "pas de r\xC3\xA9ponse \xC3\xA0 " + bauds(baud) + " : la ligne reste \xC3\xA0 " + bauds(old);
    }
    return false;
}

int find_line_speed() {
    for (int baud : {1200, 4800, 9600, 300}) {
        switch_line(baud);
        line_listen(0, SIZE_MAX);
        send({ESC, PRO1, 0x74});
        VtxInEvent got{};
        if (await(is_speed_of, vtx_speed_byte(baud), got)) return baud;
    }
    switch_line(1200);
    return 0;
}
