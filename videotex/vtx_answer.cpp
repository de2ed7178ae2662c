#include "videotex/vtx_answer.h"

#include <cctype>
#include <cstring>

#include "videotex/vtx_codes.h"
#include "videotex/vtx_input.h"

namespace {
constexpr uint8_t ENQROM = 0x7B;
constexpr uint8_t CURSOR_ASK = 0x61;  // ESC 61: where is the cursor

// Power-on values of the statuses (local state).
constexpr uint8_t FUNCTION_POWER_ON = 0x40;
constexpr uint8_t KEYBOARD_POWER_ON = 0x40;
constexpr uint8_t PROTOCOL_POWER_ON = 0x43;
constexpr uint8_t ROUTING_POWER_ON[4] = {0x4D, 0x42, 0x46, 0x4A};
// Terminal status: not on the Minitel network, no carrier. The value at
// power-on depends on the PT wire and the modem, which the built-in terminal
// has neither of.
constexpr uint8_t TERMINAL_STATUS = 0x40;

// Function-mode bits.
constexpr uint8_t FN_80COL = 0x01;
constexpr uint8_t FN_ROLL = 0x02;
constexpr uint8_t FN_LOWER = 0x08;
// Keyboard bits.
constexpr uint8_t KB_EXTENDED = 0x01;
constexpr uint8_t KB_C0 = 0x04;
// Protocol bit: acknowledgements to the socket off.
constexpr uint8_t PROTO_SOCKET_QUIET = 0x08;

bool has_80_columns(const VtxAnswer& t) { return t.model != VTX_MINITEL_1; }

int max_baud(const VtxAnswer& t) {
    switch (t.model) {
    case VTX_MINITEL_1B: return 4800;
    case VTX_MINITEL_2: return 9600;
    default: return 1200;
    }
}

void put(std::string& out, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) out.push_back(static_cast<char>(b));
}

// An acknowledgement of a command (not of a status request): silent while the
// host has turned them off.
void ack(const VtxAnswer& t, std::string& out, std::initializer_list<uint8_t> bytes) {
    if ((t.protocol & PROTO_SOCKET_QUIET) == 0) put(out, bytes);
}

void function_status(const VtxAnswer& t, std::string& out, bool asked) {
    if (asked)
        put(out, {ESC, PRO2, 0x73, t.function_mode});
    else
        ack(t, out, {ESC, PRO2, 0x73, t.function_mode});
}

// Emitter or receiver code 0x50..0x5B as a module.
bool module_of(uint8_t code, int& m) {
    if (code >= 0x50 && code <= 0x53) m = code - 0x50;
    else if (code >= 0x58 && code <= 0x5B) m = code - 0x58;
    else return false;
    return true;
}

// The speed command: a rate the terminal has is taken and answered at the
// new speed; one it lacks is answered with the old byte at the old speed; the
// rate in use gets a plain speed status.
void change_speed(VtxAnswer& t, uint8_t byte, std::string& out) {
    const int send_rate = vtx_speed_baud(static_cast<uint8_t>(byte >> 3));
    const int rate = vtx_speed_baud(byte);
    const bool known = (byte & 0x40) != 0 && rate >= 300 && send_rate == rate && rate <= max_baud(t);
    if (known) t.speed = vtx_speed_byte(rate);
    ack(t, out, {ESC, PRO2, 0x75, t.speed});
}

void pro1(VtxAnswer& t, uint8_t x, std::string& out) {
    switch (x) {
    case ENQROM: {
        uint8_t id[3];
        vtx_answer_ident(static_cast<VtxModelId>(t.model), id);
        put(out, {0x01, id[0], id[1], id[2], 0x04});
        break;
    }
    case 0x70: put(out, {ESC, PRO2, 0x71, TERMINAL_STATUS}); break;
    case 0x72: function_status(t, out, true); break;
    case 0x74: put(out, {ESC, PRO2, 0x75, t.speed}); break;
    case 0x76: put(out, {ESC, PRO2, 0x77, t.protocol}); break;
    case 0x7F: {
        // Reset: standard routings, modes and keyboard, acks on; the speed
        // is kept. Leaving 80 columns puts the cursor home.
        const bool was80 = (t.function_mode & FN_80COL) != 0;
        t.function_mode = FUNCTION_POWER_ON;
        t.keyboard = KEYBOARD_POWER_ON;
        t.protocol = PROTOCOL_POWER_ON;
        std::memcpy(t.routing, ROUTING_POWER_ON, sizeof t.routing);
        t.insert_pressed = false;
        if (was80) {
            t.screen.screen.row = 1;
            t.screen.screen.col = 1;
        }
        put(out, {SEP, 0x5E});
        break;
    }
    default: break;
    }
}

