#include "console/key_decoder.h"

#include <algorithm>
#include <string>

#include "console/cp437.h"
#include "console/scan_codes.h"

// A plain state machine over the forms terminals send:
//   ESC [ params final     CSI: xterm, rxvt, Linux console (ESC [ 1 ; 3 P, ESC [ 15 ~)
//   ESC [ [ A..E           Linux console F1-F5
//   ESC O [digit] final    SS3: application mode (ESC O P, ESC O A)
//   ESC key                meta form: Alt + key (ESC ESC O P is Alt-F1)
//   UTF-8                  a character, turned into its CP437 byte
//   ESC [ ? params c       the terminal's device attributes, ESC [ 6 ; h ; w t its cell size,
//   ESC _ ... ESC \        an APC string (the kitty graphics answer): answers, not keys
// A sequence the tables do not know is swallowed up to its final byte and
// never typed as text.
// Alt + a digit (ESC '1') is the PC's own Alt-1 scan code; the editor's key
// table binds it beside Alt-F1.

namespace {
enum DecoderState : uint8_t { GROUND, ESCAPE, CSI, CSI_LINUX, SS3, UTF8, APC, APC_ESCAPE };

using Key = PcKey;

constexpr uint8_t MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4;

// ESC [ n ~ (and the rxvt finals ^ $ @ on the same numbers).
Key tilde_key(int n) {
    switch (n) {
        case 1: case 7: return K_HOME;  // 7 and 8: rxvt
        case 2: return K_INS;
        case 3: return K_DEL;
        case 4: case 8: return K_END;
        case 5: return K_PGUP;
        case 6: return K_PGDN;
        case 11: return K_F1;
        case 12: return K_F2;
        case 13: return K_F3;
        case 14: return K_F4;
        case 15: return K_F5;
        case 17: return K_F6;
        case 18: return K_F7;
        case 19: return K_F8;
        case 20: return K_F9;
        case 21: return K_F10;
        case 23: return K_F11;
        case 24: return K_F12;
        default: return K_NONE;
    }
}

// rxvt sends Shift-F3 .. Shift-F10 as ESC [ 25 ~ .. ESC [ 34 ~.
Key rxvt_shift_key(int n) {
    switch (n) {
        case 25: return K_F3;
        case 26: return K_F4;
        case 28: return K_F5;
        case 29: return K_F6;
        case 31: return K_F7;
        case 32: return K_F8;
        case 33: return K_F9;
        case 34: return K_F10;
        default: return K_NONE;
    }
}

// Final letters shared by CSI and SS3.
Key letter_key(uint8_t c) {
    switch (c) {
        case 'A': return K_UP;
        case 'B': return K_DOWN;
        case 'C': return K_RIGHT;
        case 'D': return K_LEFT;
        case 'H': return K_HOME;
        case 'F': return K_END;
        case 'P': return K_F1;
        case 'Q': return K_F2;
        case 'R': return K_F3;
        case 'S': return K_F4;
        default: return K_NONE;
    }
}

// rxvt arrows with a modifier: ESC [ a (Shift-Up), ESC O a (Ctrl-Up).
Key rxvt_arrow_key(uint8_t c) {
    switch (c) {
        case 'a': return K_UP;
        case 'b': return K_DOWN;
        case 'c': return K_RIGHT;
        case 'd': return K_LEFT;
        default: return K_NONE;
    }
}

// The xterm modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
uint8_t xterm_mods(int param) {
    if (param < 2) return 0;
    const int m = param - 1;
    uint8_t mods = 0;
    if (m & 1) mods |= MOD_SHIFT;
    if (m & (2 | 8)) mods |= MOD_ALT;
    if (m & 4) mods |= MOD_CTRL;
    return mods;
}

void put_scan(KeyOutput& out, uint8_t scan) {
    out.bytes.push_back('\0');
    out.bytes.push_back(static_cast<char>(scan));
}

void put_byte(KeyOutput& out, uint8_t b) { out.bytes.push_back(static_cast<char>(b)); }

// The BIOS gives Alt precedence over Ctrl, and Ctrl over Shift.
void put_key(KeyOutput& out, Key k, uint8_t mods) {
    if (k == K_NONE) return;
    const ScanCodes& s = kScanCodes[k];
    put_scan(out, (mods & MOD_ALT) ? s.alt : (mods & MOD_CTRL) ? s.ctrl : (mods & MOD_SHIFT) ? s.shift : s.plain);
}

void start_sequence(KeyDecoder& d, DecoderState s) {
    d.state = s;
    d.bad = false;
    d.nparams = 0;
    d.mouse_report = false;
    d.query_reply = false;
    d.attr_sixel = false;
    d.reply_first = -1;
    d.reply_dollar = false;
    for (int16_t& p : d.params) p = 0;
}

// ESC [ < b ; x ; y M (pressed or dragged) or m (let go), b's low two bits the
// button, 32 a drag; wheels (64 and up) and modifiers are left out.
void mouse_final(const KeyDecoder& d, uint8_t c, KeyOutput& out) {
    if (!d.mouse || d.nparams != 3 || (c != 'M' && c != 'm')) return;
    const int b = d.params[0];
    if (b >= 64) return;
    uint8_t button = static_cast<uint8_t>((b & MOUSE_BUTTONS) | (b & 32 ? MOUSE_DRAG : 0));
    if (c == 'm') button |= MOUSE_RELEASE;
    put_byte(out, 0);
    if (d.mouse_pixels) {
        // Pixels: two bytes each, high first.
        put_byte(out, SCAN_MOUSE_PIXELS);
        put_byte(out, button);
        for (int i = 1; i <= 2; ++i) {
            const int v = std::clamp<int>(d.params[i], 1, 0x7FFF);
            put_byte(out, static_cast<uint8_t>(v >> 8));
            put_byte(out, static_cast<uint8_t>(v & 0xFF));
        }
        return;
    }
    put_byte(out, SCAN_MOUSE);
    put_byte(out, button);
    put_byte(out, static_cast<uint8_t>(std::clamp<int>(d.params[1], 1, 255)));
    put_byte(out, static_cast<uint8_t>(std::clamp<int>(d.params[2], 1, 255)));
}

int param(const KeyDecoder& d, int i, int fallback) {
    return i < d.nparams ? d.params[i] : fallback;
}

uint8_t sequence_mods(const KeyDecoder& d) {
    return static_cast<uint8_t>(xterm_mods(param(d, 1, 1)) | (d.meta ? MOD_ALT : 0));
}

void csi_final(const KeyDecoder& d, uint8_t c, KeyOutput& out) {
    const int n = param(d, 0, 0);
    if (c == 't') {  // the answer to CSI 16 t: CSI 6 ; height ; width t
        if (n == 6 && d.nparams == 3 && d.params[1] > 0 && d.params[2] > 0) {
            out.replies.cell_height = d.params[1];
            out.replies.cell_width = d.params[2];
        }
        return;
    }
    uint8_t mods = sequence_mods(d);
    Key k = K_NONE;
    switch (c) {
        case '~':
            k = tilde_key(n);
            if (k == K_NONE) {
                k = rxvt_shift_key(n);
                mods |= MOD_SHIFT;
            }
            break;
        case '^': k = tilde_key(n); mods |= MOD_CTRL; break;
        case '$': k = tilde_key(n); mods |= MOD_SHIFT; break;
        case '@': k = tilde_key(n); mods |= MOD_CTRL | MOD_SHIFT; break;
        case 'Z': k = K_BACKTAB; break;
        case 'a': case 'b': case 'c': case 'd': k = rxvt_arrow_key(c); mods |= MOD_SHIFT; break;
        default: k = letter_key(c); break;
    }
    put_key(out, k, mods);
}

void ss3_final(const KeyDecoder& d, uint8_t c, KeyOutput& out) {
    // Some terminals put the modifier as a digit: ESC O 2 P is Shift-F1.
    uint8_t mods = static_cast<uint8_t>(xterm_mods(param(d, 0, 1)) | (d.meta ? MOD_ALT : 0));
    if (c == 'M') {  // keypad Enter in application mode
        put_byte(out, 13);
        return;
    }
    Key k = letter_key(c);
    if (k == K_NONE) {
        k = rxvt_arrow_key(c);
        mods |= MOD_CTRL;
    }
    put_key(out, k, mods);
}

// ESC followed by a plain key byte: Alt + that key.
void meta_key(uint8_t c, KeyOutput& out) {
    if (c >= '0' && c <= '9') {
        put_scan(out, alt_digit_scan(c - '0'));
    } else if (c >= 'a' && c <= 'z') {
        put_scan(out, kLetterScan[c - 'a']);
    } else if (c >= 'A' && c <= 'Z') {
        put_scan(out, kLetterScan[c - 'A']);
    } else if (c == '-') {
        put_scan(out, SCAN_ALT_MINUS);
    } else if (c == '=') {
        put_scan(out, SCAN_ALT_EQUALS);
    } else if (c == 0x7F || c == 0x08) {
        put_scan(out, SCAN_ALT_BACKSPACE);
    } else if (c == 0x0D) {
        put_scan(out, SCAN_ALT_ENTER);
    }
    // Alt with any other key has no PC meaning: swallowed.
}

void utf8_done(KeyDecoder& d, KeyOutput& out) {
    d.state = GROUND;
    if (d.meta) return;  // Alt + a character: swallowed
    constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    const char32_t cp = d.utf8_cp;
    const bool valid = cp >= kMin[d.utf8_len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    const int b = valid ? unicode_to_cp437(cp) : -1;
    if (b < 0)
        ++out.beeps;
    else
        put_byte(out, static_cast<uint8_t>(b));
}

void ground(KeyDecoder& d, uint8_t c, KeyOutput& out) {
    d.meta = false;
    if (c == 0x1B) {
        d.state = ESCAPE;
    } else if (c == 0x7F || c == 0x08) {
        put_byte(out, 8);
    } else if (c == 0x00) {
        put_scan(out, SCAN_CTRL_AT);  // Ctrl-@: the PC gives it as an extended key, not a bare 0
    } else if (c < 0x80) {
        put_byte(out, c);
    } else if (c >= 0xC2 && c <= 0xF4) {
        d.state = UTF8;
        d.utf8_len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        d.utf8_left = static_cast<uint8_t>(d.utf8_len - 1);
        d.utf8_cp = c & (0x7F >> d.utf8_len);
    } else {
        ++out.beeps;  // a stray continuation byte or an invalid lead byte
    }
}

void escape(KeyDecoder& d, uint8_t c, KeyOutput& out) {
    if (c == '[') {
        start_sequence(d, CSI);
    } else if (c == 'O') {
        start_sequence(d, SS3);
    } else if (c == '_' && !d.meta) {
        d.state = APC;
        d.apc_len = 0;
    } else if (c == 0x1B) {
        if (d.meta) put_byte(out, 27);  // ESC ESC ESC: the first one was the Escape key
        d.meta = true;
    } else if (d.meta) {
        // ESC ESC x: the Escape key, then Alt + x.
        put_byte(out, 27);
        d.state = GROUND;
        d.meta = true;
        if (c >= 0xC2 && c <= 0xF4) {
            ground(d, c, out);
            d.meta = true;
        } else {
            meta_key(c, out);
        }
    } else if (c >= 0xC2 && c <= 0xF4) {
        ground(d, c, out);
        d.meta = true;  // Alt + a character: read it whole, then drop it
    } else {
        d.state = GROUND;
        meta_key(c, out);
    }
}

// Bytes inside CSI or SS3 after the introducer.
void sequence(KeyDecoder& d, uint8_t c, KeyOutput& out) {
    if (d.query_reply) {
        // Device attributes: any number of parameters; only whether one of them is 4 matters.
        if (c >= '0' && c <= '9') {
            if (d.nparams == 0) d.nparams = 1;
            if (d.params[0] < 1000) d.params[0] = static_cast<int16_t>(d.params[0] * 10 + (c - '0'));
            return;
        }
        if (c == ';') {
            if (d.params[0] == 4) d.attr_sixel = true;
            if (d.reply_first < 0) d.reply_first = d.params[0];
            d.params[0] = 0;
            d.nparams = 1;
            return;
        }
        if (c == '$' && !d.reply_dollar) {
            d.reply_dollar = true;
            return;
        }
        if (c >= 0x20 && c <= 0x3F) {
            d.bad = true;
            return;
        }
        if (c >= 0x40 && c <= 0x7E) {
            if (c == 'c' && !d.bad && !d.reply_dollar) {
                out.replies.attributes = true;
                out.replies.sixel = d.attr_sixel || (d.nparams > 0 && d.params[0] == 4);
            }
            // DECRQM's answer for mode 1016: 1 set, 3 permanently set.
            if (c == 'y' && !d.bad && d.reply_dollar && d.reply_first == 1016 && (d.params[0] == 1 || d.params[0] == 3))
                out.replies.mouse_pixels = true;
            d.state = GROUND;
            d.meta = false;
            return;
        }
        d.state = GROUND;
        ground(d, c, out);
        return;
    }
    if (c >= '0' && c <= '9') {
        if (d.nparams == 0) d.nparams = 1;
        int16_t& p = d.params[d.nparams - 1];
        if (p < 1000) p = static_cast<int16_t>(p * 10 + (c - '0'));
        return;
    }
    if (c == ';') {
        if (d.nparams == 0) d.nparams = 1;
        if (d.nparams < 4)
            ++d.nparams;
        else
            d.bad = true;
        return;
    }
    if (c == '<' && d.state == CSI && d.nparams == 0 && !d.bad && !d.mouse_report) {
        d.mouse_report = true;
        return;
    }
    if (c == '?' && d.state == CSI && d.nparams == 0 && !d.bad && !d.mouse_report) {
        d.query_reply = true;
        return;
    }
    if (c >= 0x20 && c <= 0x3F) {  // private markers, intermediates: nothing we know
        d.bad = true;
        return;
    }
    if (c >= 0x40 && c <= 0x7E) {
        const bool known = !d.bad;
        const DecoderState s = static_cast<DecoderState>(d.state);
        d.state = GROUND;
        if (known && d.mouse_report) {
            mouse_final(d, c, out);
        } else if (known) {
            if (s == CSI)
                csi_final(d, c, out);
            else
                ss3_final(d, c, out);
        }
        d.meta = false;
        return;
    }
    // A control byte cuts the sequence short: drop what came so far and take
    // the byte as a key of its own.
    d.state = GROUND;
    ground(d, c, out);
}
// The end of an APC string: the kitty graphics answer to the query is "G i=31 ; OK" (keys of
// its own may come between the number and the answer).
void apc_end(KeyDecoder& d, KeyOutput& out) {
    d.state = GROUND;
    d.meta = false;
    const std::string text(d.apc, d.apc_len);
    const std::string id = "Gi=" + std::to_string(KEY_KITTY_QUERY_ID);
    const bool ours = text.size() > id.size() && text.compare(0, id.size(), id) == 0 &&
                      (text[id.size()] == ';' || text[id.size()] == ',');
    if (ours && text.size() >= 3 && text.compare(text.size() - 3, 3, ";OK") == 0) out.replies.kitty = true;
}
}  // namespace

void key_decoder_reset(KeyDecoder& d) { d = KeyDecoder{}; }

void key_decoder_feed(KeyDecoder& d, uint8_t c, KeyOutput& out) {
    switch (d.state) {
        case GROUND: ground(d, c, out); break;
        case ESCAPE: escape(d, c, out); break;
        case CSI:
            if (c == '[' && d.nparams == 0 && !d.bad) {
                d.state = CSI_LINUX;
                break;
            }
            sequence(d, c, out);
            break;
        case SS3: sequence(d, c, out); break;
        case CSI_LINUX:
            d.state = GROUND;
            if (c >= 'A' && c <= 'E')
                put_key(out, static_cast<Key>(K_F1 + (c - 'A')), d.meta ? MOD_ALT : 0);
            else if (c < 0x20 || c >= 0x7F)
                ground(d, c, out);
            d.meta = false;
            break;
        case UTF8:
            if ((c & 0xC0) != 0x80) {
                // Cut short: the partial character is dropped, the byte read anew.
                const bool quiet = d.meta;
                d.state = GROUND;
                if (!quiet) ++out.beeps;
                ground(d, c, out);
                break;
            }
            d.utf8_cp = (d.utf8_cp << 6) | (c & 0x3F);
            if (--d.utf8_left == 0) {
                utf8_done(d, out);
                d.meta = false;
            }
            break;
        case APC:
            if (c == 0x1B) {
                d.state = APC_ESCAPE;
            } else if (d.apc_len < KEY_APC_KEEP) {
                d.apc[d.apc_len++] = static_cast<char>(c);
            }
            break;
        case APC_ESCAPE:
            // ESC \ ends the string; any other byte after the ESC starts a sequence of its own.
            apc_end(d, out);
            if (c != '\\') {
                d.state = ESCAPE;
                d.meta = false;
                escape(d, c, out);
            }
            break;
        default: d.state = GROUND; break;
    }
}

void key_decoder_timeout(KeyDecoder& d, KeyOutput& out) {
    if (d.state == ESCAPE) {
        put_byte(out, 27);
        if (d.meta) put_byte(out, 27);  // ESC ESC: Escape pressed twice
    } else if (d.state == UTF8 && !d.meta) {
        ++out.beeps;
    }
    // An unfinished CSI or SS3 sequence is dropped.
    d.state = GROUND;
    d.meta = false;
}

bool key_decoder_pending(const KeyDecoder& d) { return d.state != GROUND; }
