#include "compiler/drawing.h"

#include <cstdlib>
#include <cstring>

#include "compiler/line_rules.h"
#include "compiler/param_tables.h"
#include "compiler/text_codes.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_compare.h"

namespace {


// A few codes: a cursor move and what one cell needs.
struct Codes {
    uint8_t b[48];
    int n = 0;
    void put(uint8_t c) { b[n++] = c; }
    void esc(int c) {
        put(ESC);
        put(static_cast<uint8_t>(c));
    }
    void append(const Codes& o) {
        for (int i = 0; i < o.n; ++i) put(o.b[i]);
    }
};

// The serial attributes after US, RS and FF.
VtxAttrs reset_attrs() { return VtxAttrs{VTX_G0, 7, 0, false, false, false, false, VTX_NORMAL, 0}; }

// The text table's SS2 sequence that draws the G2 cell (code, accent).
const TextCharCodes* g2_entry(uint8_t code, uint8_t accent) {
    for (size_t i = 0; i < TEXT_CHAR_COUNT; ++i) {
        const TextCharCodes& e = TEXT_CHAR_TABLE[i];
        if (accent != 0 && e.count == 3 && e.codes[1] == accent && e.codes[2] == code) return &e;
        if (accent == 0 && e.count == 2 && e.codes[1] == code) return &e;
    }
    return nullptr;
}

// The codes of the text set and the mosaic set a line can send as they are:
// 0x20..0x7E. (0x7F, DEL, only stands in a text line as a control byte.)
bool plain_code(uint8_t c) { return c >= SP && c < 0x7F; }

// What writes `w` at the cursor with the attributes `a`: the attributes it
// needs that differ, then its code. The set is changed first, since SO and SI
// clear lining, size and inverse.
void cell_codes(VtxAttrs s, const VtxCell& w, Codes& out) {
    const auto to_set = [&](uint8_t set) {
        if (s.set == set) return;
        out.put(set == VTX_G1 ? SO : SI);
        s.set = set;
        s.lining = false;
        s.size = VTX_NORMAL;
        s.inverse = false;
    };
    const auto colours = [&](bool flash) {
        if (s.fg != w.fg) out.esc(FG_COLOUR + w.fg);
        if (s.flash != flash) out.esc(flash ? FLASH_ON : FLASH_OFF);
    };
    switch (w.kind) {
    case VTX_MOSAIC:
        to_set(VTX_G1);
        colours(w.flash);
        if (s.bg != w.bg) out.esc(BG_COLOUR + w.bg);  // at once in the mosaic set
        if (s.lining != w.separated) out.esc(w.separated ? LINING_ON : LINING_OFF);
        out.put(w.code);
        return;
    case VTX_TEXT: {
        // SS2 draws its text cell in either set; inverse needs the text set.
        const bool g2 = w.set == VTX_G2;
        if (!g2 || w.inverse) to_set(VTX_G0);
        if (s.set == VTX_G0 && s.size != VTX_NORMAL) out.esc(NORMAL_SIZE);
        colours(w.flash);
        if (s.set == VTX_G0 && s.inverse != w.inverse) out.esc(w.inverse ? INVERSE_ON : INVERSE_OFF);
        if (g2) {
            const TextCharCodes* e = g2_entry(w.code, w.accent);
            for (int i = 0; i < e->count; ++i) out.put(e->codes[i]);
        } else {
            out.put(w.code);
        }
        return;
    }
    default: {  // a delimiter: a space after at least one zone attribute
        to_set(VTX_G0);
        if (s.size != VTX_NORMAL) out.esc(NORMAL_SIZE);
        if (s.fg != w.fg) out.esc(FG_COLOUR + w.fg);
        if (s.inverse != w.inverse) out.esc(w.inverse ? INVERSE_ON : INVERSE_OFF);
        bool armed = s.pending != 0;
        if (s.bg != w.bg) {
            out.esc(BG_COLOUR + w.bg);
            armed = true;
        }
        if (s.lining != w.underline) {
            out.esc(w.underline ? LINING_ON : LINING_OFF);
            armed = true;
        }
        if (s.conceal != w.conceal) {
            out.esc(w.conceal ? CONCEAL_ON : CONCEAL_OFF);
            armed = true;
        }
        if (!armed) out.esc(BG_COLOUR + w.bg);
        out.put(SP);
        return;
    }
    }
}

// The one-step moves from (r0, c0) to (r, c) on the page rows, which keep the
// attributes: LF or VT per row, HT or BS per column, or CR and HT. Moves that
// would wrap never arise: both places lie on rows 01..24, columns 1..40.
void relative_move(int r0, int c0, int r, int c, Codes& out) {
    for (int i = r0; i < r; ++i) out.put(LF);
    for (int i = r; i < r0; ++i) out.put(VT);
    const int right = c - c0;
    if (right < 0 && 1 + (c - 1) < -right) {
        out.put(CR);
        for (int i = 1; i < c; ++i) out.put(HT);
        return;
    }
    for (int i = 0; i < right; ++i) out.put(HT);
    for (int i = 0; i < -right; ++i) out.put(BS);
}

// The cell REP makes after `written` with the attributes `a`: the same cell,
// but a delimiter repeats as plain spaces of its zone.
VtxCell repeated_cell(const VtxCell& written, const VtxAttrs& a) {
    VtxCell rep = written;
    if (rep.kind == VTX_DELIM) {
        rep.kind = VTX_TEXT;
        rep.bg = 0;
        rep.underline = false;
        rep.conceal = false;
        rep.flash = a.flash;
    }
    return rep;
}

// A position that resets the attributes: RS for row 1 column 1 (one code,
// HOME), else US row column.
void put_position(Codes& c, int row, int col) {
    if (row == VTX_FIRST_ROW && col == 1) {
        c.put(RS);
        return;
    }
    c.put(US);
    c.put(static_cast<uint8_t>(FIELD_BASE + row));
    c.put(static_cast<uint8_t>(FIELD_BASE + col));
}

struct Encoder {
    VtxDecoder d;
    const VtxScreen* drawing;
    std::vector<uint8_t>* out;
    bool force_us;  // the next move must reset the attributes (a zone attribute waits)

