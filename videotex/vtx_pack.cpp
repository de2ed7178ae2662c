// The packer. It reads the page through the decoder, one complete code (a
// token) at a time, and sorts every token by its effect:
// - writes (the cells it changed), clears (FF), modes (cursor shown, roll,
//   mask, bell), or nothing the packer keeps (moves and attributes: it makes
//   its own);
// - barriers: codes the model does not act on, and scrolls. A barrier is sent
//   as it stands, after the rewrite has brought the terminal to the
//   original's state at that point; the page between two barriers is a
//   segment.
// Then it draws each segment again: in keep-order mode the cells each token
// left for good, token after token; in redraw mode the segment's final cells
// row by row. An emitter plans every cell on a scratch copy of the decoder
// (the cheapest move and attribute codes that make the decoder draw exactly
// that cell), so the rewrite follows the decoder's own rules.
#include "videotex/vtx_pack.h"

#include <cstring>

#include "videotex/vtx_compare.h"
#include "videotex/vtx_model.h"

namespace {

constexpr uint8_t BEL = 0x07, BS = 0x08, HT = 0x09, LF = 0x0A, VT = 0x0B, FF = 0x0C, CR = 0x0D, SO = 0x0E,
                  SI = 0x0F, CON = 0x11, REP = 0x12, COFF = 0x14, CAN = 0x18, SS2 = 0x19, SUB = 0x1A, ESC = 0x1B,
                  RS = 0x1E, US = 0x1F;

constexpr int CELLS = VTX_ROWS * VTX_COLS;
constexpr int REP_MAX = 63;

// The kind of a cell the page never drew: the screen before the page is
// unknown, and a rewrite must leave such cells alone.
constexpr uint8_t KIND_UNKNOWN = 0xFF;
// Written into scratch cells before a trial, so a trial that draws elsewhere
// cannot pass.
constexpr uint8_t KIND_POISON = 0xFE;

int pos_of(int row, int col) { return row * VTX_COLS + (col - 1); }
int row_of(int pos) { return pos / VTX_COLS; }
int col_of(int pos) { return pos % VTX_COLS + 1; }

VtxCell& cell_at(VtxDecoder& d, int pos) { return d.screen.cells[row_of(pos)][col_of(pos) - 1]; }
const VtxCell& cell_at(const VtxDecoder& d, int pos) { return d.screen.cells[row_of(pos)][col_of(pos) - 1]; }

void reset_unknown(VtxDecoder& d) {
    vtx_reset(d);
    for (auto& row : d.screen.cells)
        for (VtxCell& c : row) c.kind = KIND_UNKNOWN;
}

// Everything a move, an attribute code or a character can change, besides
// the cells.
void restore_control(VtxDecoder& dst, const VtxDecoder& src) {
    dst.screen.row = src.screen.row;
    dst.screen.col = src.screen.col;
    dst.screen.roll = src.screen.roll;
    dst.screen.scrolls = src.screen.scrolls;
    dst.attrs = src.attrs;
    dst.state = src.state;
    std::memcpy(dst.seq, src.seq, sizeof dst.seq);
    dst.seq_len = src.seq_len;
    dst.seq_want = src.seq_want;
    dst.last = src.last;
    dst.g0_drcs = src.g0_drcs;
    dst.g1_drcs = src.g1_drcs;
    dst.download = src.download;
    dst.row00_saved = src.row00_saved;
    dst.saved_row = src.saved_row;
    dst.saved_col = src.saved_col;
    dst.saved_attrs = src.saved_attrs;
}

// ---------------------------------------------------------------------------
// Reading the page.

enum TokKind : uint8_t { T_DROP, T_WRITE, T_CLEAR, T_MODE, T_BARRIER };
enum ModeKind : uint8_t { M_CURSOR, M_ROLL, M_MASK, M_BELL, M_COUNT };
// What a barrier needs equal before it is sent: cells, cursor and modes;
// for a scroll that writes, the attributes and REP's character too.
enum Level : uint8_t { L_PLACE, L_FULL };

struct Token {
    uint32_t in_end;  // input offset just past the token
    uint32_t b_off;   // its bytes (7 bits, NULs left out) in Analysis::bytes
    uint32_t b_len;
    uint32_t ch_off;  // its cell changes in Analysis::changes
    uint32_t ch_len;
    uint8_t kind;
    uint8_t mode;
    uint8_t value;
    uint8_t level;
    bool live;  // a clear: some cell keeps the blank it wrote
};

struct Change {
    uint16_t pos;
    bool live;  // the last change of its cell in the segment
    VtxCell cell;
};

struct Analysis {
    std::vector<Token> toks;
    std::vector<uint8_t> bytes;
    std::vector<Change> changes;
};

// What the bytes of a token are, as far as the packer is concerned.
enum Form : uint8_t { F_KEEPLESS, F_WRITE, F_CLEAR, F_MODE, F_OPAQUE };

bool is_attr_escape(uint8_t b) {
    return (b >= 0x40 && b <= 0x49) || (b >= 0x4C && b <= 0x5A) || b == 0x5C || b == 0x5D || b == 0x5F;
}

Form form_of(const uint8_t* t, size_t k, uint8_t* mode, uint8_t* value) {
    const uint8_t b = t[0];
    if (k == 1) {
        if (b >= 0x20) return F_WRITE;
        switch (b) {
        case BEL: *mode = M_BELL; *value = 1; return F_MODE;
        case CON: *mode = M_CURSOR; *value = 1; return F_MODE;
        case COFF: *mode = M_CURSOR; *value = 0; return F_MODE;
        case BS: case HT: case LF: case VT: case CR: case RS: case SO: case SI: return F_KEEPLESS;
        case FF: return F_CLEAR;
        case CAN: case SUB: return F_WRITE;
        default: return F_OPAQUE;  // C0 codes the model ignores: line and keyboard codes
        }
    }
    if (b == US && k == 3) return F_KEEPLESS;  // a positioning, or one the terminal ignores
    if (b == REP || b == SS2) return F_WRITE;
    if (b == ESC) {
        if (k == 2 && is_attr_escape(t[1])) return F_KEEPLESS;
        if (k == 4 && t[1] == 0x23 && t[2] == 0x20 && (t[3] == 0x58 || t[3] == 0x5F)) {
            *mode = M_MASK;
            *value = t[3] == 0x58;
            return F_MODE;
        }
        if (k == 4 && t[1] == 0x3A && t[3] == 0x43 && (t[2] == 0x69 || t[2] == 0x6A)) {
            *mode = M_ROLL;
            *value = t[2] == 0x69;
            return F_MODE;
        }
    }
    return F_OPAQUE;
}

struct Reader {
    Analysis& an;
    VtxDecoder d;
    VtxCell shadow[VTX_ROWS][VTX_COLS];
    std::vector<int32_t> last_writer;  // change index, -2 - token index (a clear), -1 none
    std::vector<uint8_t> tok;          // bytes of the token being read
    int scrolls_before = 0;
    bool cursor_before = false, roll_before = false, mask_before = false;
    int bells_before = 0;
    bool g0_before = false, g1_before = false;
    VtxDownload download_before{};
    uint8_t state_before = VTX_P_GROUND;
    VtxDrcs glyphs;  // the downloaded glyphs as the last token left them

