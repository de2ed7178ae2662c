// The packer's emitter: every cell is planned on the scratch decoder, every
// plan tried before it is sent, and what was sent checked against the plan.
#include "videotex/vtx_pack_emit.h"


namespace vtxpack {

namespace {

// Everything a move, an attribute code or a character can change, besides
// the cells: the decoder's reading state and the cursor's place.
void restore_control(VtxDecoder& dst, const VtxDecoder& src) {
    dst.control = src.control;
    dst.screen.row = src.screen.row;
    dst.screen.col = src.screen.col;
    dst.screen.roll = src.screen.roll;
    dst.screen.scrolls = src.screen.scrolls;
}

bool has_height(uint8_t size) { return size == VTX_HEIGHT || size == VTX_DOUBLE; }
bool has_width(uint8_t size) { return size == VTX_WIDTH || size == VTX_DOUBLE; }

void add_times(Bytes& m, uint8_t code, int times) {
    for (int i = 0; i < times; ++i) m.add(code);
}

void esc(Bytes& b, uint8_t x) {
    b.add(ESC);
    b.add(x);
}

// ---------------------------------------------------------------------------
// Moves.

constexpr int RELATIVE_MAX = 12;  // longer relative moves lose to a positioning

// Adds the moves within the page rows (or within row 00) that keep the
// attributes, when `m` then stays within RELATIVE_MAX codes.
bool add_relative_move(Bytes& m, int r0, int c0, int r1, int c1) {
    if ((r0 == 0) != (r1 == 0)) return false;
    const int dr = r1 - r0;
    const int dc = c1 - c0;
    const int straight = dc >= 0 ? dc : -dc;
    const int from_left = c1;  // CR, then HT up to c1
    const int rows = dr >= 0 ? dr : -dr;
    const int cols = straight <= from_left ? straight : c1;
    if (m.n + rows + cols > RELATIVE_MAX) return false;
    add_times(m, dr > 0 ? LF : VT, rows);
    if (straight <= from_left) {
        add_times(m, dc > 0 ? HT : BS, straight);
    } else {
        m.add(CR);
        add_times(m, HT, c1 - 1);
    }
    return true;
}

Bytes us_move(int row, int col) {
    Bytes m;
    m.add(US);
    m.add(static_cast<uint8_t>(FIELD_BASE + row));
    m.add(static_cast<uint8_t>(FIELD_BASE + col));
    return m;
}

struct MoveOptions {
    Bytes opt[5];
    int n = 0;
};

// The ways to bring the cursor from where `d` has it to (row, col).
MoveOptions move_options(const VtxDecoder& d, int row, int col) {
    MoveOptions o;
    const int r0 = d.screen.row, c0 = d.screen.col;
    if (r0 == row && c0 == col) o.opt[o.n++] = Bytes{};
    Bytes rel;
    if (add_relative_move(rel, r0, c0, row, col) && rel.n > 0) o.opt[o.n++] = rel;
    if (row == 1 && col == 1) {
        Bytes rs;
        rs.add(RS);
        o.opt[o.n++] = rs;
    }
    o.opt[o.n++] = us_move(row, col);
    if (r0 == 0 && d.control.row00_saved && row >= 1) {
        // LF leaves row 00 for the place it was entered from.
        Bytes lf;
        lf.add(LF);
        if (add_relative_move(lf, d.control.saved_row, d.control.saved_col, row, col)) o.opt[o.n++] = lf;
    }
    return o;
}

// ---------------------------------------------------------------------------
// Attributes: the one place that turns attributes into codes.

enum Arm : uint8_t {
    ARM_NO,
    ARM_IF_NO_ZONE,  // a delimiter over the zone it starts: arm the space when no zone code does
    ARM_ALWAYS,      // the waiting state itself must match
};

// The attributes the next codes must leave; an empty field does not matter.
struct AttrWant {
    std::optional<uint8_t> set;
    bool force_set = false;  // SO / SI even when the set is selected (it resets lining, size, inverse)
    uint8_t fg = 7;
    std::optional<uint8_t> bg;
    std::optional<bool> lining;
    std::optional<bool> conceal;
    Arm arm = ARM_NO;
    uint8_t arm_bg = 0;
    std::optional<bool> flash;
    std::optional<bool> inverse;  // G0 only
    std::optional<uint8_t> size;  // G0 only
};

// The codes that take attributes `s` to `w`. A background, lining or
// conceal code is a zone code: it arms the next space as a delimiter.
Bytes attr_codes(VtxAttrs s, const AttrWant& w) {
    Bytes b;
    if (w.set && (s.set != *w.set || w.force_set)) {
        b.add(*w.set == VTX_G1 ? SO : SI);
        s.set = *w.set;
        s.lining = false;
        s.size = VTX_NORMAL;
        s.inverse = false;
    }
    if (s.fg != w.fg) esc(b, static_cast<uint8_t>(FG_COLOUR + w.fg));
    bool zone = false;
    if (w.bg && s.bg != *w.bg) {
        esc(b, static_cast<uint8_t>(BG_COLOUR + *w.bg));
        zone = true;
    }
    if (w.lining && s.lining != *w.lining) {
        esc(b, *w.lining ? LINING_ON : LINING_OFF);
        zone = true;
    }
    if (w.conceal && s.conceal != *w.conceal) {
        esc(b, *w.conceal ? CONCEAL_ON : CONCEAL_OFF);
        zone = true;
    }
    if (w.arm == ARM_ALWAYS || (w.arm == ARM_IF_NO_ZONE && !zone)) esc(b, static_cast<uint8_t>(BG_COLOUR + w.arm_bg));
    if (w.flash && s.flash != *w.flash) esc(b, *w.flash ? FLASH_ON : FLASH_OFF);
    if (s.set == VTX_G0) {
        if (w.inverse && s.inverse != *w.inverse) esc(b, *w.inverse ? INVERSE_ON : INVERSE_OFF);
        if (w.size && s.size != *w.size) esc(b, static_cast<uint8_t>(NORMAL_SIZE + *w.size));
    }
    return b;
}

enum Variant : uint8_t { V_FORCE_SET = 1, V_ARM = 2 };

// What cell `a` needs of the attributes when it is drawn.
AttrWant cell_want(const VtxCell& a, int variant) {
    AttrWant w;
    const bool mosaic = a.kind == VTX_MOSAIC;
    const bool delim = a.kind == VTX_DELIM;
    const bool text = a.kind == VTX_TEXT;
    w.force_set = (variant & V_FORCE_SET) != 0;
    if (mosaic) w.set = VTX_G1;
    if (delim || (text && (a.set == VTX_G0 || a.size != VTX_NORMAL || a.inverse))) w.set = VTX_G0;
    w.fg = a.fg;
    if (mosaic || delim) w.bg = a.bg;
    if (mosaic) w.lining = a.separated;
    if (delim) {
        w.lining = a.underline;
        w.conceal = a.conceal;
        if (variant & V_ARM) {
            w.arm = ARM_IF_NO_ZONE;
            w.arm_bg = a.bg;
        }
    }
    if (mosaic || text) w.flash = a.flash;
    if (text || delim) {
        w.inverse = a.inverse;
        w.size = a.size;
    }
    return w;
}

// What the attributes `t` are, every field, for reach_attrs.
AttrWant attrs_want(const VtxAttrs& t, bool force_set, bool arm) {
    AttrWant w;
    w.set = t.set;
    w.force_set = force_set;
    w.fg = t.fg;
    w.bg = t.bg;
    w.lining = t.lining;
    w.conceal = t.conceal;
    w.arm = arm ? ARM_ALWAYS : ARM_NO;
    w.arm_bg = t.bg;
    w.flash = t.flash;
    w.inverse = t.inverse;
    w.size = t.size;
    return w;
}

Bytes char_codes(const VtxCell& a) {
    Bytes b;
    if (a.kind == VTX_DELIM) {
        b.add(SP);
    } else if (a.kind == VTX_TEXT && a.set == VTX_G2) {
        b.add(SS2);
        if (a.accent != 0) b.add(a.accent);
        b.add(a.code);
    } else {
        b.add(a.code);
    }
    return b;
}

// ---------------------------------------------------------------------------
// Cells.

struct Unit {
    int ar, ac;  // the cursor cell: bottom-left part of a big character
    int w, h;
    VtxCell a;   // the cell drawn there
};

std::optional<Unit> unit_of(int p, const VtxCell& t) {
    if (t.kind == KIND_UNKNOWN || t.kind == KIND_POISON) return std::nullopt;
    Unit u;
    u.a = t;
    u.a.part = 0;
    u.ar = row_of(p) + ((t.part & VTX_PART_TOP) ? 1 : 0);
    u.ac = col_of(p) - ((t.part & VTX_PART_RIGHT) ? 1 : 0);
    u.w = has_width(t.size) ? 2 : 1;
    u.h = has_height(t.size) ? 2 : 1;
    if (u.ar >= VTX_ROWS || u.ac < 1 || u.ar - (u.h - 1) < 0 || u.ac + (u.w - 1) > VTX_COLS) return std::nullopt;
    return u;
}

VtxCell part_cell(const Unit& u, int dy, int dx) {
    VtxCell c = u.a;
    c.part = static_cast<uint8_t>((dx ? VTX_PART_RIGHT : 0) | (dy ? VTX_PART_TOP : 0));
    return c;
}

bool unit_drawn(const VtxDecoder& d, const Unit& u) {
    for (int dy = 0; dy < u.h; ++dy)
        for (int dx = 0; dx < u.w; ++dx)
            if (!same_cell(d.screen.cells[u.ar - dy][u.ac - 1 + dx], part_cell(u, dy, dx))) return false;
    return true;
}

// Whether `codes` draw unit `u` on the scratch decoder from `from`, and
// nothing scrolls.
bool trial_draws(Workspace& ws, const VtxDecoder& from, const Bytes& codes, const Bytes& ch, const Unit& u) {
    VtxDecoder& sc = ws.scratch;
    restore_control(sc, from);
    for (int dy = 0; dy < u.h; ++dy)
        for (int dx = 0; dx < u.w; ++dx) sc.screen.cells[u.ar - dy][u.ac - 1 + dx].kind = KIND_POISON;
    if (!feed(sc, codes) || !feed(sc, ch)) return false;
    return sc.screen.scrolls == from.screen.scrolls && unit_drawn(sc, u);
}

// The cheapest codes that draw unit `u`, tried on the scratch decoder.
std::optional<Bytes> plan_unit(Emitter em, const Unit& u) {
    const MoveOptions moves = move_options(em.st.out, u.ar, u.ac);
    VtxDecoder& sc = em.ws.scratch;
    const Bytes ch = char_codes(u.a);
    std::optional<Bytes> best;
    for (int i = 0; i < moves.n; ++i) {
        const Bytes& move = moves.opt[i];
        restore_control(sc, em.st.out);
        if (!feed(sc, move)) continue;
        if (sc.screen.row != u.ar || sc.screen.col != u.ac || sc.screen.scrolls != em.st.out.screen.scrolls) continue;
        const VtxAttrs after_move = sc.control.attrs;
        restore_control(em.ws.after_move, sc);
        // A plain space where a zone attribute waits would be a delimiter:
        // the disarming variants draw that delimiter first, step back over
        // it and draw the space.
        const bool space = u.a.kind == VTX_TEXT && u.a.set == VTX_G0 && u.a.code == SP;
        for (int v = 0; v < (space ? 8 : 4); ++v) {
            Bytes codes = attr_codes(after_move, cell_want(u.a, v & 3));
            if (v & 4) {
                codes.add(SP);
                add_times(codes, BS, u.w);
            }
            const int cost = move.n + codes.n + ch.n;
            if (best && cost >= best->n) continue;
            if (!trial_draws(em.ws, em.ws.after_move, codes, ch, u)) continue;
            Bytes plan = move;
            plan.add(codes);
            plan.add(ch);
            if (!plan.overflow) best = plan;
        }
    }
    return best;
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

// What one REP repetition draws after the character at `p`, tried on the
// scratch decoder: the character itself, or after a delimiter a plain space
// of its zone. Empty when REP is no use there.
std::optional<VtxCell> repeated_cell(Emitter em, int first) {
    VtxDecoder& sc = em.ws.scratch;
    restore_control(sc, em.st.out);
    cell_at(sc, first).kind = KIND_POISON;
    vtx_feed(sc, REP);
    vtx_feed(sc, FIELD_BASE + 1);
    const VtxCell r = cell_at(sc, first);
    if (r.kind == KIND_POISON || r.size != VTX_NORMAL || sc.screen.scrolls != em.st.out.screen.scrolls)
        return std::nullopt;
    return r;
}

// After a normal-size character at `p`: REP over the cells that should hold
// what it repeats, as long as that is shorter. The run ends at its last such
// cell.
void extend_with_rep(Emitter em, int p) {
    EmitState& st = em.st;
    Workspace& ws = em.ws;
    if (cell_at(st.out, p).size != VTX_NORMAL) return;
    const int first = next_pos(st.out, p);
    if (first < 0) return;
    const std::optional<VtxCell> rep = repeated_cell(em, first);
    if (!rep) return;
    const VtxCell& r = *rep;
    int run = 0, useful = 0;
    std::vector<int> path;
    size_t k = ws.order_at + 1;
    const auto next_in_order = [&]() {
        while (k < ws.order->size() && !ws.todo((*ws.order)[k])) ++k;
        return k < ws.order->size() ? (*ws.order)[k] : -1;
    };
    for (int q = first; q >= 0 && run < 16 * REP_MAX; q = next_pos(st.out, q)) {
        bool wanted = ws.todo(q) && same_cell(ws.want[static_cast<size_t>(q)], r);
        if (wanted && ws.in_order) {
            wanted = q == next_in_order();
            if (wanted) ++k;
        }
        // The run may cross cells that already hold the character and, when
        // the emitter allows it, cells of the group still to draw (drawn over
        // later, as pages themselves do: a band of spaces, then its text).
        const bool later = st.cross_todo && ws.todo(q);
        if (!wanted && !later && !same_cell(cell_at(st.out, q), r)) {
            if (ws.todo(q)) st.crossing_mattered = true;
            break;
        }
        // In roll mode the character at (24,40) would scroll.
        if (st.out.screen.roll && q == pos_of(VTX_ROWS - 1, VTX_COLS)) break;
        ++run;
        path.push_back(q);
        if (wanted) useful = run;
    }
    if (useful < 3) return;
    for (int left = useful; left > 0;) {
        const int n = left > REP_MAX ? REP_MAX : left;
        const uint8_t codes[2] = {REP, static_cast<uint8_t>(FIELD_BASE + n)};
        put(st, codes, 2);
        left -= n;
    }
    for (int i = 0; i < useful; ++i) {
        const int q = path[static_cast<size_t>(i)];
        if (same_cell(cell_at(st.out, q), ws.want[static_cast<size_t>(q)])) ws.done(q);
    }
}

void draw_cell(Emitter em, int p) {
    EmitState& st = em.st;
    Workspace& ws = em.ws;
    if (!ws.todo(p)) return;
    const VtxCell t = ws.want[static_cast<size_t>(p)];
    if (same_cell(cell_at(st.out, p), t)) {
        ws.done(p);
        return;
    }
    const std::optional<Unit> unit = unit_of(p, t);
    const std::optional<Bytes> codes = unit ? plan_unit(em, *unit) : std::nullopt;
    if (!codes) {
        fail(st, "no codes found that draw a cell");
        return;
    }
    const Unit& u = *unit;
    VtxCell before[2][2];
    for (int dy = 0; dy < u.h; ++dy)
        for (int dx = 0; dx < u.w; ++dx) before[dy][dx] = cell_at(st.out, pos_of(u.ar - dy, u.ac + dx));
    const int scrolls = st.out.screen.scrolls;
    put(st, *codes);
    if (st.out.screen.scrolls != scrolls || !unit_drawn(st.out, u)) {
        fail(st, "a cell came out other than planned");
        return;
    }
    // A big character covers all its cells, also those where the page wrote
    // over a part of it later (a normal character over its left half). In
    // keep-order the page itself drew them in that order; a redraw may have
    // drawn such a cell already, or found it right: it is put back at once.
    int covered[4];
    int n_covered = 0;
    for (int dy = 0; dy < u.h; ++dy)
        for (int dx = 0; dx < u.w; ++dx) {
            const int q = pos_of(u.ar - dy, u.ac + dx);
            if (ws.todo(q)) {
                if (same_cell(cell_at(st.out, q), ws.want[static_cast<size_t>(q)])) ws.done(q);
                continue;
            }
            if (ws.in_order || same_cell(cell_at(st.out, q), before[dy][dx]) || !unit_of(q, before[dy][dx])) continue;
            ws.set_todo(q, before[dy][dx]);
            // A normal cell redrawn covers only itself: no chain of redraws.
            if (before[dy][dx].size == VTX_NORMAL && before[dy][dx].part == 0) covered[n_covered++] = q;
        }
    if (u.w == 1 && u.h == 1) extend_with_rep(em, pos_of(u.ar, u.ac));
    for (int i = 0; i < n_covered; ++i) draw_cell(em, covered[i]);
}

Bytes mode_code(int mode, int value) {
    Bytes b;
    switch (mode) {
    case M_CURSOR: b.add(value ? CON : COFF); break;
    case M_ROLL: b.add(ESC); b.add(PRO2); b.add(value ? ROLL_START : ROLL_STOP); b.add(ROLL_MODE); break;
    case M_MASK: b.add(ESC); b.add(SCREEN_ATTR); b.add(SP); b.add(value ? CONCEAL_ON : CONCEAL_OFF); break;
    default: b.add(BEL); break;
    }
    return b;
}

}  // namespace

bool feed(VtxDecoder& d, const Bytes& b) {
    if (b.overflow) return false;
    for (int i = 0; i < b.n; ++i) vtx_feed(d, b.b[i]);
    return true;
}

void emit_start(EmitState& st, Workspace& ws) {
    reset_unknown(st.out);
    ws.scratch = st.out;
    ws.after_move = st.out;
}

void fail(EmitState& st, const char* reason) {
    if (!st.failure) st.failure = reason;
}

void put(EmitState& st, const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        st.bytes.push_back(b[i]);
        vtx_feed(st.out, b[i]);
    }
}

void put(EmitState& st, const Bytes& b) {
    if (b.overflow) {
        fail(st, "codes planned past their room");
        return;
    }
    put(st, b.b, static_cast<size_t>(b.n));
}

void draw_group(Emitter em, const std::vector<int>& order) {
    Workspace& ws = em.ws;
    ws.order = &order;
    for (size_t i = 0; i < order.size(); ++i) {
        const int p = order[i];
        ws.order_at = i;
        if (failed(em.st)) return;
        if (!ws.todo(p)) continue;
        const VtxCell& t = ws.want[static_cast<size_t>(p)];
        if (t.part != 0) {
            if (const std::optional<Unit> u = unit_of(p, t)) {
                const int anchor = pos_of(u->ar, u->ac);
                if (ws.todo(anchor) && same_cell(ws.want[static_cast<size_t>(anchor)], u->a)) continue;
            }
        }
        draw_cell(em, p);
    }
    // Parts left waiting for a cursor cell drawn by another group.
    for (size_t i = 0; i < order.size(); ++i) {
        ws.order_at = i;
        if (failed(em.st)) return;
        draw_cell(em, order[i]);
    }
    ws.order = nullptr;
}

bool move_to(Emitter em, int row, int col) {
    const VtxDecoder& out = em.st.out;
    if (out.screen.row == row && out.screen.col == col) return true;
    const MoveOptions moves = move_options(out, row, col);
    VtxDecoder& sc = em.ws.scratch;
    int best = -1;
    for (int i = 0; i < moves.n; ++i) {
        restore_control(sc, out);
        if (!feed(sc, moves.opt[i])) continue;
        if (sc.screen.row != row || sc.screen.col != col || sc.screen.scrolls != out.screen.scrolls) continue;
        if (best < 0 || moves.opt[i].n < moves.opt[best].n) best = i;
    }
    if (best < 0) return false;
    put(em.st, moves.opt[best]);
    return true;
}

bool reach_attrs(Emitter em, const VtxDecoder& target) {
    const VtxDecoder& out = em.st.out;
    VtxDecoder& sc = em.ws.scratch;
    const VtxAttrs& t = target.control.attrs;
    if (out.control.attrs == t) return true;
    const auto reaches = [&](const Bytes& b) {
        restore_control(sc, out);
        return feed(sc, b) && sc.control.attrs == t;
    };
    std::optional<Bytes> best;
    for (int with_us = 0; with_us < 2; ++with_us) {
        for (int force = 0; force < 2; ++force) {
            restore_control(sc, out);
            const Bytes move = with_us ? us_move(target.screen.row, target.screen.col) : Bytes{};
            feed(sc, move);
            const VtxAttrs s = sc.control.attrs;
            Bytes b = move;
            b.add(attr_codes(s, attrs_want(t, force != 0, false)));
            if (!reaches(b)) {
                // The waiting state may still need a zone code to arm it.
                b = move;
                b.add(attr_codes(s, attrs_want(t, force != 0, true)));
                if (!reaches(b)) continue;
            }
            if (sc.screen.row != target.screen.row || sc.screen.col != target.screen.col) continue;
            if (!best || b.n < best->n) best = b;
        }
    }
    if (!best) return false;
    put(em.st, *best);
    return true;
}

int mode_value(const VtxScreen& s, int mode) {
    switch (mode) {
    case M_CURSOR: return s.cursor_on;
    case M_ROLL: return s.roll;
    case M_MASK: return s.mask;
    default: return 0;
    }
}

void set_mode(EmitState& st, int mode, int value) {
    put(st, mode_code(mode, value));
    st.known[mode] = value;
}

void sync_modes(EmitState& st, const VtxScreen& target, const bool seen[M_COUNT]) {
    for (int m = M_CURSOR; m <= M_MASK; ++m) {
        const int v = mode_value(target, m);
        if (mode_value(st.out.screen, m) != v || (seen[m] && st.known[m] != v)) set_mode(st, m, v);
    }
    for (int i = st.out.screen.bells; i < target.bells; ++i) put1(st, BEL);
}

}  // namespace vtxpack
