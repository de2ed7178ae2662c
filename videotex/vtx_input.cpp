/*
 * Reads the bytes a Minitel keyboard sends, one at a time, and turns them into events. VtxInput
 * holds the sequence in progress: vtx_input_byte adds a byte and has judge decide whether to wait,
 * report or give up. A sequence that stops halfway stays there until another byte completes or
 * breaks it, or until the caller calls vtx_input_timeout; a broken or timed-out one goes through
 * end_partial. The rest keeps no state: it turns events into text or key names and looks up
 * notice, model, maker and speed codes.
 */
#include "videotex/vtx_input.h"

#include "videotex/vtx_chars.h"
#include "videotex/vtx_codes.h"

namespace {
constexpr uint8_t SOH = 0x01;
constexpr uint8_t EOT = 0x04;
constexpr uint8_t CSI_BRACKET = 0x5B;  // ESC 5B: the CSI of the cursor keys
constexpr uint8_t TELEINFO_KEY = 0x4F; // ESC 4F x: a function key of the Téléinformatique standard

enum Verdict { NEED, DONE, BAD };

bool in(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }
bool is_accent(uint8_t b) {
    return b == G2_GRAVE || b == G2_ACUTE || b == G2_CIRCUMFLEX || b == G2_DIAERESIS || b == G2_CEDILLA;
}

VtxInEvent event(uint8_t kind, uint8_t code = 0) {
    VtxInEvent ev{};
    ev.kind = kind;
    ev.code = code;
    return ev;
}

VtxInEvent unknown(const uint8_t* bytes, int len) {
    VtxInEvent ev = event(VTXIN_UNKNOWN);
    for (int i = 0; i < len && i < VTXIN_RAW_MAX; ++i) ev.raw[ev.raw_len++] = bytes[i];
    return ev;
}

// A SEP code: the function keys are 41..49, the rest are notices.
VtxInEvent sep(uint8_t code) { return event(in(code, KEY_ENVOI, KEY_CONNEXION_FIN) ? VTXIN_FUNCTION : VTXIN_NOTICE, code); }

// Function keys of the Téléinformatique standard, ESC 4F x, as their SEP codes.
uint8_t teleinfo_key(uint8_t x) {
    switch (x) {
    case 0x4D: return KEY_ENVOI;
    case 0x50: return KEY_SOMMAIRE;
    case 0x51: return KEY_ANNULATION;
    case 0x52: return KEY_RETOUR;
    case 0x53: return KEY_REPETITION;
    case 0x6C: return KEY_CORRECTION;
    case 0x6D: return KEY_GUIDE;
    case 0x6E: return KEY_SUITE;
    // Not a key code, so judge can take 0 to mean that the bytes go out as unknown.
    default: return 0;
    }
}

// What the sequence seq[0..len) is so far: unfinished, a reading (in `ev`),
// or broken by its last byte.
Verdict judge(const uint8_t* s, int len, VtxInEvent& ev) {
    // Called again after each byte, with len at least 1. The bytes before the last passed on
    // earlier calls, so only the last is tested, and ev is written only with DONE. The longest
    // forms, SOH and PRO3, take five bytes, which seq must have room for.
    const uint8_t b0 = s[0];
    const uint8_t last = s[len - 1];
    if (len == 1) {
        if (in(b0, 0x20, 0x7E)) {
            ev = event(VTXIN_CHAR, b0);
            return DONE;
        }
        if (b0 == SUB) {
            ev = event(VTXIN_PARITY, b0);
            return DONE;
        }
        if (b0 == SEP || b0 == SS2 || b0 == ESC || b0 == SOH || b0 == US) return NEED;
        ev = event(VTXIN_CONTROL, b0);  // the other C0 bytes and DEL
        return DONE;
    }
    switch (b0) {
    case SEP:
        if (!in(last, 0x40, 0x7F)) return BAD;
        ev = sep(last);
        return DONE;
    case SS2:
        if (len == 2) {
            // An accent needs its letter: SS2, G2_ACUTE, e becomes one VTXIN_CHAR with code 0x65
            // and accent G2_ACUTE. Another code in range is complete at once.
            if (is_accent(last)) return NEED;
            if (!in(last, 0x20, 0x7F)) return BAD;
            ev = event(VTXIN_G2, last);
            return DONE;
        }
        if (!in(last, 0x20, 0x7E)) return BAD;
        ev = event(VTXIN_CHAR, last);
        ev.accent = s[1];
        return DONE;
    case SOH:
        // Three bytes and then EOT. An EOT that comes early is below 0x20 and breaks the sequence.
        if (len < 5) return in(last, 0x20, 0x7F) ? NEED : BAD;
        if (last != EOT) return BAD;
        ev = event(VTXIN_IDENT);
        ev.a = s[1];
        ev.b = s[2];
        ev.c = s[3];
        return DONE;
    case US:
        if (!in(last, 0x40, 0x7F)) return BAD;
        if (len == 2) return NEED;
        ev = event(VTXIN_POSITION);
        ev.a = static_cast<uint8_t>(s[1] - FIELD_BASE);
        ev.b = static_cast<uint8_t>(s[2] - FIELD_BASE);
        return DONE;
    default: break;  // ESC
    }
    const uint8_t b1 = s[1];
    if (len == 2) return (b1 == CSI_BRACKET || b1 == PRO1 || b1 == PRO2 || b1 == PRO3 || b1 == TELEINFO_KEY ||
                          in(b1, 0x21, 0x2F))
                             ? NEED
                             : BAD;
    if (b1 == CSI_BRACKET) {
        if (len == 3) {
            // One parameter byte at most, kept as the character: ESC 5B 34 68 gives code 0x68 with
            // param 0x34, while ESC 5B 41 is complete here with param 0.
            if (last == 0x32 || last == 0x34 || last == 0x3F) return NEED;
            if (!in(last, 0x40, 0x7E)) return BAD;
            ev = event(VTXIN_CURSOR, last);
            return DONE;
        }
        if (!in(last, 0x40, 0x7E)) return BAD;
        if (s[2] == 0x3F) {
            ev = last == 0x7A ? event(VTXIN_TELEINFO) : unknown(s, len);
            return DONE;
        }
        ev = event(VTXIN_CURSOR, last);
        ev.param = s[2];
        return DONE;
    }
    if (b1 == TELEINFO_KEY) {
        if (!in(last, 0x20, 0x7F)) return BAD;
        const uint8_t key = teleinfo_key(last);
        ev = key != 0 ? sep(key) : unknown(s, len);
        return DONE;
    }
    if (in(b1, 0x21, 0x2F)) {
        // PAD-X3 state: SEP xY arrives as ESC 2Y 3x CR (ESC 2F 3x CR when Y is 5).
        if (len == 3) return in(last, 0x30, 0x3F) ? NEED : BAD;
        if (last != CR) return BAD;
        // ESC 21 34 CR gives y 1 and x 4, so SEP 41; ESC 2F 34 CR gives SEP 45.
        const uint8_t y = (b1 & 0x0F) == 0x0F ? 5 : static_cast<uint8_t>(b1 & 0x0F);
        ev = sep(static_cast<uint8_t>(((s[2] & 0x0F) << 4) | y));
        return DONE;
    }
    // PRO1, PRO2, PRO3 with 1, 2 or 3 parameters.
    if (!in(last, 0x40, 0x7F)) return BAD;
    // Counts on PRO1, PRO2 and PRO3 being consecutive codes: with ESC and the PRO byte the whole
    // is 3, 4 or 5 bytes.
    const int want = 2 + (b1 - PRO1 + 1);
    if (len < want) return NEED;
    if (b1 == PRO2 && (s[2] == 0x71 || s[2] == 0x73 || s[2] == 0x75 || s[2] == 0x77)) {
        ev = event(VTXIN_STATUS, s[2]);
        ev.a = s[3];
    } else if (b1 == PRO3 && s[2] == 0x63) {
        ev = event(VTXIN_ROUTING);
        ev.a = s[3];
        ev.b = s[4];
    } else if (b1 == PRO3 && s[2] == 0x73) {
        ev = event(VTXIN_KEYBOARD);
        ev.a = s[4];
    } else {
        ev = unknown(s, len);
    }
    return DONE;
}

// The reading of an unfinished sequence that ends here: its first byte as a
// key where it is one alone, else the bytes as unknown. `timed_out`: nothing
// more came; otherwise a byte broke it, and an accent waiting for its letter
// is dropped.
int end_partial(const uint8_t* s, int len, bool timed_out, VtxInEvent* out) {
    // Only a timeout with nothing pending comes here with 0: a first byte is never BAD, so a
    // broken sequence has at least one byte before the break.
    if (len == 0) return 0;
    if (len == 1) {
        out[0] = s[0] == ESC ? event(VTXIN_ESCAPE) : event(VTXIN_CONTROL, s[0]);
        return 1;
    }
    if (s[0] == SS2 && len == 2 && is_accent(s[1])) {
        if (!timed_out) return 0;
        out[0] = event(VTXIN_G2, s[1]);
        return 1;
    }
    out[0] = unknown(s, len);
    return 1;
}
}  // namespace