    explicit Reader(Analysis& a) : an(a), last_writer(CELLS, -1) {
        reset_unknown(d);
        std::memcpy(shadow, d.screen.cells, sizeof shadow);
        std::memcpy(&glyphs, &d.screen.drcs, sizeof glyphs);
    }

    void begin_token() {
        tok.clear();
        scrolls_before = d.screen.scrolls;
        cursor_before = d.screen.cursor_on;
        roll_before = d.screen.roll;
        mask_before = d.screen.mask;
        bells_before = d.screen.bells;
        g0_before = d.g0_drcs;
        g1_before = d.g1_drcs;
        download_before = d.download;
    }

    // Designations and downloads: the packer keeps them in place.
    bool touched_glyphs() {
        const auto downloading = [](uint8_t st) { return st == VTX_P_US23 || st == VTX_P_DRCS; };
        const bool in_download = downloading(state_before) || downloading(d.state);
        bool touched = in_download || d.g0_drcs != g0_before || d.g1_drcs != g1_before ||
                       d.download.set != download_before.set || d.download.code != download_before.code ||
                       d.download.len != download_before.len;
        if (std::memcmp(&glyphs, &d.screen.drcs, sizeof glyphs) != 0) {
            touched = true;
            std::memcpy(&glyphs, &d.screen.drcs, sizeof glyphs);
        }
        return touched;
    }

    void end_segment() {
        for (int p = 0; p < CELLS; ++p) {
            const int32_t w = last_writer[static_cast<size_t>(p)];
            if (w >= 0) an.changes[static_cast<size_t>(w)].live = true;
            if (w <= -2) an.toks[static_cast<size_t>(-2 - w)].live = true;
            last_writer[static_cast<size_t>(p)] = -1;
        }
    }

    // The token read so far is complete (`fragment`: cut short by a C0 code).
    void end_token(uint32_t in_end, bool fragment) {
        if (tok.empty()) return;
        Token t{};
        t.in_end = in_end;
        t.b_off = static_cast<uint32_t>(an.bytes.size());
        t.b_len = static_cast<uint32_t>(tok.size());
        an.bytes.insert(an.bytes.end(), tok.begin(), tok.end());
        t.ch_off = static_cast<uint32_t>(an.changes.size());
        const uint32_t index = static_cast<uint32_t>(an.toks.size());

        uint8_t mode = 0, value = 0;
        const Form form = form_of(tok.data(), tok.size(), &mode, &value);
        bool changed = false;
        for (int r = 0; r < VTX_ROWS; ++r) {
            if (std::memcmp(shadow[r], d.screen.cells[r], sizeof shadow[r]) == 0) continue;
            for (int c = 0; c < VTX_COLS; ++c) {
                if (std::memcmp(&shadow[r][c], &d.screen.cells[r][c], sizeof(VtxCell)) == 0) continue;
                changed = true;
                if (form != F_CLEAR) an.changes.push_back(Change{static_cast<uint16_t>(pos_of(r, c + 1)), false,
                                                                 d.screen.cells[r][c]});
            }
            std::memcpy(shadow[r], d.screen.cells[r], sizeof shadow[r]);
        }
        t.ch_len = static_cast<uint32_t>(an.changes.size()) - t.ch_off;

        if (d.screen.scrolls != scrolls_before) {
            t.kind = T_BARRIER;
            t.level = (form == F_WRITE) ? L_FULL : L_PLACE;
        } else if (touched_glyphs()) {
            t.kind = T_BARRIER;
            t.level = L_PLACE;
        } else if (form == F_CLEAR) {
            t.kind = T_CLEAR;
        } else if (changed) {
            t.kind = T_WRITE;
        } else if (form == F_MODE) {
            t.kind = T_MODE;
            t.mode = mode;
            t.value = value;
        } else if (form == F_OPAQUE && !fragment) {
            t.kind = T_BARRIER;
            t.level = L_PLACE;
        } else {
            // Moves, attributes, codes that changed nothing, and sequences
            // a C0 code cut short (the terminal drops them).
            t.kind = T_DROP;
        }
        if (t.kind == T_BARRIER) {
            // The barrier closes the segment before it; its own changes
            // (a scroll) start the next one.
            an.changes.resize(t.ch_off);
            t.ch_len = 0;
            end_segment();
        }
        an.toks.push_back(t);
        if (t.kind == T_WRITE) {
            for (uint32_t i = t.ch_off; i < t.ch_off + t.ch_len; ++i)
                last_writer[an.changes[i].pos] = static_cast<int32_t>(i);
        } else if (t.kind == T_CLEAR) {
            for (int p = pos_of(1, 1); p < CELLS; ++p) last_writer[static_cast<size_t>(p)] = -2 - static_cast<int32_t>(index);
        }
        tok.clear();
    }

