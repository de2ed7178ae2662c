// The decoder: a state machine fed one byte at a time, writing the screen
// model the way the terminal writes its page memory. It never reads the page
// back: zone attributes are resolved when rendering (vtx_resolve_row).
#include <cstring>

#include "videotex/vtx_codes.h"
#include "videotex/vtx_model.h"

namespace {


VtxCell blank_cell() {
    VtxCell c{};
    c.kind = VTX_MOSAIC;
    c.set = VTX_G1;
    c.code = 0x20;
    c.fg = 7;
    c.bg = 0;
    return c;
}

void clear_row(VtxScreen& s, int row) {
    for (int c = 0; c < VTX_COLS; ++c) s.cells[row][c] = blank_cell();
    s.rows_written |= 1u << row;
}

constexpr uint32_t ALL_ROWS = (1u << VTX_ROWS) - 1;

// US, RS and FF: G0, white on black, steady, normal size, not inverted, not
// underlined, not concealed, nothing waiting.
void reset_attrs(VtxAttrs& a) { a = VtxAttrs{VTX_G0, 7, 0, false, false, false, false, VTX_NORMAL, 0}; }

bool has_height(uint8_t size) { return size == VTX_HEIGHT || size == VTX_DOUBLE; }
bool has_width(uint8_t size) { return size == VTX_WIDTH || size == VTX_DOUBLE; }

// Rows 01..24 move up one; the new row 24 is cleared. Row 00 never scrolls.
void scroll_up(VtxScreen& s) {
    std::memmove(&s.cells[VTX_FIRST_ROW], &s.cells[VTX_FIRST_ROW + 1],
                 sizeof(s.cells[0]) * static_cast<size_t>(VTX_LAST_ROW - VTX_FIRST_ROW));
    clear_row(s, VTX_LAST_ROW);
    s.rows_written |= ALL_ROWS;
    ++s.scrolls;
}

void scroll_down(VtxScreen& s) {
    std::memmove(&s.cells[VTX_FIRST_ROW + 1], &s.cells[VTX_FIRST_ROW],
                 sizeof(s.cells[0]) * static_cast<size_t>(VTX_LAST_ROW - VTX_FIRST_ROW));
    clear_row(s, VTX_FIRST_ROW);
    s.rows_written |= ALL_ROWS;
    ++s.scrolls;
}

// Down `rows` rows from a page row, as LF and the wrap do: page mode goes
// round to row 01, roll mode scrolls.
void move_down(VtxScreen& s, int rows) {
    s.row += rows;
    if (s.row <= VTX_LAST_ROW) return;
    if (s.roll) {
        for (int i = s.row - VTX_LAST_ROW; i > 0; --i) scroll_up(s);
        s.row = VTX_LAST_ROW;
    } else {
        // Page mode: past row 24 the cursor comes back to the top row.
        s.row = VTX_FIRST_ROW;
    }
}

void leave_sequence(VtxDecoder& d) {
    d.control.state = VTX_P_GROUND;
    d.control.seq_len = 0;
    d.control.seq_want = 0;
}

// Whether a character of `set` is drawn from the downloaded set standing for
// it. Only codes 0x21..0x7E are downloaded: the space stays a space (and a
// delimiter when one is due) or the empty mosaic, 0x7F the full block.
//
// Decision: row 00 always shows the terminal's own sets. The one page that
// writes its status row while G'0 is designated means it as text (a name
// and a date); drawn from G'0 it would be noise.
bool from_drcs(const VtxDecoder& d, uint8_t set, uint8_t code) {
    if (code < VTX_DRCS_FIRST || code > VTX_DRCS_LAST) return false;
    if (d.screen.row == 0) return false;
    return (set == VTX_G0 && d.control.g0_drcs) || (set == VTX_G1 && d.control.g1_drcs);
}

// The cell a character of `set` makes with the current attributes, size
// left normal. A G0 space is a delimiter when a zone attribute (background,
// lining, conceal) was given since the last delimiter; a colour, flash, size
// or inverse alone does not arm it, and the space is then a plain space of
// the current zone (this decoder once armed it after any attribute; real
// pages, drawn so, put "de" of "Repondeur de" on black inside a yellow
// band). A mosaic validates the waiting background only.
VtxCell make_cell(VtxDecoder& d, uint8_t set, uint8_t code, uint8_t accent, bool drcs) {
    VtxAttrs& a = d.control.attrs;
    VtxCell cell{};
    cell.set = set;
    cell.code = code;
    cell.accent = accent;
    cell.fg = a.fg;
    cell.flash = a.flash;
    cell.drcs = drcs;
    if (set == VTX_G1) {
        cell.kind = VTX_MOSAIC;
        cell.bg = a.bg;
        cell.separated = a.lining;
        a.pending = static_cast<uint8_t>(a.pending & ~VTX_PEND_BG);
        return cell;
    }
    cell.inverse = a.inverse;
    if (set == VTX_G0 && code == 0x20 && a.pending != 0) {
        // It validates the waiting background, underline and conceal.
        cell.kind = VTX_DELIM;
        cell.bg = a.bg;
        cell.underline = a.lining;
        cell.conceal = a.conceal;
        cell.flash = false;
        a.pending = 0;
    } else {
        cell.kind = VTX_TEXT;
    }
    return cell;
}

// Writes one character at the cursor and moves the cursor past it.
void put_char(VtxDecoder& d, uint8_t set, uint8_t code, uint8_t accent, bool drcs) {
    VtxScreen& s = d.screen;
    const VtxAttrs& a = d.control.attrs;
    d.control.last = VtxLastChar{set, code, accent, drcs};

    VtxCell cell = make_cell(d, set, code, accent, drcs);
    uint8_t size = set == VTX_G1 ? uint8_t{VTX_NORMAL} : a.size;
    // Sizes are refused in row 00 and double height in row 01 when the
    // attribute is set; a double height character that still reaches row 00
    // or 01 (a wrap to the top row, BS or VT to row 01) loses its height, so
    // nothing is ever drawn above the cursor's row there.
    if (s.row == 0) size = VTX_NORMAL;
    if (s.row <= VTX_FIRST_ROW && has_height(size)) size = (size == VTX_DOUBLE) ? VTX_WIDTH : VTX_NORMAL;
    // At column 40 there is no room for the right half.
    if (s.col == VTX_COLS && has_width(size)) size = (size == VTX_DOUBLE) ? VTX_HEIGHT : VTX_NORMAL;
    cell.size = size;

    const int w = has_width(size) ? 2 : 1;
    const int h = has_height(size) ? 2 : 1;
    // The cursor cell is the bottom-left part of a big character.
    for (int dy = 0; dy < h; ++dy) {
        for (int dx = 0; dx < w; ++dx) {
            VtxCell part = cell;
            part.part = static_cast<uint8_t>((dx ? VTX_PART_RIGHT : 0) | (dy ? VTX_PART_TOP : 0));
            s.cells[s.row - dy][s.col - 1 + dx] = part;
        }
        s.rows_written |= 1u << (s.row - dy);
    }

    s.col += w;
    if (s.col <= VTX_COLS) return;
    if (s.row == 0) {
        // Nothing wraps in row 00: the next character overwrites column 40.
        s.col = VTX_COLS;
        return;
    }
    // The 41st character goes to column 1 of the next row; under double
    // height one row further, so the next big line clears this one.
    s.col = 1;
    move_down(s, h);
}

// REP draws the last character's code again in the set selected now.
// Decision: a page that ends with a text character, then clears the screen,
// selects G1 and a background and fills it with REP means a filled screen of
// mosaics, not of that letter (a multi-page slideshow does this before each
// of its pictures). A G2 character stays a G2 character.
void put_repeated(VtxDecoder& d, int n) {
    VtxLastChar last = d.control.last;
    if (last.set != VTX_G2) {
        last.set = d.control.attrs.set;
        last.drcs = from_drcs(d, last.set, last.code);
    }
    for (int i = 0; i < n; ++i) put_char(d, last.set, last.code, last.accent, last.drcs);
}

// A character of the current set at the cursor, from the downloaded set when
// one is designated for it.
void put_current(VtxDecoder& d, uint8_t code) {
    const uint8_t set = d.control.attrs.set;
    put_char(d, set, code, 0, from_drcs(d, set, code));
}

void enter_row00(VtxDecoder& d) {
    // Entering from a page row saves the cursor and the attributes; moving
    // within row 00 keeps what was saved when it was entered.
    if (d.screen.row != 0) {
        d.control.row00_saved = true;
        d.control.saved_row = d.screen.row;
        d.control.saved_col = d.screen.col;
        d.control.saved_attrs = d.control.attrs;
    }
}

void leave_row00(VtxDecoder& d) {
    // US, RS and FF leave row 00 without restoring anything.
    d.control.row00_saved = false;
}

void position(VtxDecoder& d, int row, int col) {
    if (row == 0)
        enter_row00(d);
    else
        leave_row00(d);
    d.screen.row = row;
    d.screen.col = col;
    reset_attrs(d.control.attrs);
}

void do_lf(VtxDecoder& d) {
    VtxScreen& s = d.screen;
    if (s.row == 0) {
        if (d.control.row00_saved) {
            s.row = d.control.saved_row;
            s.col = d.control.saved_col;
            d.control.attrs = d.control.saved_attrs;
        } else {
            s.row = VTX_FIRST_ROW;  // cannot happen through the codes; stays on the grid
        }
        d.control.row00_saved = false;
        return;
    }
    move_down(s, 1);
}

void do_vt(VtxScreen& s) {
    if (s.row == 0) return;  // VT does nothing in row 00
    if (s.row > VTX_FIRST_ROW) {
        --s.row;
    } else if (s.roll) {
        scroll_down(s);
    } else {
        s.row = VTX_LAST_ROW;
    }
}

void do_bs(VtxScreen& s) {
    if (s.col > 1) {
        --s.col;
        return;
    }
    if (s.row == 0) return;  // nothing wraps in row 00
    if (s.row > VTX_FIRST_ROW) {
        --s.row;
        s.col = VTX_COLS;
    } else if (s.roll) {
        // Decision: BS at (1,1) in roll mode mirrors HT at (24,40): rows
        // 01..24 scroll down and the cursor goes to column 40 of row 01.
        scroll_down(s);
        s.col = VTX_COLS;
    } else {
        s.row = VTX_LAST_ROW;
        s.col = VTX_COLS;
    }
}

void do_ht(VtxScreen& s) {
    if (s.col < VTX_COLS) {
        ++s.col;
        return;
    }
    if (s.row == 0) return;
    s.col = 1;
    move_down(s, 1);
}

void do_can(VtxDecoder& d) {
    // Spaces of the current set with the current attributes up to column 40,
    // as if they were sent: in G0 the first one is a delimiter when a zone
    // attribute waits (ESC 0x53 CAN paints the rest of the row yellow), in
    // G1 they are empty mosaics in the current background. They are normal
    // size and the cursor stays; REP still repeats the last character sent.
    VtxScreen& s = d.screen;
    for (int c = s.col; c <= VTX_COLS; ++c) s.cells[s.row][c - 1] = make_cell(d, d.control.attrs.set, 0x20, 0, false);
    s.rows_written |= 1u << s.row;
}

void do_ff(VtxDecoder& d) {
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r) clear_row(d.screen, r);
    leave_row00(d);
    d.screen.row = VTX_FIRST_ROW;
    d.screen.col = 1;
    reset_attrs(d.control.attrs);
}