// Bit 7 is stripped, and NUL is skipped even inside a sequence. Returns how many events it put in
// out, 0 to 2. Two come when a byte breaks a sequence and is a reading itself: SEP then 0x31 gives
// VTXIN_CONTROL for the SEP and VTXIN_CHAR for the 1.
int vtx_input_byte(VtxInput& st, uint8_t byte, VtxInEvent out[VTXIN_MAX_EVENTS]) {
    const uint8_t b = byte & 0x7F;
    if (b == NUL) return 0;
    st.seq[st.len++] = b;
    VtxInEvent ev{};
    switch (judge(st.seq, st.len, ev)) {
    case NEED: return 0;
    case DONE:
        st.len = 0;
        out[0] = ev;
        return 1;
    case BAD: break;
    }
    // The last byte broke the sequence: what came before ends, and the byte
    // starts anew (alone it is always a reading or the start of one).
    int n = end_partial(st.seq, st.len - 1, false, out);
    st.len = 0;
    st.seq[st.len++] = b;
    // On NEED the byte stays in seq as the start of a new sequence: after ESC ESC the first is
    // reported as VTXIN_ESCAPE and the second waits.
    if (judge(st.seq, 1, ev) == DONE) {
        st.len = 0;
        out[n++] = ev;
    }
    return n;
}