    void read(const uint8_t* in, size_t n) {
        begin_token();
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = in[i] & 0x7F;
            if (b == 0) continue;  // NUL: ignored everywhere
            if (b < 0x20 && d.state != VTX_P_GROUND) {
                end_token(static_cast<uint32_t>(i), true);
                begin_token();
            }
            state_before = tok.empty() ? d.state : state_before;
            tok.push_back(b);
            vtx_feed(d, b);
            if (d.state == VTX_P_GROUND) {
                end_token(static_cast<uint32_t>(i + 1), false);
                begin_token();
            }
        }
        // A sequence left unfinished at the end did nothing, but a download:
        // the glyph rows it sent are taken as they come, so it is kept.
        if (!tok.empty() && (d.state == VTX_P_US23 || d.state == VTX_P_DRCS)) end_token(static_cast<uint32_t>(n), false);
        tok.clear();
        end_segment();
    }
};

// ---------------------------------------------------------------------------
// Writing the page again.

struct Bytes {
    uint8_t b[48];
    int n = 0;
    void add(uint8_t x) {
        if (n < static_cast<int>(sizeof b)) b[n++] = x;
    }
    void add(const Bytes& o) {
        for (int i = 0; i < o.n; ++i) add(o.b[i]);
    }
};

struct Emitter {
    VtxDecoder out;      // the terminal as the rewrite leaves it
    VtxDecoder scratch;  // trials
    VtxDecoder after_move;  // a trial's state after its move, tried with each set of attributes
    std::vector<uint8_t> bytes;
    bool failed = false;
    const char* why = nullptr;  // the first reason the rewrite failed
    void fail(const char* reason) {
        if (!failed) why = reason;
        failed = true;
    }
    int known[M_COUNT] = {-1, -1, -1, -1};  // mode as the rewrite last set it; -1: not set yet
    // The cells still to draw in the current group, and what they must hold.
    std::vector<uint32_t> todo_gen;
    std::vector<VtxCell> want;
    uint32_t gen = 1;
    // Keep-order: the group's cells in drawing order, and where drawing is;
    // REP then takes only the cells that come next anyway.
    bool in_order = false;
    bool cross_todo = true;  // REP runs may cross cells still to draw
    const std::vector<int>* order = nullptr;
    size_t order_at = 0;

    Emitter() : todo_gen(CELLS, 0), want(CELLS) {
        reset_unknown(out);
        scratch = out;
    }

    void put(const uint8_t* b, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            bytes.push_back(b[i]);
            vtx_feed(out, b[i]);
        }
    }
    void put(const Bytes& b) { put(b.b, static_cast<size_t>(b.n)); }
    void put1(uint8_t b) { put(&b, 1); }

    bool todo(int p) const { return todo_gen[static_cast<size_t>(p)] == gen; }
    void set_todo(int p, const VtxCell& c) {
        todo_gen[static_cast<size_t>(p)] = gen;
        want[static_cast<size_t>(p)] = c;
    }
    void done(int p) { todo_gen[static_cast<size_t>(p)] = 0; }
};

bool has_height(uint8_t size) { return size == VTX_HEIGHT || size == VTX_DOUBLE; }
bool has_width(uint8_t size) { return size == VTX_WIDTH || size == VTX_DOUBLE; }

void add_times(Bytes& m, uint8_t code, int times) {
    for (int i = 0; i < times; ++i) m.add(code);
}

// Moves within the page rows (or within row 00) that keep the attributes.
bool relative_move(int r0, int c0, int r1, int c1, Bytes& m) {
    if ((r0 == 0) != (r1 == 0)) return false;
    const int dr = r1 - r0;
    if (dr > 0) add_times(m, LF, dr);
    if (dr < 0) add_times(m, VT, -dr);
    const int dc = c1 - c0;
    const int straight = dc >= 0 ? dc : -dc;
    const int from_left = c1;  // CR, then HT up to c1
    if (straight <= from_left) {
        add_times(m, dc > 0 ? HT : BS, straight);
    } else {
        m.add(CR);
        add_times(m, HT, c1 - 1);
    }
    return m.n <= 12;
}

Bytes us_move(int row, int col) {
    Bytes m;
    m.add(US);
    m.add(static_cast<uint8_t>(0x40 + row));
    m.add(static_cast<uint8_t>(0x40 + col));
    return m;
}