void pro2(VtxAnswer& t, uint8_t x, uint8_t y, std::string& out) {
    int m = 0;
    if (x == 0x6B) {
        change_speed(t, y, out);
    } else if (x == 0x72 && y == 0x59) {
        put(out, {ESC, PRO3, 0x73, 0x59, t.keyboard});
    } else if (x == 0x62 && module_of(y, m)) {
        put(out, {ESC, PRO3, 0x63, y, t.routing[m]});
    } else if ((x == ROLL_START || x == ROLL_STOP) && (y == ROLL_MODE || y == 0x45)) {
        const uint8_t bit = y == ROLL_MODE ? FN_ROLL : FN_LOWER;
        t.function_mode = static_cast<uint8_t>(x == ROLL_START ? t.function_mode | bit : t.function_mode & ~bit);
        function_status(t, out, false);
    } else if (x == 0x64 && y == 0x53) {
        t.protocol |= PROTO_SOCKET_QUIET;  // not acknowledged
    } else if (x == 0x65 && y == 0x53) {
        t.protocol = static_cast<uint8_t>(t.protocol & ~PROTO_SOCKET_QUIET);
        put(out, {ESC, PRO2, 0x77, t.protocol});
    } else if (x == 0x32 && y == 0x7D && has_80_columns(t)) {
        // Mixte mode: 80 columns, roll, lower case, the extended keyboard.
        t.function_mode = static_cast<uint8_t>(t.function_mode | FN_80COL | FN_ROLL | FN_LOWER);
        t.keyboard |= KB_EXTENDED;
        ack(t, out, {SEP, 0x70});
    } else if (x == 0x32 && y == 0x7E && has_80_columns(t)) {
        t.function_mode = static_cast<uint8_t>(t.function_mode & ~(FN_80COL | FN_ROLL | FN_LOWER));
        ack(t, out, {SEP, 0x71});
    }
}

void pro3(VtxAnswer& t, uint8_t x, uint8_t r, uint8_t e, std::string& out) {
    int rm = 0;
    int em = 0;
    if ((x == 0x60 || x == 0x61) && r >= 0x58 && module_of(r, rm) && module_of(e, em)) {
        const uint8_t bit = static_cast<uint8_t>(1u << em);
        t.routing[rm] = static_cast<uint8_t>(x == 0x61 ? t.routing[rm] | bit : t.routing[rm] & ~bit);
        ack(t, out, {ESC, PRO3, 0x63, r, t.routing[rm]});
    } else if ((x == 0x69 || x == 0x6A) && r == 0x59 && (e == 0x41 || e == 0x43) && has_80_columns(t)) {
        const uint8_t bit = e == 0x41 ? KB_EXTENDED : KB_C0;
        t.keyboard = static_cast<uint8_t>(x == 0x69 ? t.keyboard | bit : t.keyboard & ~bit);
        ack(t, out, {ESC, PRO3, 0x73, 0x59, t.keyboard});
    }
}

// Bytes a host command of this kind holds, ESC included (0: not a command).
int command_length(const uint8_t* s) {
    switch (s[1]) {
    case PRO1: return 3;
    case PRO2: return 4;
    case PRO3: return 5;
    case CURSOR_ASK: return 2;
    default: return 0;
    }
}