    void send(const Codes& c) {
        for (int i = 0; i < c.n; ++i) {
            out->push_back(c.b[i]);
            vtx_feed(d, c.b[i]);
        }
    }
    bool done(int r, int c) const { return vtx_same_cell(d.screen.cells[r][c], drawing->cells[r][c]); }

    // Places the cursor on (r, c) and writes the drawing's cell there, the
    // cheapest way: one-step moves with the attributes as they are, or US and
    // the attributes from their reset values.
    void write_cell(int r, int c) {
        const VtxCell& w = drawing->cells[r][c - 1];
        Codes by_us;
        put_position(by_us, r, c);
        cell_codes(reset_attrs(), w, by_us);
        Codes by_step;
        const int steps = std::abs(r - d.screen.row) + std::abs(c - d.screen.col);
        if (!force_us && d.screen.row >= VTX_FIRST_ROW && steps < 12) {
            relative_move(d.screen.row, d.screen.col, r, c, by_step);
            cell_codes(d.control.attrs, w, by_step);
        }
        send(by_step.n > 0 && by_step.n <= by_us.n ? by_step : by_us);
        force_us = false;
    }

    // After the cell at (r, c): the equal cells that follow it, across the
    // row's end, as REP, when that saves codes. Cells already right may lie
    // inside the run; the run ends at the last cell that needed writing.
    void repeat_after(int r, int c) {
        const VtxCell rep = repeated_cell(d.screen.cells[r][c - 1], d.control.attrs);
        int run = 0, needed = 0;
        for (int i = (r - 1) * VTX_COLS + c; i < VTX_LAST_ROW * VTX_COLS; ++i) {
            const int rr = VTX_FIRST_ROW + i / VTX_COLS, cc = i % VTX_COLS;
            if (!vtx_same_cell(drawing->cells[rr][cc], rep)) break;
            ++run;
            if (!done(rr, cc)) needed = run;
        }
        while (needed >= 3) {
            const int n = needed > REP_MAX ? REP_MAX : needed;
            Codes c2;
            c2.put(REP);
            c2.put(static_cast<uint8_t>(FIELD_BASE + n));
            send(c2);
            needed -= n;
        }
    }