// The ways to bring the cursor from where `d` has it to (row, col).
int move_options(const VtxDecoder& d, int row, int col, Bytes opts[5]) {
    int n = 0;
    const int r0 = d.screen.row, c0 = d.screen.col;
    if (r0 == row && c0 == col) opts[n++] = Bytes{};
    Bytes rel;
    if (relative_move(r0, c0, row, col, rel) && rel.n > 0) opts[n++] = rel;
    if (row == 1 && col == 1) {
        Bytes rs;
        rs.add(RS);
        opts[n++] = rs;
    }
    opts[n++] = us_move(row, col);
    if (r0 == 0 && d.row00_saved && row >= 1) {
        // LF leaves row 00 for the place it was entered from.
        Bytes lf;
        lf.add(LF);
        if (relative_move(d.saved_row, d.saved_col, row, col, lf)) opts[n++] = lf;
    }
    return n;
}

void feed(VtxDecoder& d, const Bytes& b) {
    for (int i = 0; i < b.n; ++i) vtx_feed(d, b.b[i]);
}

void esc(Bytes& b, uint8_t x) {
    b.add(ESC);
    b.add(x);
}

enum Variant : uint8_t { V_FORCE_SET = 1, V_ARM = 2 };

// Attribute codes that should make the decoder, in state `s`, draw `a` with
// the next character. The trial on the scratch decoder has the last word.
Bytes attr_codes(VtxAttrs s, const VtxCell& a, int variant) {
    Bytes b;
    const bool mosaic = a.kind == VTX_MOSAIC;
    const bool delim = a.kind == VTX_DELIM;
    const bool text = a.kind == VTX_TEXT;
    const bool need_g0 = delim || (text && (a.set == VTX_G0 || a.size != VTX_NORMAL || a.inverse));
    const bool force = (variant & V_FORCE_SET) != 0;
    if (mosaic && (s.set != VTX_G1 || force)) {
        b.add(SO);
        s.set = VTX_G1;
        s.lining = false;
        s.size = VTX_NORMAL;
        s.inverse = false;
    } else if (need_g0 && (s.set != VTX_G0 || force)) {
        b.add(SI);
        s.set = VTX_G0;
        s.lining = false;
        s.size = VTX_NORMAL;
        s.inverse = false;
    }
    if (s.fg != a.fg) esc(b, static_cast<uint8_t>(0x40 + a.fg));
    bool zone = false;
    if (mosaic || delim) {
        if (s.bg != a.bg) {
            esc(b, static_cast<uint8_t>(0x50 + a.bg));
            zone = true;
        }
    }
    if (mosaic) {
        if (s.lining != a.separated) esc(b, a.separated ? 0x5A : 0x59);
    }
    if (delim) {
        if (s.lining != a.underline) {
            esc(b, a.underline ? 0x5A : 0x59);
            zone = true;
        }
        if (s.conceal != a.conceal) {
            esc(b, a.conceal ? 0x58 : 0x5F);
            zone = true;
        }
        if (!zone && (variant & V_ARM)) esc(b, static_cast<uint8_t>(0x50 + a.bg));
    }
    if ((mosaic || text) && s.flash != a.flash) esc(b, a.flash ? 0x48 : 0x49);
    if ((text || delim) && s.set == VTX_G0) {
        if (s.inverse != a.inverse) esc(b, a.inverse ? 0x5D : 0x5C);
        if (s.size != a.size) esc(b, static_cast<uint8_t>(0x4C + a.size));
    }
    return b;
}

Bytes char_codes(const VtxCell& a) {
    Bytes b;
    if (a.kind == VTX_DELIM) {
        b.add(0x20);
    } else if (a.kind == VTX_TEXT && a.set == VTX_G2) {
        b.add(SS2);
        if (a.accent != 0) b.add(a.accent);
        b.add(a.code);
    } else {
        b.add(a.code);
    }
    return b;
}

struct Unit {
    int ar, ac;  // the cursor cell: bottom-left part of a big character
    int w, h;
    VtxCell a;   // the cell drawn there
};

bool unit_of(int p, const VtxCell& t, Unit& u) {
    if (t.kind == KIND_UNKNOWN || t.kind == KIND_POISON) return false;
    u.a = t;
    u.a.part = 0;
    u.ar = row_of(p) + ((t.part & VTX_PART_TOP) ? 1 : 0);
    u.ac = col_of(p) - ((t.part & VTX_PART_RIGHT) ? 1 : 0);
    u.w = has_width(t.size) ? 2 : 1;
    u.h = has_height(t.size) ? 2 : 1;
    if (u.ar >= VTX_ROWS || u.ac < 1 || u.ar - (u.h - 1) < 0 || u.ac + (u.w - 1) > VTX_COLS) return false;
    return true;
}

VtxCell part_cell(const Unit& u, int dy, int dx) {
    VtxCell c = u.a;
    c.part = static_cast<uint8_t>((dx ? VTX_PART_RIGHT : 0) | (dy ? VTX_PART_TOP : 0));
    return c;
}

bool unit_drawn(const VtxDecoder& d, const Unit& u) {
    for (int dy = 0; dy < u.h; ++dy)
        for (int dx = 0; dx < u.w; ++dx)
            if (!vtx_same_cell(d.screen.cells[u.ar - dy][u.ac - 1 + dx], part_cell(u, dy, dx))) return false;
    return true;
}

