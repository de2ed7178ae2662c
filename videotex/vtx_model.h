#pragma once
// The built-in videotex terminal: a 40x25 screen model (row 00 included) and
// the byte-at-a-time decoder that builds it from the codes of the line.
// Nothing here knows the editor; renderers read the model through
// vtx_resolve_row, which applies the zone attributes.
#include <cstddef>
#include <cstdint>

constexpr int VTX_ROWS = 25;  // row 00 (service row) and rows 01..24
constexpr int VTX_COLS = 40;  // columns 1..40

enum VtxKind : uint8_t {
    VTX_TEXT,    // a G0 or G2 character (accented letters included)
    VTX_MOSAIC,  // a G1 mosaic; also what a cleared cell holds
    VTX_DELIM,   // a G0 space that validated the waiting zone attributes
};

enum VtxSet : uint8_t { VTX_G0, VTX_G1, VTX_G2 };

enum VtxSize : uint8_t { VTX_NORMAL, VTX_HEIGHT, VTX_WIDTH, VTX_DOUBLE };

// Which quarter of a big character a cell holds.
enum VtxPart : uint8_t { VTX_PART_RIGHT = 1, VTX_PART_TOP = 2 };

// Colours: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
struct VtxCell {
    uint8_t kind;    // VtxKind
    uint8_t set;     // VtxSet the code belongs to
    uint8_t code;    // 0x20..0x7F (for an accented letter: the base letter)
    uint8_t accent;  // 0, or the G2 accent code 0x41/0x42/0x43/0x48/0x4B
    uint8_t fg;
    uint8_t bg;      // mosaic and delimiter only: the background they set
    bool flash;
    bool inverse;    // text and delimiter
    bool separated;  // mosaic
    bool underline;  // delimiter: underline of the zone after it
    bool conceal;    // delimiter: conceal of the zone after it
    uint8_t size;    // VtxSize (text and delimiter)
    uint8_t part;    // VtxPart bits
};

// The serial attributes the decoder applies to the next characters.
struct VtxAttrs {
    uint8_t set;      // VTX_G0 or VTX_G1
    uint8_t fg;
    uint8_t bg;       // G0: waiting background; G1: background of the next mosaics
    bool flash;
    bool inverse;
    bool lining;      // G0: waiting underline; G1: separated mosaics
    bool conceal;     // waiting conceal
    uint8_t size;
    bool pending;     // an attribute was defined since the last delimiter
};

struct VtxScreen {
    VtxCell cells[VTX_ROWS][VTX_COLS];
    int row;          // 0..24
    int col;          // 1..40
    bool cursor_on;
    bool roll;        // roll mode (else page mode)
    int scrolls;      // times rows 01..24 scrolled: lets a tool tell a scroll from writes
    bool mask;        // whole-screen mask: concealed zones stay hidden
    int bells;        // BEL codes received
};

enum VtxParse : uint8_t {
    VTX_P_GROUND,
    VTX_P_ESC,
    VTX_P_ESC23,      // ESC 0x23, whole-screen attribute: two more bytes
    VTX_P_PRO,        // PRO1/2/3 parameters
    VTX_P_US,
    VTX_P_REP,
    VTX_P_SS2,
    VTX_P_SS2_BASE,   // SS2 and an accent: the base letter
    VTX_P_SKIP,       // SEP or SS3: one byte
};

// What REP repeats: the last character displayed, in the set it came from.
struct VtxLastChar {
    uint8_t set;
    uint8_t code;
    uint8_t accent;
};

struct VtxDecoder {
    VtxScreen screen;
    VtxAttrs attrs;
    uint8_t state;     // VtxParse
    uint8_t seq[4];    // bytes collected by the current sequence
    uint8_t seq_len;
    uint8_t seq_want;  // bytes the current sequence still expects (ESC 0x23, PRO)
    VtxLastChar last;
    // Row 00: what entering it saved, restored by LF.
    bool row00_saved;
    int saved_row;
    int saved_col;
    VtxAttrs saved_attrs;
};

// Power-on state: cleared screen (row 00 too), cursor (1,1) and off, page
// mode, whole-screen mask on, white on black in G0.
void vtx_reset(VtxDecoder& d);
// Decodes one byte of the line (only its low 7 bits count).
void vtx_feed(VtxDecoder& d, uint8_t byte);
void vtx_feed(VtxDecoder& d, const uint8_t* bytes, size_t n);

// A cell with its zone attributes resolved, as the terminal shows it.
struct VtxShown {
    uint8_t kind;
    uint8_t set;
    uint8_t code;
    uint8_t accent;
    uint8_t fg;
    uint8_t bg;
    bool flash;      // false for spaces and delimiters, which never flash
    bool underline;  // text in an underlined zone
    bool inverse;
    bool conceal;    // in a concealed zone
    bool separated;
    uint8_t size;
    uint8_t part;
};

// Resolves row `row` (0..24) left to right from black, no underline, not
// concealed: a mosaic sets the background and ends the underline; a delimiter
// sets the background and, after itself, underline and conceal; a text cell
// takes the values of its zone.
void vtx_resolve_row(const VtxScreen& s, int row, VtxShown out[VTX_COLS]);

// Whether any cell of the page flashes as shown: renderers redraw such a page
// on the flash phase, and only such a page.
bool vtx_any_flash(const VtxScreen& s);

// The six-block pattern of mosaic code c: bit 0 top-left .. bit 5 bottom-right.
// Decision: codes 0x40..0x5E are drawn like 0x60..0x7E (bit 0x40 lights the
// bottom-right block whatever bit 0x20 says), so 0x5F is a full block too.
inline uint8_t vtx_mosaic_pattern(uint8_t c) {
    return static_cast<uint8_t>((c & 0x1F) | ((c & 0x40) >> 1));
}