// SO and SI: the set, with lining (underline or separated mosaics), size and
// inverse off.
void select_set(VtxAttrs& a, uint8_t set) {
    a.set = set;
    a.lining = false;
    a.size = VTX_NORMAL;
    a.inverse = false;
}

void do_c0(VtxDecoder& d, uint8_t b) {
    VtxScreen& s = d.screen;
    switch (b) {
    case BEL: ++s.bells; break;
    case BS: do_bs(s); break;
    case HT: do_ht(s); break;
    case LF: do_lf(d); break;
    case VT: do_vt(s); break;
    case FF: do_ff(d); break;
    case CR: s.col = 1; break;
    case SO:
        // Mosaics: size and inverse are cancelled, underline is off.
        select_set(d.control.attrs, VTX_G1);
        break;
    case SI:
        // Text: separated is off. Decision (common practice): SI also resets
        // size and inverse, even when G0 was already selected.
        select_set(d.control.attrs, VTX_G0);
        break;
    case CON: s.cursor_on = true; break;
    case COFF: s.cursor_on = false; break;
    case REP: d.control.state = VTX_P_REP; break;
    case SEP:
    case SS3: d.control.state = VTX_P_SKIP; break;
    case CAN: do_can(d); break;
    case SS2:
    case SYN:
        // 0x16 acts as SS2: real pages send their accents as 0x16 + accent
        // + letter, and terminals show them as accented letters.
        d.control.state = VTX_P_SS2;
        break;
    case SUB:
        // The error symbol: a full block in the current attributes, from the
        // terminal's own sets even when a downloaded one is designated.
        put_char(d, d.control.attrs.set, 0x7F, 0, false);
        break;
    case ESC: d.control.state = VTX_P_ESC; break;
    case RS:
        leave_row00(d);
        s.row = VTX_FIRST_ROW;
        s.col = 1;
        reset_attrs(d.control.attrs);
        break;
    case US: d.control.state = VTX_P_US; break;
    default: break;  // other C0 codes are ignored
    }
}