// The cheapest codes that draw unit `u`, tried on the scratch decoder.
bool plan_unit(Emitter& em, const Unit& u, Bytes& best) {
    Bytes moves[5];
    const int nm = move_options(em.out, u.ar, u.ac, moves);
    VtxDecoder& sc = em.scratch;
    const Bytes ch = char_codes(u.a);
    int best_cost = 1 << 30;
    for (int i = 0; i < nm; ++i) {
        restore_control(sc, em.out);
        feed(sc, moves[i]);
        if (sc.screen.row != u.ar || sc.screen.col != u.ac || sc.screen.scrolls != em.out.screen.scrolls) continue;
        const VtxAttrs after_move = sc.attrs;
        restore_control(em.after_move, sc);
        // A plain space where a zone attribute waits would be a delimiter:
        // the disarming variants draw that delimiter first, step back over
        // it and draw the space.
        const bool space = u.a.kind == VTX_TEXT && u.a.set == VTX_G0 && u.a.code == 0x20;
        for (int v = 0; v < (space ? 8 : 4); ++v) {
            Bytes codes = attr_codes(after_move, u.a, v & 3);
            if (v & 4) {
                codes.add(0x20);
                add_times(codes, BS, u.w);
            }
            const int cost = moves[i].n + codes.n + ch.n;
            if (cost >= best_cost) continue;
            restore_control(sc, em.after_move);
            for (int dy = 0; dy < u.h; ++dy)
                for (int dx = 0; dx < u.w; ++dx) sc.screen.cells[u.ar - dy][u.ac - 1 + dx].kind = KIND_POISON;
            feed(sc, codes);
            feed(sc, ch);
            if (sc.screen.scrolls != em.out.screen.scrolls || !unit_drawn(sc, u)) continue;
            best_cost = cost;
            best = moves[i];
            best.add(codes);
            best.add(ch);
        }
    }
    return best_cost < (1 << 30);
}

// The cell after `p` in the order characters are drawn, or -1 where REP
// must stop (row 00, or a scroll in roll mode).
int next_pos(const VtxDecoder& d, int p) {
    const int r = row_of(p), c = col_of(p);
    if (r == 0) return c < VTX_COLS ? p + 1 : -1;
    if (c < VTX_COLS) return p + 1;
    if (r < VTX_ROWS - 1) return pos_of(r + 1, 1);
    return d.screen.roll ? -1 : pos_of(1, 1);
}

// After a normal-size character at `p`: REP over the cells that should hold
// what it repeats, as long as that is shorter. The run ends at its last such
// cell.
void extend_with_rep(Emitter& em, int p) {
    if (cell_at(em.out, p).size != VTX_NORMAL) return;
    // What one repetition draws, tried on the scratch decoder: the character
    // itself, or after a delimiter a plain space of its zone.
    const int first = next_pos(em.out, p);
    if (first < 0) return;
    restore_control(em.scratch, em.out);
    cell_at(em.scratch, first).kind = KIND_POISON;
    const Bytes one = [] {
        Bytes b;
        b.add(REP);
        b.add(0x41);
        return b;
    }();
    feed(em.scratch, one);
    const VtxCell r = cell_at(em.scratch, first);
    if (r.kind == KIND_POISON || r.size != VTX_NORMAL || em.scratch.screen.scrolls != em.out.screen.scrolls) return;
    int run = 0, useful = 0;
    std::vector<int> path;
    size_t k = em.order_at + 1;
    const auto next_in_order = [&]() {
        while (k < em.order->size() && !em.todo((*em.order)[k])) ++k;
        return k < em.order->size() ? (*em.order)[k] : -1;
    };
    for (int q = next_pos(em.out, p); q >= 0 && run < 16 * REP_MAX; q = next_pos(em.out, q)) {
        bool wanted = em.todo(q) && vtx_same_cell(em.want[static_cast<size_t>(q)], r);
        if (wanted && em.in_order) {
            wanted = q == next_in_order();
            if (wanted) ++k;
        }
        // The run may cross cells that already hold the character and, when
        // the emitter allows it, cells of the group still to draw (drawn over
        // later, as pages themselves do: a band of spaces, then its text).
        const bool later = em.cross_todo && em.todo(q);
        if (!wanted && !later && !vtx_same_cell(cell_at(em.out, q), r)) break;
        // In roll mode the character at (24,40) would scroll.
        if (em.out.screen.roll && q == pos_of(VTX_ROWS - 1, VTX_COLS)) break;
        ++run;
        path.push_back(q);
        if (wanted) useful = run;
    }
    if (useful < 3) return;
    for (int left = useful; left > 0;) {
        const int n = left > REP_MAX ? REP_MAX : left;
        const uint8_t rep[2] = {REP, static_cast<uint8_t>(0x40 + n)};
        em.put(rep, 2);
        left -= n;
    }
    for (int i = 0; i < useful; ++i)
        if (vtx_same_cell(cell_at(em.out, path[static_cast<size_t>(i)]), em.want[static_cast<size_t>(path[static_cast<size_t>(i)])]))
            em.done(path[static_cast<size_t>(i)]);
}