// Tells the caller that vtx_input_timeout has something to end; without that call a lone ESC key
// would stay unreported until the next byte.
bool vtx_input_pending(const VtxInput& st) { return st.len > 0; }

int vtx_input_timeout(VtxInput& st, VtxInEvent out[VTXIN_MAX_EVENTS]) {
    const int n = end_partial(st.seq, st.len, true, out);
    st.len = 0;
    return n;
}

std::string vtx_input_text(const VtxInEvent& ev) {
    VtxShown cell{};
    cell.kind = VTX_TEXT;
    if (ev.kind == VTXIN_CHAR) {
        cell.set = VTX_G0;
        cell.code = ev.code;
        cell.accent = ev.accent;
    } else if (ev.kind == VTXIN_G2) {
        // An accent sent alone has no letter to sit on, so it is put on a space from G0.
        cell.set = is_accent(ev.code) ? VTX_G0 : VTX_G2;
        cell.code = is_accent(ev.code) ? SP : ev.code;
        cell.accent = is_accent(ev.code) ? ev.code : 0;
    } else {
        return "";
    }
    return vtx_cell_utf8(cell);
}

namespace {
const char* function_name(uint8_t code) {
    switch (code) {
    case KEY_ENVOI: return "Envoi";
    case KEY_RETOUR: return "Retour";
    case KEY_REPETITION: return "R\xC3\xA9p\xC3\xA9tition";
    case KEY_GUIDE: return "Guide";
    case KEY_ANNULATION: return "Annulation";
    case KEY_SOMMAIRE: return "Sommaire";
    case KEY_CORRECTION: return "Correction";
    case KEY_SUITE: return "Suite";
    case KEY_CONNEXION_FIN: return "Connexion/Fin";
    default: return "";
    }
}

std::string cursor_name(uint8_t code, uint8_t param) {
    if (param == 0x34 && code == 0x68) return "Insertion";
    if (param == 0x34 && code == 0x6C) return "Fin d'insertion";
    if (param == 0x32 && code == 0x4A) return "Effacement de la page";
    // Past the three pairs above, a code with a parameter has no name; otherwise ESC 5B 32 41
    // would pass for the up arrow.
    if (param != 0) return "";
    switch (code) {
    case 0x41: return "Haut";
    case 0x42: return "Bas";
    case 0x43: return "Droite";
    case 0x44: return "Gauche";
    // The literal is cut in two because b is a hex digit and would otherwise be read as part of
    // the \xA9 escape; the same goes for c and e below.
    case 0x48: return "D\xC3\xA9" "but de page";
    case 0x4C: return "Insertion de ligne";
    case 0x4D: return "Suppression de ligne";
    case 0x50: return "Suppression de caract\xC3\xA8re";
    default: return "";
    }
}

std::string control_name(uint8_t code) {
    // The named keys come first: BS, HT, LF, VT, FF and CR lie in the range tested at the end and
    // would otherwise show as Ctrl+H to Ctrl+M.
    switch (code) {
    case CR: return "Entr\xC3\xA9" "e";
    case BS: return "Gauche";
    case HT: return "Droite";
    case LF: return "Bas";
    case VT: return "Haut";
    case FF: return "Effacement de la page";
    case RS: return "D\xC3\xA9" "but de page";
    case 0x7F: return "Ctrl+Gauche";
    case 0x1C: return "Ctrl+,";
    case 0x1D: return "Ctrl+-";
    case US: return "Ctrl+?";
    case 0x00: return "Ctrl+'";
    default: break;
    }
    if (in(code, 0x01, 0x1A)) return std::string("Ctrl+") + static_cast<char>('A' + code - 1);
    return "";
}
}  // namespace

