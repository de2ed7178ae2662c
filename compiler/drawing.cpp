#include "compiler/drawing.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "compiler/line_rules.h"
#include "compiler/param_tables.h"
#include "compiler/text_codes.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_pack_emit.h"

namespace {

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

// The packer's emitter, started on a terminal whose screen is known.
struct Encoder {
    vtxpack::EmitState st;
    vtxpack::Workspace ws;
    explicit Encoder(const VtxDecoder& from) {
        st.out = from;
        ws.scratch = from;
        ws.after_move = from;
    }
    vtxpack::Emitter em() { return vtxpack::Emitter{st, ws}; }
};

// The cursor and the serial attributes as `after` has them; a page that
// ends in row 00 is left as the drawing leaves it. A zone attribute of the
// text set that a delimiter already validated cannot be given again
// without writing a cell: what no code can set is left as the drawing
// leaves it, or at its reset value.
bool give_back(Encoder& e, const VtxDecoder& after) {
    if (after.screen.row < VTX_FIRST_ROW) return true;
    if (!vtxpack::move_to(e.em(), after.screen.row, after.screen.col)) return false;
    const VtxAttrs& t = after.control.attrs;
    const bool loose_bg = t.set == VTX_G0 && (t.pending & VTX_PEND_BG) == 0;
    const bool loose_zone = t.set == VTX_G0 && (t.pending & VTX_PEND_ZONE) == 0;
    std::unique_ptr<VtxDecoder> target = std::make_unique<VtxDecoder>(after);
    if (vtxpack::reach_attrs(e.em(), *target)) return true;
    for (const VtxAttrs& from : {e.st.out.control.attrs, VtxAttrs{VTX_G0, 7, 0, false, false, false, false, VTX_NORMAL, 0}}) {
        VtxAttrs& a = target->control.attrs;
        a = t;
        if (loose_bg) a.bg = from.bg;
        if (loose_zone) {
            a.lining = from.lining;
            a.conceal = from.conceal;
        }
        if (vtxpack::reach_attrs(e.em(), *target)) return true;
    }
    return false;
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

    // The changed cells, row by row, drawn by the packer's emitter: each one
    // planned on a scratch terminal, runs of one cell as REP.
    std::unique_ptr<Encoder> e = std::make_unique<Encoder>(start);
    e->ws.new_group();
    std::vector<int> order;
    for (int r = VTX_FIRST_ROW; r <= VTX_LAST_ROW; ++r)
        for (int c = 1; c <= VTX_COLS; ++c)
            if (!vtx_same_cell(start.screen.cells[r][c - 1], drawing.cells[r][c - 1])) {
                order.push_back(vtxpack::pos_of(r, c));
                e->ws.set_todo(order.back(), drawing.cells[r][c - 1]);
            }
    // In roll mode a character written at row 24, column 40 would scroll
    // the page: the drawing is written in page mode.
    if (start.screen.roll) vtxpack::set_mode(e->st, vtxpack::M_ROLL, 0);
    vtxpack::draw_group(e->em(), order);
    const bool back = !vtxpack::failed(e->st) && give_back(*e, after);
    if (back && e->st.out.screen.roll != after.screen.roll) vtxpack::set_mode(e->st, vtxpack::M_ROLL, after.screen.roll);
    bool drawn = back && !vtxpack::failed(e->st);
    for (int r = VTX_FIRST_ROW; drawn && r <= VTX_LAST_ROW; ++r)
        for (int c = 0; c < VTX_COLS; ++c)
            if (!vtx_same_cell(e->st.out.screen.cells[r][c], drawing.cells[r][c])) drawn = false;
    if (!drawn) return DRAWING_MISMATCH;
    out = std::move(e->st.bytes);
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
    std::unique_ptr<VtxDecoder> decoder = std::make_unique<VtxDecoder>(start);  // large: kept off the stack
    std::unique_ptr<VtxScreen> wanted = std::make_unique<VtxScreen>(drawing);
    VtxDecoder& d = *decoder;
    VtxScreen& want = *wanted;
    vtx_feed(d, compiled.data(), compiled.size());
    // Only the cells count: the cursor, the mask and the glyphs are the page's.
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