void draw_cell(Emitter& em, int p) {
    if (!em.todo(p)) return;
    const VtxCell t = em.want[static_cast<size_t>(p)];
    if (vtx_same_cell(cell_at(em.out, p), t)) {
        em.done(p);
        return;
    }
    Unit u;
    Bytes codes;
    if (!unit_of(p, t, u) || !plan_unit(em, u, codes)) {
        em.fail("no codes found that draw a cell");
        return;
    }
    const int scrolls = em.out.screen.scrolls;
    em.put(codes);
    if (em.out.screen.scrolls != scrolls || !unit_drawn(em.out, u)) {
        em.fail("a cell came out other than planned");
        return;
    }
    for (int dy = 0; dy < u.h; ++dy)
        for (int dx = 0; dx < u.w; ++dx) {
            const int q = pos_of(u.ar - dy, u.ac + dx);
            if (em.todo(q) && vtx_same_cell(cell_at(em.out, q), em.want[static_cast<size_t>(q)])) em.done(q);
        }
    if (u.w == 1 && u.h == 1) extend_with_rep(em, pos_of(u.ar, u.ac));
}

// Draws the cells of the current group, in row order. A part of a big
// character whose cursor cell is still to draw with it waits for that cell.
void draw_group(Emitter& em, const std::vector<int>& order) {
    em.order = &order;
    for (size_t i = 0; i < order.size(); ++i) {
        const int p = order[i];
        em.order_at = i;
        if (em.failed) return;
        if (!em.todo(p)) continue;
        const VtxCell& t = em.want[static_cast<size_t>(p)];
        Unit u;
        if (t.part != 0 && unit_of(p, t, u)) {
            const int anchor = pos_of(u.ar, u.ac);
            if (em.todo(anchor) && vtx_same_cell(em.want[static_cast<size_t>(anchor)], u.a)) continue;
        }
        draw_cell(em, p);
    }
    // Parts left waiting for a cursor cell drawn by another group.
    for (size_t i = 0; i < order.size(); ++i) {
        em.order_at = i;
        if (em.failed) return;
        draw_cell(em, order[i]);
    }
    em.order = nullptr;
}

// The cheapest move to (row, col); false if none reaches it.
bool move_to(Emitter& em, int row, int col) {
    if (em.out.screen.row == row && em.out.screen.col == col) return true;
    Bytes moves[5];
    const int nm = move_options(em.out, row, col, moves);
    int best = -1;
    for (int i = 0; i < nm; ++i) {
        restore_control(em.scratch, em.out);
        feed(em.scratch, moves[i]);
        if (em.scratch.screen.row != row || em.scratch.screen.col != col ||
            em.scratch.screen.scrolls != em.out.screen.scrolls)
            continue;
        if (best < 0 || moves[i].n < moves[best].n) best = i;
    }
    if (best < 0) return false;
    em.put(moves[best]);
    return true;
}

Bytes mode_code(int mode, int value) {
    Bytes b;
    switch (mode) {
    case M_CURSOR: b.add(value ? CON : COFF); break;
    case M_ROLL: b.add(ESC); b.add(0x3A); b.add(value ? 0x69 : 0x6A); b.add(0x43); break;
    case M_MASK: b.add(ESC); b.add(0x23); b.add(0x20); b.add(value ? 0x58 : 0x5F); break;
    default: b.add(BEL); break;
    }
    return b;
}

int mode_value(const VtxScreen& s, int mode) {
    switch (mode) {
    case M_CURSOR: return s.cursor_on;
    case M_ROLL: return s.roll;
    case M_MASK: return s.mask;
    default: return 0;
    }
}

void set_mode(Emitter& em, int mode, int value) {
    em.put(mode_code(mode, value));
    em.known[mode] = value;
}

// Brings the modes to `target`'s; `seen` marks the modes the page set in the
// part just drawn, which are sent even when the terminal already has them
// (the page's own start state is not known on a real terminal).
void sync_modes(Emitter& em, const VtxScreen& target, const bool seen[M_COUNT]) {
    for (int m = M_CURSOR; m <= M_MASK; ++m) {
        const int v = mode_value(target, m);
        if (mode_value(em.out.screen, m) != v || (seen[m] && em.known[m] != v)) set_mode(em, m, v);
    }
    for (int i = em.out.screen.bells; i < target.bells; ++i) em.put1(BEL);
}

// Attribute codes that bring the decoder's attributes to `target`, tried
// with and without a positioning first (which starts from the reset ones).
bool reach_attrs(Emitter& em, const VtxDecoder& target) {
    if (em.out.attrs == target.attrs) return true;
    Bytes best;
    int best_cost = 1 << 30;
    for (int with_us = 0; with_us < 2; ++with_us) {
        for (int v = 0; v < 2; ++v) {
            restore_control(em.scratch, em.out);
            Bytes b;
            if (with_us) b = us_move(target.screen.row, target.screen.col);
            feed(em.scratch, b);
            VtxAttrs s = em.scratch.attrs;
            const VtxAttrs& t = target.attrs;
            if (s.set != t.set || v) {
                b.add(t.set == VTX_G1 ? SO : SI);
                s.lining = false;
                s.size = VTX_NORMAL;
                s.inverse = false;
            }
            if (s.fg != t.fg) esc(b, static_cast<uint8_t>(0x40 + t.fg));
            if (s.bg != t.bg) esc(b, static_cast<uint8_t>(0x50 + t.bg));
            if (s.flash != t.flash) esc(b, t.flash ? 0x48 : 0x49);
            if (s.lining != t.lining) esc(b, t.lining ? 0x5A : 0x59);
            if (s.conceal != t.conceal) esc(b, t.conceal ? 0x58 : 0x5F);
            if (s.inverse != t.inverse) esc(b, t.inverse ? 0x5D : 0x5C);
            if (s.size != t.size) esc(b, static_cast<uint8_t>(0x4C + t.size));
            restore_control(em.scratch, em.out);
            feed(em.scratch, b);
            if (em.scratch.attrs != t) {
                // The waiting state may still need a zone code to arm it.
                esc(b, static_cast<uint8_t>(0x50 + t.bg));
                restore_control(em.scratch, em.out);
                feed(em.scratch, b);
            }
            if (em.scratch.attrs != t || em.scratch.screen.row != target.screen.row ||
                em.scratch.screen.col != target.screen.col)
                continue;
            if (b.n < best_cost) {
                best_cost = b.n;
                best = b;
            }
        }
    }
    if (best_cost == (1 << 30)) return false;
    em.put(best);
    return true;
}