void set_size(VtxDecoder& d, uint8_t size) {
    // Refused in G1; in row 00 every size but normal is refused, in row 01
    // double height and double size.
    if (d.control.attrs.set == VTX_G1) return;
    if (d.screen.row == 0 && size != VTX_NORMAL) return;
    if (d.screen.row == VTX_FIRST_ROW && has_height(size)) return;
    d.control.attrs.size = size;
}

// ESC followed by one byte 0x20..0x7F.
void do_esc(VtxDecoder& d, uint8_t b) {
    VtxAttrs& a = d.control.attrs;
    leave_sequence(d);
    if (b == PRO1 || b == PRO2 || b == PRO3) {
        // PRO1, PRO2, PRO3: 1, 2 or 3 parameter bytes.
        d.control.state = VTX_P_PRO;
        d.control.seq_want = static_cast<uint8_t>(b - PRO1 + 1);
        d.control.seq[0] = b;
        d.control.seq_len = 1;
        return;
    }
    if (b == SCREEN_ATTR) {
        d.control.state = VTX_P_ESC23;
        d.control.seq_want = 2;
        return;
    }
    if (b == DESIGNATE_G0 || b == DESIGNATE_G1) {
        // A set designation: ESC 0x28 for G0, ESC 0x29 for G1.
        d.control.state = VTX_P_ESC_DES;
        d.control.seq[0] = b;
        d.control.seq_len = 1;
        return;
    }
    const bool g0 = a.set == VTX_G0;
    const auto arm = [&a](uint8_t what) { a.pending = static_cast<uint8_t>(a.pending | what); };
    if (b >= FG_COLOUR && b < FG_COLOUR + COLOURS) {
        a.fg = static_cast<uint8_t>(b - FG_COLOUR);
    } else if (b >= BG_COLOUR && b < BG_COLOUR + COLOURS) {
        // G0: waits for a delimiter. G1: the next mosaics take it at once
        // and validate it; it is not left waiting for a later G0 space.
        a.bg = static_cast<uint8_t>(b - BG_COLOUR);
        if (g0) arm(VTX_PEND_BG);
    } else {
        switch (b) {
        case FLASH_ON: a.flash = true; break;
        case FLASH_OFF: a.flash = false; break;
        case NORMAL_SIZE: set_size(d, VTX_NORMAL); break;
        case DOUBLE_HEIGHT: set_size(d, VTX_HEIGHT); break;
        case DOUBLE_WIDTH: set_size(d, VTX_WIDTH); break;
        case DOUBLE_SIZE: set_size(d, VTX_DOUBLE); break;
        case CONCEAL_ON: a.conceal = true; arm(VTX_PEND_ZONE); break;
        case CONCEAL_OFF: a.conceal = false; arm(VTX_PEND_ZONE); break;
        case LINING_OFF:
        case LINING_ON:
            // G0: waiting underline; G1: separated mosaics at once.
            a.lining = (b == LINING_ON);
            if (g0) arm(VTX_PEND_ZONE);
            break;
        case INVERSE_OFF:
        case INVERSE_ON:
            if (g0) a.inverse = (b == INVERSE_ON);
            break;
        default: break;  // any other ESC pair is dropped
        }
    }
}

