#pragma once
// What a videotex terminal sends back on its serial line, read a byte at a
// time: the keys of its keyboard, its unasked notices and its replies to
// protocol requests. Pure: a small reading state, no clock, no I/O. The caller
// feeds each received byte and, when no byte has come for VTXIN_TIMEOUT_MS
// while a sequence is unfinished (vtx_input_pending), calls
// vtx_input_timeout, which ends that sequence as what it is alone (a lone ESC
// is the Esc key).
//
// Bytes are read as 7 bits: a line opened with 8 data bits sees the parity in
// bit 7. NUL is ignored everywhere. Readings that follow the terminal's own
// screen (the built-in terminal draws 19 41 19 42 65 as an acute e):
//   - an accent followed by another SS2 drops the first accent;
//   - an accent followed by a SEP (a function key) is dropped;
//   - an accent followed by another control byte is dropped, the byte read
//     anew;
//   - a sequence broken by a byte it cannot hold ends as an unknown reading
//     (or as the key its first byte is alone: ESC, Ctrl+A, Ctrl+?), and the
//     breaking byte is read anew.
#include <cstdint>
#include <string>

// Time a partial sequence waits for its next byte.
constexpr int VTXIN_TIMEOUT_MS = 100;

enum VtxInKind : uint8_t {
    VTXIN_CHAR,      // a printable key: `code` 0x20..0x7E, `accent` 0 or the G2 accent before it
    VTXIN_G2,        // a G2 character on its own (19 23 = £, an accent with no letter): `code`
    VTXIN_FUNCTION,  // a function key, SEP 0x41..0x49 (Envoi .. Connexion/Fin): `code`
    VTXIN_NOTICE,    // an unasked SEP code (13 5x, 13 7x): `code` is its second byte
    VTXIN_CURSOR,    // a cursor or edit key, CSI form: `code` its final byte, `param` 0, 0x32 or 0x34
    VTXIN_CONTROL,   // a control byte from the keyboard (CR, the C0 cursor coding, Ctrl+letter, DEL): `code`
    VTXIN_ESCAPE,    // the Esc key: ESC that no known sequence follows
    VTXIN_IDENT,     // the ENQROM reply 01 mk md vr 04: `a` maker, `b` model, `c` version
    VTXIN_STATUS,    // 1B 3A `code` ss (71 terminal, 73 function mode, 75 speed, 77 protocol): `a` = ss
    VTXIN_ROUTING,   // 1B 3B 63 mm ss: `a` module, `b` status
    VTXIN_KEYBOARD,  // 1B 3B 73 59 ss: `a` = ss
    VTXIN_POSITION,  // 1F rr cc: `a` row, `b` column (the bytes less 0x40)
    VTXIN_TELEINFO,  // 1B 5B 3F 7A: the Téléinformatique standard was entered
    VTXIN_PARITY,    // SUB (1A): the terminal received a byte with a parity error
    VTXIN_UNKNOWN,   // bytes that make no known sequence: `raw`, `raw_len`
};

constexpr int VTXIN_RAW_MAX = 6;

struct VtxInEvent {
    uint8_t kind;  // VtxInKind
    uint8_t code;
    uint8_t accent;
    uint8_t param;
    uint8_t a, b, c;
    uint8_t raw_len;
    uint8_t raw[VTXIN_RAW_MAX];
};

// The bytes of the unfinished sequence.
struct VtxInput {
    uint8_t seq[VTXIN_RAW_MAX];
    uint8_t len;
};

// One byte gives at most this many readings (a broken sequence, then the byte).
constexpr int VTXIN_MAX_EVENTS = 3;

// Reads one byte; writes the readings it completes to `out` and returns how
// many (0 while a sequence waits for more).
int vtx_input_byte(VtxInput& in, uint8_t byte, VtxInEvent out[VTXIN_MAX_EVENTS]);
// A sequence is unfinished: the caller times it out.
bool vtx_input_pending(const VtxInput& in);
// Ends the unfinished sequence as it stands (see above); 0 when none.
int vtx_input_timeout(VtxInput& in, VtxInEvent out[VTXIN_MAX_EVENTS]);

// The function keys' SEP codes.
constexpr uint8_t KEY_ENVOI = 0x41;
constexpr uint8_t KEY_RETOUR = 0x42;
constexpr uint8_t KEY_REPETITION = 0x43;
constexpr uint8_t KEY_GUIDE = 0x44;
constexpr uint8_t KEY_ANNULATION = 0x45;
constexpr uint8_t KEY_SOMMAIRE = 0x46;
constexpr uint8_t KEY_CORRECTION = 0x47;
constexpr uint8_t KEY_SUITE = 0x48;
constexpr uint8_t KEY_CONNEXION_FIN = 0x49;

// A key's character as UTF-8 (an accented letter precomposed: 19 42 65 is
// "é"; a G2 symbol: "£"); "" for readings that are no character.
std::string vtx_input_text(const VtxInEvent& ev);
// The name of a function key as printed on it ("Envoi", "Connexion/Fin"),
// of a cursor key ("Haut", "Insertion"), of a control key ("Entrée", "Ctrl+A"), of
// the Esc key ("Esc"); "" for other readings.
std::string vtx_input_key_name(const VtxInEvent& ev);
// What an unasked notice means, in French ("modem connecté ou déconnecté").
std::string vtx_input_notice_text(uint8_t code);

// The terminal's models, by the model byte of its ENQROM reply.
struct VtxModelInfo {
    const char* name;  // "Minitel 1B"; nullptr for a byte of no known model
    int max_baud;      // fastest line speed
    bool cols80;       // has the 80-column modes
};
VtxModelInfo vtx_model_info(uint8_t model);
// The maker of the maker byte ("Télic ou Matra"); nullptr when unknown.
const char* vtx_maker_name(uint8_t maker);

// The speed byte of the speed command and status (1 E2 E1 E0 R2 R1 R0): the
// rate its receive bits name (0 for none), and the byte of a rate with equal
// send and receive bits (0 for a rate without a code).
int vtx_speed_baud(uint8_t speed_byte);
uint8_t vtx_speed_byte(int baud);