// Before a barrier: the terminal as the original has it at that point.
void sync_barrier(Emitter& em, const VtxDecoder& orig, const Token& t, const uint8_t* tb) {
    const bool none[M_COUNT] = {};
    sync_modes(em, orig.screen, none);
    if (!move_to(em, orig.screen.row, orig.screen.col)) {
        em.fail("the cursor could not reach a barrier");
        return;
    }
    if (t.level == L_FULL) {
        if (!reach_attrs(em, orig)) {
            em.fail("the attributes could not be brought to a barrier's");
            return;
        }
        if (tb[0] == REP && em.out.last != orig.last) em.fail("REP at a barrier would repeat another character");
    }
    if (std::memcmp(em.out.screen.cells, orig.screen.cells, sizeof orig.screen.cells) != 0) em.fail("the screen differs at a barrier");
}

std::vector<int> row_order() {
    std::vector<int> o(CELLS);
    for (int p = 0; p < CELLS; ++p) o[static_cast<size_t>(p)] = p;
    return o;
}

// Redraw: the cells of the segment's final state that differ from the
// terminal's, drawn row by row, on a cleared screen when that is shorter.
// A copy of the emitter for trying one way to draw, its bytes empty (the
// bytes so far can be long, and stay where they are).
Emitter trial_of(Emitter& em) {
    std::vector<uint8_t> kept;
    kept.swap(em.bytes);
    Emitter t = em;
    em.bytes.swap(kept);
    return t;
}

// Takes the way tried: its state, and its bytes after the ones so far.
void adopt(Emitter& em, Emitter&& t) {
    std::vector<uint8_t> all = std::move(em.bytes);
    all.insert(all.end(), t.bytes.begin(), t.bytes.end());
    em = std::move(t);
    em.bytes = std::move(all);
}

void draw_differences(Emitter& em, const VtxDecoder& orig, const std::vector<int>& order) {
    ++em.gen;
    for (int p = 0; p < CELLS; ++p)
        if (!vtx_same_cell(cell_at(em.out, p), cell_at(orig, p))) em.set_todo(p, cell_at(orig, p));
    draw_group(em, order);
}

// Redraw: the cells of the segment's final state that differ from the
// terminal's, drawn row by row, on a cleared screen when that is shorter.
void redraw_segment(Emitter& em, const VtxDecoder& orig, bool page_hid_cursor, const std::vector<int>& order) {
    if (page_hid_cursor && em.known[M_CURSOR] != 0 && em.out.screen.cursor_on) set_mode(em, M_CURSOR, 0);
    if (std::memcmp(em.out.screen.cells, orig.screen.cells, sizeof orig.screen.cells) == 0) return;
    bool can_clear = true;
    for (int p = pos_of(1, 1); p < CELLS && can_clear; ++p)
        if (cell_at(orig, p).kind == KIND_UNKNOWN) can_clear = false;
    // On the screen as it is or cleared; REP runs that stop at the first
    // other cell, or that cross cells drawn over later (a band, then its
    // text): the shortest way wins.
    Emitter best;
    bool have = false;
    for (int clear = 0; clear <= (can_clear ? 1 : 0); ++clear)
        for (int cross = 0; cross < 2; ++cross) {
            Emitter t = trial_of(em);
            t.cross_todo = cross != 0;
            if (clear) t.put1(FF);
            draw_differences(t, orig, order);
            if (!t.failed && (!have || t.bytes.size() < best.bytes.size())) {
                best = std::move(t);
                have = true;
            }
        }
    if (!have) {
        em.fail("no way found to redraw a segment");
        return;
    }
    best.cross_todo = true;
    adopt(em, std::move(best));
}