// ESC 0x28 / 0x29 and what follows: ESC 0x28 0x20 0x42 draws later G0
// characters from G'0, ESC 0x28 0x40 from the standard G0; ESC 0x29 0x20 0x43
// and ESC 0x29 0x63 do the same for G1. Any other designation is dropped.
void do_designate(VtxDecoder& d, uint8_t b) {
    d.control.seq[d.control.seq_len++] = b;
    if (d.control.seq_len == 2 && b == SP) return;  // an intermediate byte: the final follows
    const bool g0 = d.control.seq[0] == DESIGNATE_G0;
    const bool intermediate = d.control.seq_len == 3;
    if (g0 && intermediate && b == 0x42) d.control.g0_drcs = true;
    if (g0 && !intermediate && b == 0x40) d.control.g0_drcs = false;
    if (!g0 && intermediate && b == 0x43) d.control.g1_drcs = true;
    if (!g0 && !intermediate && b == 0x63) d.control.g1_drcs = false;
    leave_sequence(d);
}

void do_pro(VtxDecoder& d, uint8_t b) {
    d.control.seq[d.control.seq_len++] = b;
    if (d.control.seq_len <= d.control.seq_want) return;
    // Only PRO2 roll on/off acts; every other PRO sequence is swallowed.
    if (d.control.seq[0] == PRO2 && d.control.seq[2] == ROLL_MODE) {
        if (d.control.seq[1] == ROLL_START) d.screen.roll = true;
        if (d.control.seq[1] == ROLL_STOP) d.screen.roll = false;
    }
    leave_sequence(d);
}

