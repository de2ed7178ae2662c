#pragma once
// The built-in videotex terminal: a 40x25 screen model (row 00 included) and
// the byte-at-a-time decoder that builds it from the codes of the line.
// Nothing here knows the editor; renderers read the model through
// vtx_resolve_row, which applies the zone attributes.
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int VTX_ROWS = 25;  // row 00 (service row) and rows 01..24
constexpr int VTX_COLS = 40;  // columns 1..40
constexpr int VTX_FIRST_ROW = 1;            // the first row of the page: row 00 is the service row
constexpr int VTX_LAST_ROW = VTX_ROWS - 1;  // row 24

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
    bool drcs;       // drawn from the downloaded set standing for `set` (G'0
                     // for text, G'1 for mosaics): the glyph of `code` there,
                     // looked up when the cell is shown
};

// Whether two cells hold the same, every field: the one equality of model
// cells, one comparison of their bytes (a cell is bytes without padding).
static_assert(sizeof(VtxCell) == 14, "VtxCell is 14 one-byte fields");
inline bool vtx_same_cell(const VtxCell& a, const VtxCell& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
    uint8_t pending;  // VtxPending bits: zone attributes given since the last delimiter

    bool operator==(const VtxAttrs&) const = default;
};

// Zone attributes waiting for a delimiter. Only these arm a space as a
// delimiter; a mosaic validates the background alone.
enum VtxPending : uint8_t { VTX_PEND_BG = 1, VTX_PEND_ZONE = 2 };

// Downloaded character sets: G'0 stands for G0 (text), G'1 for G1 (mosaics).
// Each holds up to 94 glyphs, codes 0x21..0x7E, of 10 rows of 8 dots (top
// row first, bit 7 the leftmost dot). Cells refer to a glyph by its code, so
// a glyph downloaded again redraws the cells already drawn with it.
//
// Decision: 0x7F is not downloadable and stays the terminal's full block.
// No page that downloads glyphs defines more than 94 (0x21..0x7E), and the
// pages that draw with them use 0x7F, repeated, to fill solid areas.
constexpr int VTX_DRCS_SETS = 2;
constexpr int VTX_DRCS_FIRST = 0x21;
constexpr int VTX_DRCS_LAST = 0x7E;
constexpr int VTX_DRCS_COUNT = VTX_DRCS_LAST - VTX_DRCS_FIRST + 1;
constexpr int VTX_DRCS_ROWS = 10;

struct VtxDrcs {
    bool defined[VTX_DRCS_SETS][VTX_DRCS_COUNT];
    uint8_t glyph[VTX_DRCS_SETS][VTX_DRCS_COUNT][VTX_DRCS_ROWS];
};

// The downloaded glyph of `code` in set `set` (0: G'0, 1: G'1), nullptr when
// the code is outside 0x21..0x7E or was never downloaded.
inline const uint8_t* vtx_drcs_glyph(const VtxDrcs& d, int set, uint8_t code) {
    if (set < 0 || set >= VTX_DRCS_SETS || code < VTX_DRCS_FIRST || code > VTX_DRCS_LAST) return nullptr;
    const int i = code - VTX_DRCS_FIRST;
    return d.defined[set][i] ? d.glyph[set][i] : nullptr;
}

struct VtxScreen {
    VtxCell cells[VTX_ROWS][VTX_COLS];
    int row;          // 0..24
    int col;          // 1..40
    bool cursor_on;
    bool roll;        // roll mode (else page mode)
    int scrolls;      // times rows 01..24 scrolled: lets a tool tell a scroll from writes
    bool mask;        // whole-screen mask: concealed zones stay hidden
    int bells;        // BEL codes received
    VtxDrcs drcs;     // downloaded glyphs: kept by FF, cleared at power-on only
    uint32_t rows_written;  // bit r: a cell of row r was written since a reader cleared the bit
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
    VTX_P_ESC_DES,    // ESC 0x28 / 0x29: a set designation follows
    VTX_P_US23,       // US 0x23: a download header or a glyph start
    VTX_P_DRCS,       // inside a download: glyph data
};

// What REP repeats: the last character displayed, in the set it came from.
struct VtxLastChar {
    uint8_t set;
    uint8_t code;
    uint8_t accent;
    bool drcs;

    bool operator==(const VtxLastChar&) const = default;
};

// A download in progress (US 0x23 ...): which set, which code, how many
// data bytes of the glyph were received.
constexpr int VTX_DRCS_DATA_MAX = 14;  // data bytes a glyph

struct VtxDownload {
    uint8_t set;  // 0: G'0, 1: G'1 (the last header chose it)
    int code;     // code of the glyph being received; past 0x7E: dropped
    uint8_t len;  // its data bytes received so far
};

// How the decoder reads the next bytes: everything a move, an attribute
// code or a character changes besides the screen. A plain value, so a copy
// of the decoder's reading state is one assignment (the packer tries codes
// on a scratch decoder from the state of another).
struct VtxControl {
    VtxAttrs attrs;
    uint8_t state;     // VtxParse
    uint8_t seq[6];    // bytes collected by the current sequence
    uint8_t seq_len;
    uint8_t seq_want;  // bytes the current sequence still expects (ESC 0x23, PRO)
    VtxLastChar last;
    // Designations: later G0 / G1 characters drawn from G'0 / G'1. They
    // survive US, RS and FF; power-on clears them.
    bool g0_drcs;
    bool g1_drcs;
    VtxDownload download;
    // Row 00: what entering it saved, restored by LF.
    bool row00_saved;
    int saved_row;
    int saved_col;
    VtxAttrs saved_attrs;
};

struct VtxDecoder {
    VtxScreen screen;
    VtxControl control;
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
    bool drcs;                       // drawn from G'0 (text) or G'1 (mosaic)
    uint8_t glyph[VTX_DRCS_ROWS];    // drcs: its dots as downloaded (none while not); else none
    // Two cells look the same when every field is the same, a downloaded
    // glyph by its dots: the one equality of shown cells.
    bool operator==(const VtxShown&) const = default;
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