    // The cursor and the serial attributes the terminal is to be left with:
    // as the page left them, or the lines the drawing replaces.
    void restore() {
        if (end_row < VTX_FIRST_ROW) return;  // a page ending in row 00: left as the drawing leaves it
        if (d.screen.row == end_row && d.screen.col == end_col && d.control.attrs == end_attrs) return;
        Codes c;
        put_position(c, end_row, end_col);
        const VtxAttrs& a = end_attrs;
        if (a.set == VTX_G1) {
            c.put(SO);
            if (a.fg != 7) c.esc(FG_COLOUR + a.fg);
            if (a.bg != 0) c.esc(BG_COLOUR + a.bg);
            if (a.lining) c.esc(LINING_ON);
            if (a.flash) c.esc(FLASH_ON);
        } else {
            if (a.fg != 7) c.esc(FG_COLOUR + a.fg);
            if (a.flash) c.esc(FLASH_ON);
            if (a.size != VTX_NORMAL) c.esc(NORMAL_SIZE + a.size);
            if (a.inverse) c.esc(INVERSE_ON);
            // Waiting zone attributes wait again; a background already
            // validated cannot be given without arming a delimiter.
            if (a.pending & VTX_PEND_BG) c.esc(BG_COLOUR + a.bg);
            if (a.pending & VTX_PEND_ZONE) {
                c.esc(a.lining ? LINING_ON : LINING_OFF);
                c.esc(a.conceal ? CONCEAL_ON : CONCEAL_OFF);
            }
        }
        send(c);
    }
    int end_row = 0, end_col = 0;
    VtxAttrs end_attrs{};
};

void put_roll(Codes& c, bool on) {
    c.esc(PRO2);
    c.put(on ? ROLL_START : ROLL_STOP);
    c.put(ROLL_MODE);
}

}  // namespace

uint8_t drawing_mosaic_code(uint8_t pattern) {
    const uint8_t p = pattern & 0x3F;
    const uint8_t code = static_cast<uint8_t>(MOSAIC_BASE | (p & 0x1F) | ((p & 0x20) << 1));
    return code == MOSAIC_ALL ? MOSAIC_FULL : code;
}

VtxCell drawing_mosaic_cell(uint8_t pattern, uint8_t fg, uint8_t bg, bool separated) {
    VtxCell c{};
    c.kind = VTX_MOSAIC;
    c.set = VTX_G1;
    c.code = drawing_mosaic_code(pattern);
    c.fg = fg & 7;
    c.bg = bg & 7;
    c.separated = separated;
    return c;
}

bool drawing_text_cell(uint8_t pc, uint8_t fg, VtxCell& out) {
    uint8_t codes[3];
    const int n = text_char_codes(pc, codes);
    out = VtxCell{};
    out.kind = VTX_TEXT;
    out.fg = fg & 7;
    if (n == 1) {
        out.set = VTX_G0;
        out.code = codes[0];
        return plain_code(codes[0]);  // a byte 80..FF outside the table is no character
    }
    out.set = VTX_G2;
    out.code = codes[n - 1];
    out.accent = n == 3 ? codes[1] : 0;
    return true;
}

VtxCell drawing_delimiter(uint8_t fg, uint8_t bg) {
    VtxCell c{};
    c.kind = VTX_DELIM;
    c.set = VTX_G0;
    c.code = SP;
    c.fg = fg & 7;
    c.bg = bg & 7;
    return c;
}

int drawing_changed_cells(const VtxScreen& start, const VtxScreen& drawing) {
    int n = 0;
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int c = 0; c < VTX_COLS; ++c) n += !vtx_same_cell(start.cells[r][c], drawing.cells[r][c]);
    return n;
}

bool drawing_cell_writable(const VtxCell& w) {
    if (w.part != 0 || w.size != VTX_NORMAL || w.drcs || w.fg > 7 || w.bg > 7) return false;
    switch (w.kind) {
    case VTX_MOSAIC: return w.set == VTX_G1 && plain_code(w.code) && w.accent == 0 && !w.inverse;
    case VTX_TEXT:
        if (w.set == VTX_G2) return g2_entry(w.code, w.accent) != nullptr;
        return w.set == VTX_G0 && plain_code(w.code) && w.accent == 0 && !w.separated;
    case VTX_DELIM: return w.set == VTX_G0 && w.code == SP && !w.flash;
    default: return false;
    }
}