void run_command(VtxAnswer& t, std::string& out) {
    const uint8_t* s = t.seq;
    switch (s[1]) {
    case PRO1: pro1(t, s[2], out); break;
    case PRO2: pro2(t, s[2], s[3], out); break;
    case PRO3: pro3(t, s[2], s[3], s[4], out); break;
    case CURSOR_ASK:
        put(out, {US, static_cast<uint8_t>(FIELD_BASE + t.screen.screen.row),
                  static_cast<uint8_t>(FIELD_BASE + t.screen.screen.col)});
        break;
    default: break;
    }
}

bool routed(const VtxAnswer& t, VtxModule receiver, VtxModule emitter) {
    return (t.routing[receiver] & (1u << emitter)) != 0 && (t.routing[receiver] & (1u << receiver)) != 0;
}

// Keys of the extended keyboard only: ESC sequences and C0 codes other than
// CR, and the SS2 and SEP sequences, which every keyboard sends.
bool extended_only(const std::string& key) {
    if (key.empty()) return false;
    const uint8_t b = static_cast<uint8_t>(key[0]);
    return b < 0x20 && b != CR && b != SEP && b != SS2;
}
}  // namespace

void vtx_answer_ident(VtxModelId model, uint8_t out[3]) {
    // Maker C; the 1B's version is the one a real 1B reported.
    out[0] = 0x43;
    out[1] = model == VTX_MINITEL_2 ? 0x76 : model == VTX_MINITEL_1B ? 0x75 : 0x63;
    out[2] = model == VTX_MINITEL_2 ? 0x35 : 0x3C;
}

void vtx_answer_reset(VtxAnswer& t, VtxModelId model) {
    t.model = model;
    t.speed = vtx_speed_byte(1200);
    t.function_mode = FUNCTION_POWER_ON;
    t.keyboard = KEYBOARD_POWER_ON;
    t.protocol = PROTOCOL_POWER_ON;
    std::memcpy(t.routing, ROUTING_POWER_ON, sizeof t.routing);
    t.insert_pressed = false;
    t.len = 0;
    vtx_reset(t.screen);
}

int vtx_answer_baud(const VtxAnswer& t) { return vtx_speed_baud(t.speed); }

void vtx_answer_byte(VtxAnswer& t, uint8_t byte, std::string& reply) {
    const uint8_t b = byte & 0x7F;
    vtx_feed(t.screen, b);
    // A Minitel 1 answers nothing; NUL is ignored inside commands too.
    if (t.model == VTX_MINITEL_1 || b == NUL) return;
    if (b == ESC) {
        t.seq[0] = ESC;
        t.len = 1;
        return;
    }
    if (t.len == 0) return;
    if (b < 0x20) {
        // A control code abandons the command, as on the screen.
        t.len = 0;
        return;
    }
    t.seq[t.len++] = b;
    const int want = command_length(t.seq);
    if (want == 0) {
        t.len = 0;
        return;
    }
    if (t.len < want) return;
    t.len = 0;
    run_command(t, reply);
}

void vtx_answer_key(VtxAnswer& t, const std::string& key, std::string& to_host, std::string& echo) {
    if (key.empty()) return;
    if (extended_only(key) && (t.model == VTX_MINITEL_1 || (t.keyboard & KB_EXTENDED) == 0)) return;
    std::string sent = key;
    // TS+right sends insertion on, then off at the next press.
    if (sent == std::string("\x1B[4h")) {
        if (t.insert_pressed) sent = "\x1B[4l";
        t.insert_pressed = !t.insert_pressed;
    }
    if (routed(t, VTX_SOCKET, VTX_KEYBOARD)) to_host += sent;
    // The local echo: keyboard to modem, modem to screen.
    if (routed(t, VTX_MODEM, VTX_KEYBOARD) && routed(t, VTX_SCREEN, VTX_MODEM)) {
        echo += sent;
        for (char c : sent) vtx_feed(t.screen, static_cast<uint8_t>(c));
    }
}

bool vtx_model_from_name(const char* name, VtxModelId& model) {
    if (name == nullptr) return false;
    std::string n;
    for (const char* p = name; *p != '\0'; ++p) n.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
    if (n == "1") model = VTX_MINITEL_1;
    else if (n == "1B") model = VTX_MINITEL_1B;
    else if (n == "2") model = VTX_MINITEL_2;
    else return false;
    return true;
}