void do_esc23(VtxDecoder& d, uint8_t b) {
    d.control.seq[d.control.seq_len++] = b;
    if (d.control.seq_len < d.control.seq_want) return;
    // ESC 0x23 0x20 0x58 / 0x5F: whole-screen mask on / off. Other ESC 0x23
    // sequences (row attributes) take their two bytes and are dropped.
    if (d.control.seq[0] == SP && d.control.seq[1] == CONCEAL_ON) d.screen.mask = true;
    if (d.control.seq[0] == SP && d.control.seq[1] == CONCEAL_OFF) d.screen.mask = false;
    leave_sequence(d);
}

void do_us(VtxDecoder& d, uint8_t b) {
    if (d.control.seq_len == 0) {
        if (b == US_DOWNLOAD) {
            // US 0x23: a download header or a glyph start, not a position.
            d.control.state = VTX_P_US23;
            return;
        }
        d.control.seq[0] = b;
        d.control.seq_len = 1;
        return;
    }
    const uint8_t rb = d.control.seq[0];
    leave_sequence(d);
    if (rb >= FIELD_BASE) {
        const int row = rb - FIELD_BASE;
        const int col = b - FIELD_BASE;
        if (row <= VTX_LAST_ROW && col >= 1 && col <= VTX_COLS) position(d, row, col);
        // An address off the grid makes the whole US ignored.
        return;
    }
    // The old form US 0x3X 0x3Y: row 10X+Y, column 1. US 0x30 0x30 enters
    // row 00 as US 0x40 0x41 does (pages write their status row this way);
    // a row past 24 makes the US ignored.
    if (rb >= 0x30 && rb <= 0x39 && b >= 0x30 && b <= 0x39) {
        const int row = (rb - 0x30) * 10 + (b - 0x30);
        if (row <= VTX_LAST_ROW) position(d, row, 1);
    }
}

// Downloads. `US 0x23 0x20 0x20 0x20 0x42 0x49` chooses G'0 for the glyphs
// that follow, `... 0x43 0x49` G'1; `US 0x23 YY 0x30` starts a glyph at code
// YY. Each glyph is up to 14 data bytes 0x40..0x7F of 6 bits, most
// significant first: the first 80 bits are its 10 rows of 8 dots. 0x30 ends
// the glyph (missing bytes are zero) and the next code follows.
//
// Decisions, from the pages that download glyphs:
// - most downloads end with a US right after the last glyph's data, without
//   a 0x30: the glyph memory is written as each data byte arrives, as the
//   terminal's is, so the last glyph of a download is kept however the
//   download ends (a US, another C0 code, the end of the stream); a glyph
//   is defined by its first data byte or its 0x30, so a US right after a
//   0x30 defines no extra glyph;
// - data bytes past the 14th of a glyph are dropped, and so are glyphs past
//   code 0x7E (see VTX_DRCS_LAST);
// - other bytes inside a download (0x20..0x2F, 0x31..0x3F) are ignored;
// - a start may give its code twice, US 0x23 YY YY 0x30: pages written so
//   (their glyphs then draw a picture) would otherwise show their glyph
//   data as text;
// - a malformed header or start drops the US 0x23 sequence with its bytes;
// - a start with no header since power-on loads G'0; a header's choice
//   holds for every later start until another header.
uint8_t* download_rows(VtxDecoder& d) {
    const VtxDownload& dl = d.control.download;
    if (dl.code < VTX_DRCS_FIRST || dl.code > VTX_DRCS_LAST) return nullptr;
    const int i = dl.code - VTX_DRCS_FIRST;
    if (dl.len == 0) {
        // The glyph's first byte: it replaces whatever the code held.
        std::memset(d.screen.drcs.glyph[dl.set][i], 0, VTX_DRCS_ROWS);
        d.screen.drcs.defined[dl.set][i] = true;
    }
    return d.screen.drcs.glyph[dl.set][i];
}