std::string vtx_input_key_name(const VtxInEvent& ev) {
    switch (ev.kind) {
    case VTXIN_FUNCTION: return function_name(ev.code);
    case VTXIN_CURSOR: return cursor_name(ev.code, ev.param);
    case VTXIN_CONTROL: return control_name(ev.code);
    case VTXIN_ESCAPE: return "Esc";
    default: return "";
    }
}

std::string vtx_input_notice_text(uint8_t code) {
    switch (code) {
    case 0x50: return "modem en mode oppos\xC3\xA9";
    case 0x51: return "vitesse du modem chang\xC3\xA9" "e";
    case 0x53: return "modem connect\xC3\xA9 ou d\xC3\xA9" "connect\xC3\xA9";
    case 0x54: return "fil PT chang\xC3\xA9";
    case 0x56: return "mode de fonctionnement chang\xC3\xA9";
    case 0x57: return "acquittement";
    case 0x58: return "retournement du modem";
    case 0x59: return "le modem prend ou lib\xC3\xA8re la ligne";
    case 0x5C: return "copie d'\xC3\xA9" "cran";
    case 0x5E: return "r\xC3\xA9initialis\xC3\xA9";
    case 0x70: return "mode mixte";
    case 0x71: return "fin du mode mixte";
    default: break;
    }
    static const char* hex = "0123456789ABCDEF";
    // Each half of a byte is 0 to 15 and so indexes hex directly: 0x5A gives "code 13 5A".
    return std::string("code 13 ") + hex[code >> 4] + hex[code & 15];
}

VtxModelInfo vtx_model_info(uint8_t model) {
    switch (model) {
    case 0x62:
    case 0x63:
    case 0x72: return {"Minitel 1", 1200, false};
    case 0x64:
    case 0x66: return {"Minitel 10", 1200, false};
    case 0x65:
    case 0x73: return {"Minitel 1 couleur", 1200, false};
    case 0x75: return {"Minitel 1B", 4800, true};
    case 0x76: return {"Minitel 2", 9600, true};
    case 0x77: return {"Minitel 10B", 4800, true};
    case 0x79: return {"Minitel 5", 9600, true};
    case 0x7A: return {"Minitel 12", 9600, true};
    // The name is null for an unknown model, so it must be tested before use; the other two values
    // are then those of a Minitel 1.
    default: return {nullptr, 1200, false};
    }
}

const char* vtx_maker_name(uint8_t maker) {
    switch (maker) {
    case 0x41: return "Matra";
    case 0x42: return "Radiotechnique";
    // Matra-built Minitel 1 and 1B report C as well.
    case 0x43: return "T\xC3\xA9lic ou Matra";
    case 0x44: return "Thomson";
    case 0x45: return "CCS";
    case 0x46: return "Fiet";
    case 0x47: return "Fime";
    case 0x48: return "Unitel";
    case 0x49: return "Option";
    case 0x4A: return "Bull";
    case 0x4B: return "T\xC3\xA9l\xC3\xA9matique";
    case 0x4C: return "Desmet";
    default: return nullptr;
    }
}

int vtx_speed_baud(uint8_t speed_byte) {
    // Only the low three bits count: 0x64 & 7 is 4, so 1200. Codes 0, 3 and 5 give 0.
    switch (speed_byte & 0x07) {
    case 1: return 75;
    case 2: return 300;
    case 4: return 1200;
    case 6: return 4800;
    case 7: return 9600;
    default: return 0;
    }
}

// The low three bits are the code vtx_speed_baud reads, and bits 3 to 5 repeat it: 0x76 is 1 110
// 110 for 4800. An unlisted speed gives 0, and that includes 75, though vtx_speed_baud can return
// it.
uint8_t vtx_speed_byte(int baud) {
    switch (baud) {
    case 300: return 0x52;
    case 1200: return 0x64;
    case 4800: return 0x76;
    case 9600: return 0x7F;
    default: return 0;
    }
}