std::vector<uint8_t> rewrite(const uint8_t* in, size_t n, const Analysis& an, VtxPackMode mode, bool* ok,
                             const char** why) {
    Emitter em;
    VtxDecoder orig;
    reset_unknown(orig);
    size_t fed = 0;
    const std::vector<int> order = row_order();
    bool seen[M_COUNT] = {};
    bool hid_cursor = false;
    auto catch_up = [&](uint32_t upto) {
        for (; fed < upto; ++fed) vtx_feed(orig, in[fed]);
    };
    // Keep-order: the cells of consecutive writes, drawn together in the
    // order the page drew them, so runs across codes become REP.
    std::vector<int> group;
    em.in_order = mode == VTX_PACK_KEEP_ORDER;
    const auto flush = [&]() {
        if (group.empty()) return;
        draw_group(em, group);
        group.clear();
    };
    for (const Token& t : an.toks) {
        if (em.failed) break;
        const uint8_t* tb = an.bytes.data() + t.b_off;
        if (t.kind != T_WRITE && t.kind != T_DROP) flush();
        if (t.kind == T_BARRIER) {
            // `orig` stands just before the barrier: every earlier token
            // fed it up to its own end.
            if (mode == VTX_PACK_REDRAW) {
                redraw_segment(em, orig, hid_cursor, order);
                sync_modes(em, orig.screen, seen);
                std::memset(seen, 0, sizeof seen);
                hid_cursor = false;
            }
            if (em.failed) break;
            sync_barrier(em, orig, t, tb);
            if (em.failed) break;
            em.put(tb, t.b_len);
            catch_up(t.in_end);
            continue;
        }
        catch_up(t.in_end);
        switch (t.kind) {
        case T_WRITE:
            if (mode == VTX_PACK_KEEP_ORDER) {
                for (uint32_t i = t.ch_off; i < t.ch_off + t.ch_len; ++i) {
                    const Change& c = an.changes[i];
                    if (!c.live) continue;
                    if (group.empty()) ++em.gen;
                    em.set_todo(c.pos, c.cell);
                    group.push_back(c.pos);
                }
            }
            break;
        case T_CLEAR:
            if (mode == VTX_PACK_KEEP_ORDER && t.live) em.put1(FF);
            break;
        case T_MODE:
            if (mode == VTX_PACK_KEEP_ORDER) {
                if (t.mode == M_BELL || em.known[t.mode] != t.value) set_mode(em, t.mode, t.value);
            } else {
                seen[t.mode] = true;
                if (t.mode == M_CURSOR && t.value == 0) hid_cursor = true;
            }
            break;
        default: break;
        }
    }
    if (!em.failed) flush();
    if (!em.failed) {
        catch_up(static_cast<uint32_t>(n));
        if (mode == VTX_PACK_REDRAW) redraw_segment(em, orig, hid_cursor, order);
        if (!em.failed) {
            sync_modes(em, orig.screen, seen);
            if (!move_to(em, orig.screen.row, orig.screen.col)) em.fail("the cursor could not reach its final place");
        }
    }
    *ok = !em.failed;
    *why = em.why;
    return em.bytes;
}

void decode_from(VtxDecoder& d, bool unknown, const uint8_t* b, size_t n) {
    if (unknown)
        reset_unknown(d);
    else
        vtx_reset(d);
    vtx_feed(d, b, n);
}

// One mode's rewrite into `out`, proven by the identity check; false (and
// `why`) when it is refused. A rewrite no shorter than the page is the page.
bool attempt(const uint8_t* in, size_t n, const Analysis& an, VtxPackMode mode, std::vector<uint8_t>& out,
             std::string* why) {
    bool ok = false;
    const char* failure = nullptr;
    out = rewrite(in, n, an, mode, &ok, &failure);
    if (!ok) {
        *why = failure != nullptr ? failure : "no rewrite";
        return false;
    }
    if (!vtx_pack_same(in, n, out.data(), out.size(), why)) return false;
    if (out.size() >= n) out.assign(in, in + n);
    return true;
}

}  // namespace

bool vtx_pack_same(const uint8_t* a, size_t na, const uint8_t* b, size_t nb, std::string* why) {
    static VtxDecoder da, db;  // large: kept off the stack
    for (int unknown = 0; unknown < 2; ++unknown) {
        decode_from(da, unknown != 0, a, na);
        decode_from(db, unknown != 0, b, nb);
        char diff[128];
        if (vtx_model_difference(da.screen, db.screen, diff, sizeof diff)[0] != '\0') {
            if (why != nullptr) *why = std::string(unknown ? "over an unknown screen, " : "from power-on, ") + diff;
            return false;
        }
    }
    return true;
}

namespace {

// One rewrite of `in`, or `in` itself when no rewrite is both proven and
// shorter.
std::vector<uint8_t> pack_once(const uint8_t* in, size_t n, VtxPackMode mode, VtxPackReport& r) {
    Analysis an;
    Reader reader(an);
    reader.read(in, n);
    const VtxPackMode other = mode == VTX_PACK_REDRAW ? VTX_PACK_KEEP_ORDER : VTX_PACK_REDRAW;
    std::vector<uint8_t> out;
    std::string ignored;
    r.own_rewrite_ok = attempt(in, n, an, mode, out, &r.refusal);
    if (!r.own_rewrite_ok) {
        if (!attempt(in, n, an, other, out, &ignored)) {
            out.assign(in, in + n);
            r.fell_back_to_input = true;
        }
    } else if (mode == VTX_PACK_REDRAW) {
        // The page's own order may be the shorter way to draw it.
        std::vector<uint8_t> kept;
        if (attempt(in, n, an, other, kept, &ignored) && kept.size() < out.size()) out = std::move(kept);
    }
    return out;
}

}  // namespace

std::vector<uint8_t> vtx_pack(const uint8_t* in, size_t n, VtxPackMode mode, VtxPackReport* report) {
    VtxPackReport r;
    std::vector<uint8_t> out = pack_once(in, n, mode, r);
    // A rewrite of the rewrite may find more (runs that became adjacent,
    // moves that became short): go on while it gets shorter. The result is
    // then one that packing leaves as it is.
    for (int round = 0; round < 8 && out.size() < n; ++round) {
        VtxPackReport again;
        std::vector<uint8_t> next = pack_once(out.data(), out.size(), mode, again);
        if (next.size() >= out.size()) break;
        out = std::move(next);
    }
    if (report != nullptr) *report = r;
    return out;
}