void do_drcs_data(VtxDecoder& d, uint8_t b) {
    VtxDownload& dl = d.control.download;
    if (b == 0x30) {
        download_rows(d);  // a glyph with no data byte is empty
        ++dl.code;
        dl.len = 0;
        return;
    }
    if (b < 0x40 || dl.len >= VTX_DRCS_DATA_MAX) return;
    uint8_t* rows = download_rows(d);
    const int first = dl.len * 6;
    ++dl.len;
    if (rows == nullptr) return;
    for (int k = 0; k < 6; ++k) {
        const int bit = first + k;
        if (bit >= VTX_DRCS_ROWS * 8) break;
        if ((b - 0x40) & (0x20 >> k)) rows[bit / 8] = static_cast<uint8_t>(rows[bit / 8] | (0x80 >> (bit % 8)));
    }
}

void do_us23(VtxDecoder& d, uint8_t b) {
    d.control.seq[d.control.seq_len++] = b;
    if (d.control.seq[0] == 0x20) {
        if (d.control.seq_len < 5) return;
        const bool g0 = d.control.seq[1] == 0x20 && d.control.seq[2] == 0x20 && d.control.seq[3] == 0x42 && d.control.seq[4] == 0x49;
        const bool g1 = d.control.seq[1] == 0x20 && d.control.seq[2] == 0x20 && d.control.seq[3] == 0x43 && d.control.seq[4] == 0x49;
        if (g0 || g1) d.control.download.set = g1 ? 1 : 0;
        leave_sequence(d);
        return;
    }
    if (d.control.seq_len < 2) return;
    if (d.control.seq_len == 2 && b != 0x30 && b == d.control.seq[0]) return;  // US 0x23 YY YY 0x30
    const uint8_t code = d.control.seq[0];
    const bool start = b == 0x30;
    leave_sequence(d);
    if (!start) return;
    d.control.download.code = code;
    d.control.download.len = 0;
    d.control.state = VTX_P_DRCS;
}

void do_rep(VtxDecoder& d, uint8_t b) {
    leave_sequence(d);
    // Counts are 0x40..0x7F. Decision: a count byte 0x20..0x3F makes the
    // whole REP dropped, the byte included.
    if (b >= FIELD_BASE) put_repeated(d, b - FIELD_BASE);
}

bool is_accent(uint8_t b) {
    return b == G2_GRAVE || b == G2_ACUTE || b == G2_CIRCUMFLEX || b == G2_DIAERESIS || b == G2_CEDILLA;
}

void do_ss2(VtxDecoder& d, uint8_t b) {
    if (d.control.state == VTX_P_SS2 && is_accent(b)) {
        d.control.state = VTX_P_SS2_BASE;
        d.control.seq[0] = b;
        d.control.seq_len = 1;
        return;
    }
    const uint8_t accent = (d.control.state == VTX_P_SS2_BASE) ? d.control.seq[0] : 0;
    leave_sequence(d);
    // SS2 draws a text cell in G0 and G1 alike: a G2 symbol, or the base
    // letter with its accent. Unknown G2 codes show the low bar.
    put_char(d, VTX_G2, b, accent, false);
}

}  // namespace