DrawingFault drawing_codes(const VtxDecoder& start, const VtxScreen& drawing, std::vector<uint8_t>& out,
                           const VtxDecoder* leave) {
    out.clear();
    for (int c = 0; c < VTX_COLS; ++c)
        if (!vtx_same_cell(start.screen.cells[0][c], drawing.cells[0][c])) return DRAWING_ROW00;
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int c = 0; c < VTX_COLS; ++c)
            if (!vtx_same_cell(start.screen.cells[r][c], drawing.cells[r][c]) &&
                !drawing_cell_writable(drawing.cells[r][c]))
                return DRAWING_CELL;
    const VtxDecoder& after = leave != nullptr ? *leave : start;
    const bool same_end = after.screen.row == start.screen.row && after.screen.col == start.screen.col &&
                          after.control.attrs == start.control.attrs && after.screen.roll == start.screen.roll;
    if (drawing_changed_cells(start.screen, drawing) == 0 && same_end) return DRAWING_OK;

    Encoder e{start, &drawing, &out, start.control.attrs.pending != 0};
    e.end_row = after.screen.row;
    e.end_col = after.screen.col;
    e.end_attrs = after.control.attrs;
    // In roll mode a character written at row 24, column 40 would scroll
    // the page: the drawing is written in page mode.
    const bool roll = start.screen.roll;
    if (roll) {
        Codes c;
        put_roll(c, false);
        e.send(c);
    }
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int c = 1; c <= VTX_COLS; ++c) {
            if (e.done(r, c - 1)) continue;
            e.write_cell(r, c);
            if (!e.done(r, c - 1)) {
                out.clear();
                return DRAWING_MISMATCH;
            }
            e.repeat_after(r, c);
        }
    e.restore();
    if (after.screen.roll) {
        Codes c;
        put_roll(c, true);
        e.send(c);
    }
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int c = 0; c < VTX_COLS; ++c)
            if (!e.done(r, c)) {
                out.clear();
                return DRAWING_MISMATCH;
            }
    return DRAWING_OK;
}

SourceLine drawing_comment(const std::string& name) {
    SourceLine l;
    l.fill(' ');
    const std::string text = " DESSIN " + name;
    for (size_t i = 0; i < text.size() && i < l.size(); ++i) l[i] = static_cast<unsigned char>(text[i]);
    return l;
}

bool is_drawing_comment(const unsigned char* line) { return std::memcmp(line, " DESSIN ", 8) == 0; }

std::vector<SourceLine> drawing_lines(const std::string& name, const std::vector<uint8_t>& codes) {
    std::vector<SourceLine> lines{drawing_comment(name)};
    const std::vector<SourceLine> body = import_lines(codes.data(), codes.size(), IMPORT_COMPACT);
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

bool drawing_shown(const VtxDecoder& start, const std::vector<uint8_t>& compiled, const VtxScreen& drawing,
                   std::string* why) {
    static VtxDecoder d;  // large: kept out of the stack
    static VtxScreen want;
    d = start;
    vtx_feed(d, compiled.data(), compiled.size());
    // Only the cells count: the cursor, the mask and the glyphs are the page's.
    want = drawing;
    want.row = d.screen.row;
    want.col = d.screen.col;
    want.cursor_on = d.screen.cursor_on;
    want.mask = d.screen.mask;
    want.drcs = d.screen.drcs;
    char buf[160];
    const char* diff = vtx_screen_difference(d.screen, want, buf, sizeof buf);
    if (diff[0] == '\0') return true;
    if (why != nullptr) *why = diff;
    return false;
}

bool drawing_compiled(const std::vector<SourceLine>& lines, std::vector<uint8_t>& out) {
    out.clear();
    const CodeSink sink{[](void* ctx, int, uint8_t code) { static_cast<std::vector<uint8_t>*>(ctx)->push_back(code); },
                        nullptr, nullptr, &out};
    // A dry run replays nothing: the lines need no document.
    const LineCompiler lc{nullptr, nullptr, sink};
    bool all = true;
    for (size_t i = 0; i < lines.size(); ++i)
        all &= match_line_rules(lines[i].data(), static_cast<int>(i) + 1, lc).rule != LineRule::none;
    return all;
}