void vtx_reset(VtxDecoder& d) {
    d = VtxDecoder{};
    for (int r = 0; r < VTX_ROWS; ++r) clear_row(d.screen, r);
    d.screen.row = VTX_FIRST_ROW;
    d.screen.col = 1;
    d.screen.cursor_on = false;
    d.screen.roll = false;
    d.screen.mask = true;
    reset_attrs(d.control.attrs);
    // Decision: REP before any character was displayed repeats a space.
    d.control.last = VtxLastChar{VTX_G0, 0x20, 0, false};
    leave_sequence(d);
}

void vtx_feed(VtxDecoder& d, uint8_t byte) {
    const uint8_t b = byte & 0x7F;
    if (b == NUL) return;  // ignored everywhere, even inside sequences
    if (b < SP) {
        // A C0 code abandons any unfinished sequence (US, ESC, REP, SS2,
        // PRO, SEP/SS3 alike) and is executed. ESC is a C0 code too, so a
        // PRO sequence is recognised inside any other sequence. Decision:
        // the sequence it interrupted is not resumed afterwards. A C0 code
        // ends a download too; a US 0x23 may go on with it.
        leave_sequence(d);
        do_c0(d, b);
        return;
    }
    switch (d.control.state) {
    case VTX_P_GROUND: put_current(d, b); break;
    case VTX_P_ESC: do_esc(d, b); break;
    case VTX_P_ESC23: do_esc23(d, b); break;
    case VTX_P_PRO: do_pro(d, b); break;
    case VTX_P_US: do_us(d, b); break;
    case VTX_P_REP: do_rep(d, b); break;
    case VTX_P_SS2:
    case VTX_P_SS2_BASE: do_ss2(d, b); break;
    case VTX_P_SKIP: leave_sequence(d); break;
    case VTX_P_ESC_DES: do_designate(d, b); break;
    case VTX_P_US23: do_us23(d, b); break;
    case VTX_P_DRCS: do_drcs_data(d, b); break;
    default: leave_sequence(d); break;
    }
}

void vtx_feed(VtxDecoder& d, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) vtx_feed(d, bytes[i]);
}

void vtx_resolve_row(const VtxScreen& s, int row, VtxShown out[VTX_COLS]) {
    uint8_t zone_bg = 0;
    bool zone_underline = false;
    bool zone_conceal = false;
    for (int c = 0; c < VTX_COLS; ++c) {
        const VtxCell& cell = s.cells[row][c];
        VtxShown& o = out[c];
        o.kind = cell.kind;
        o.set = cell.set;
        o.code = cell.code;
        o.accent = cell.accent;
        o.fg = cell.fg;
        o.size = cell.size;
        o.part = cell.part;
        // Decision: a code of a designated set that was never downloaded
        // shows no dots (the glyph memory starts cleared). A page that
        // leaves a few codes undefined inside a picture gets holes of its
        // background there, not stray letters.
        o.drcs = cell.drcs;
        std::memset(o.glyph, 0, sizeof o.glyph);
        if (cell.drcs) {
            if (const uint8_t* g = vtx_drcs_glyph(s.drcs, cell.set == VTX_G1 ? 1 : 0, cell.code))
                std::memcpy(o.glyph, g, sizeof o.glyph);
        }
        o.inverse = false;
        o.separated = false;
        o.underline = false;
        switch (cell.kind) {
        case VTX_MOSAIC:
            zone_bg = cell.bg;
            zone_underline = false;
            o.bg = cell.bg;
            o.flash = cell.flash && cell.code != 0x20;
            o.separated = cell.separated;
            o.conceal = zone_conceal;
            break;
        case VTX_DELIM:
            zone_bg = cell.bg;
            o.bg = cell.bg;
            o.flash = false;
            o.inverse = cell.inverse;
            o.conceal = zone_conceal;
            zone_underline = cell.underline;
            zone_conceal = cell.conceal;
            break;
        default:
            o.bg = zone_bg;
            o.flash = cell.flash && !(cell.code == 0x20 && cell.set == VTX_G0);
            o.inverse = cell.inverse;
            o.underline = zone_underline;
            o.conceal = zone_conceal;
            break;
        }
    }
}

bool vtx_any_flash(const VtxScreen& s) {
    VtxShown row[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(s, r, row);
        for (const VtxShown& c : row)
            if (c.flash) return true;
    }
    return false;
}
