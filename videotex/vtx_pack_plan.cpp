// The packer's plan. Memory stays that of a few screens whatever the page:
// keep-order reads each segment twice, once to learn which writes last for
// its end and once to draw them; redraw reads it once and draws, at each
// barrier, the cells that changed since the last one.
#include "videotex/vtx_pack_plan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "videotex/vtx_pack_emit.h"
#include "videotex/vtx_pack_read.h"

namespace vtxpack {

namespace {

// Redraw: the cells that may differ between the rewrite and the original,
// since the last barrier (where both were the same).
struct Dirty {
    bool mark[CELLS] = {};
    std::vector<int> list;
    void add(int p) {
        if (mark[p]) return;
        mark[p] = true;
        list.push_back(p);
    }
    void add_all() {
        for (int p = 0; p < CELLS; ++p) add(p);
    }
    void clear() {
        for (int p : list) mark[p] = false;
        list.clear();
    }
};

// Everything one rewrite works with: a few screens, on the heap.
struct Work {
    EmitState st;
    Workspace ws;
    VtxDecoder orig;     // the original, fed up to the token being handled
    size_t fed = 0;
    PageReader page;     // the tokens being drawn
    PageReader ahead;    // keep-order: the same tokens, a segment ahead
    uint64_t ahead_count = 0;
    SegmentLife life;
    Dirty dirty;
    std::vector<int> group;  // keep-order: the cells of consecutive writes, in the page's order
    std::vector<int> cells;  // redraw: the cells a trial draws, in row order
    std::vector<int> all_cells;  // every cell, in row order
    bool page_known = false;     // every page cell of the original was drawn

    Work() : all_cells(CELLS) {
        for (int p = 0; p < CELLS; ++p) all_cells[static_cast<size_t>(p)] = p;
    }
};

// A copy of the rewrite for trying one way to draw, its bytes empty (the
// bytes so far can be long, and stay where they are).
EmitState trial_of(EmitState& st) {
    std::vector<uint8_t> kept;
    kept.swap(st.bytes);
    EmitState t = st;
    st.bytes.swap(kept);
    t.crossing_mattered = false;
    return t;
}

// Takes the way tried: its state, and its bytes after the ones so far.
void adopt(EmitState& st, EmitState&& t) {
    std::vector<uint8_t> all = std::move(st.bytes);
    all.insert(all.end(), t.bytes.begin(), t.bytes.end());
    st = std::move(t);
    st.bytes = std::move(all);
}

// Marks the cells of `from` (row order) that differ from the original, and
// draws them.
void draw_differences(Emitter em, const VtxDecoder& orig, const std::vector<int>& from, std::vector<int>& cells) {
    em.ws.new_group();
    cells.clear();
    for (int p : from)
        if (!same_cell(cell_at(em.st.out, p), cell_at(orig, p))) {
            em.ws.set_todo(p, cell_at(orig, p));
            cells.push_back(p);
        }
    draw_group(em, cells);
}

// Whether every page cell of the original is known: only then may a redraw
// clear the screen.
bool page_known(const VtxDecoder& orig) {
    for (int p = pos_of(1, 1); p < CELLS; ++p)
        if (cell_at(orig, p).kind == KIND_UNKNOWN) return false;
    return true;
}

// Whether a redraw on a cleared screen cannot be shorter than `best` codes.
// Two floors, each from what one drawing code can do after the FF:
// - it draws at most 63/2 cells (a REP of 63 is two codes), so the cells
//   that must change give one;
// - it paints at most two stretches of the screen in reading order (a REP
//   that goes round from (24,40) to (1,1), a big character's two rows), each
//   adding at most three runs of equal cells (a big character's two parts
//   differ), so the runs the page has beyond those of the cleared screen
//   give the other.
// Counting stops as soon as a floor reaches `best`.
bool clear_cannot_win(const VtxDecoder& out, const VtxDecoder& orig, size_t best) {
    VtxCell cleared{};
    cleared.kind = VTX_MOSAIC;
    cleared.set = VTX_G1;
    cleared.code = SP;
    cleared.fg = 7;
    const auto after_ff = [&](int p) -> const VtxCell& { return p < pos_of(1, 1) ? cell_at(out, p) : cleared; };
    size_t start_runs = 1;
    for (int p = 1; p <= pos_of(1, 1); ++p)
        if (!same_cell(after_ff(p - 1), after_ff(p))) ++start_runs;
    size_t cells = 0, runs = 1;
    for (int p = 0; p < CELLS; ++p) {
        if (!same_cell(after_ff(p), cell_at(orig, p))) {
            ++cells;
            if (1 + (2 * cells + static_cast<size_t>(REP_MAX) - 1) / static_cast<size_t>(REP_MAX) >= best) return true;
        }
        if (p > 0 && !same_cell(cell_at(orig, p - 1), cell_at(orig, p))) {
            ++runs;
            if (runs > start_runs && 1 + (runs - start_runs + 5) / 6 >= best) return true;
        }
    }
    return false;
}

// One way to draw the segment's differences, on a copy of the rewrite: on
// the screen as it is or cleared, REP runs stopping at cells still to draw
// or crossing them.
EmitState run_trial(Work& w, bool clear, bool cross) {
    EmitState t = trial_of(w.st);
    t.cross_todo = cross;
    Emitter em{t, w.ws};
    if (clear) {
        put1(t, FF);
        draw_differences(em, w.orig, w.all_cells, w.cells);
    } else {
        std::sort(w.dirty.list.begin(), w.dirty.list.end());
        draw_differences(em, w.orig, w.dirty.list, w.cells);
    }
    return t;
}

// Both ways of running REP, the first kept unless the second is shorter.
// Without a run stopped at a cell still to draw, crossing such cells draws
// the same codes and is not tried.
void try_trials(Work& w, bool clear, std::optional<EmitState>& best) {
    EmitState t = run_trial(w, clear, false);
    const bool crossing = t.crossing_mattered;
    if (!failed(t) && (!best || t.bytes.size() < best->bytes.size())) best = std::move(t);
    if (!crossing) return;
    EmitState c = run_trial(w, clear, true);
    if (!failed(c) && (!best || c.bytes.size() < best->bytes.size())) best = std::move(c);
}

// Redraw: the cells of the segment's final state that differ from the
// terminal's, drawn row by row, on the screen as it is or cleared; REP runs
// that stop at the first other cell, or that cross cells drawn over later
// (a band, then its text): the shortest way wins. A cleared screen is not
// tried when it cannot be shorter than the way found.
void redraw_segment(Work& w, bool page_hid_cursor) {
    EmitState& st = w.st;
    const VtxDecoder& orig = w.orig;
    if (page_hid_cursor && st.known[M_CURSOR] != 0 && st.out.screen.cursor_on) set_mode(st, M_CURSOR, 0);
    bool differs = false;
    for (int p : w.dirty.list)
        if (!same_cell(cell_at(st.out, p), cell_at(orig, p))) differs = true;
    if (!differs) return;
    std::optional<EmitState> best;
    try_trials(w, false, best);
    // Cells never become unknown again once drawn: a known page stays known.
    w.page_known = w.page_known || page_known(orig);
    if (w.page_known && !(best && clear_cannot_win(st.out, orig, best->bytes.size()))) try_trials(w, true, best);
    if (!best) {
        fail(st, "no way found to redraw a segment");
        return;
    }
    best->cross_todo = true;
    adopt(st, std::move(*best));
}

// Before a barrier: the terminal as the original has it at that point.
void sync_barrier(Work& w, const Token& t, const std::vector<uint8_t>& bytes) {
    Emitter em{w.st, w.ws};
    const VtxDecoder& orig = w.orig;
    const bool none[M_COUNT] = {};
    sync_modes(w.st, orig.screen, none);
    if (!move_to(em, orig.screen.row, orig.screen.col)) {
        fail(w.st, "the cursor could not reach a barrier");
        return;
    }
    if (t.level == L_FULL) {
        if (!reach_attrs(em, orig)) {
            fail(w.st, "the attributes could not be brought to a barrier's");
            return;
        }
        if (bytes[0] == REP && w.st.out.control.last != orig.control.last)
            fail(w.st, "REP at a barrier would repeat another character");
    }
    if (std::memcmp(w.st.out.screen.cells, orig.screen.cells, sizeof orig.screen.cells) != 0)
        fail(w.st, "the screen differs at a barrier");
}

void catch_up(Work& w, size_t upto) {
    for (; w.fed < upto; ++w.fed) vtx_feed(w.orig, w.page.in[w.fed]);
}

// After a barrier both terminals got the same codes: they differ only where
// the barrier left them different.
void mark_barrier_differences(Work& w) {
    w.dirty.clear();
    for (int r = 0; r < VTX_ROWS; ++r) {
        if (std::memcmp(w.st.out.screen.cells[r], w.orig.screen.cells[r], sizeof w.orig.screen.cells[r]) == 0)
            continue;
        for (int c = 1; c <= VTX_COLS; ++c)
            if (!same_cell(cell_at(w.st.out, pos_of(r, c)), cell_at(w.orig, pos_of(r, c)))) w.dirty.add(pos_of(r, c));
    }
}

struct Page {
    VtxPackMode mode;
    bool seen[M_COUNT] = {};  // redraw: the modes the page set since the last barrier
    bool hid_cursor = false;  // redraw: the page hid the cursor since the last barrier
};

void flush_group(Work& w) {
    if (w.group.empty()) return;
    draw_group(Emitter{w.st, w.ws}, w.group);
    w.group.clear();
}

void on_barrier(Work& w, Page& pg, const Token& t) {
    if (pg.mode == VTX_PACK_REDRAW) {
        redraw_segment(w, pg.hid_cursor);
        sync_modes(w.st, w.orig.screen, pg.seen);
        std::memset(pg.seen, 0, sizeof pg.seen);
        pg.hid_cursor = false;
    }
    if (failed(w.st)) return;
    sync_barrier(w, t, w.page.bytes);
    if (failed(w.st)) return;
    if (t.photo) {
        // Copied byte for byte; neither terminal decodes it.
        w.st.bytes.insert(w.st.bytes.end(), w.page.bytes.begin(), w.page.bytes.end());
        w.fed = t.in_end;
    } else {
        put(w.st, w.page.bytes.data(), w.page.bytes.size());
        catch_up(w, t.in_end);
    }
    if (pg.mode == VTX_PACK_REDRAW) mark_barrier_differences(w);
}

void on_token(Work& w, Page& pg, const Token& t, uint64_t index) {
    const bool keep = pg.mode == VTX_PACK_KEEP_ORDER;
    switch (t.kind) {
    case T_WRITE:
        for (const Change& c : w.page.changes) {
            if (!keep) {
                w.dirty.add(c.pos);
                continue;
            }
            if (w.life.writer[c.pos] != index) continue;  // drawn over later in the segment
            if (w.group.empty()) w.ws.new_group();
            w.ws.set_todo(c.pos, c.cell);
            w.group.push_back(c.pos);
        }
        break;
    case T_CLEAR:
        if (keep && w.life.live_clear == index) put1(w.st, FF);
        if (!keep) w.dirty.add_all();
        break;
    case T_MODE:
        if (keep) {
            if (t.mode == M_BELL || w.st.known[t.mode] != t.value) set_mode(w.st, t.mode, t.value);
        } else {
            pg.seen[t.mode] = true;
            if (t.mode == M_CURSOR && t.value == 0) pg.hid_cursor = true;
        }
        break;
    default: break;
    }
}

void finish(Work& w, Page& pg) {
    flush_group(w);
    if (failed(w.st)) return;
    catch_up(w, w.page.n);
    if (pg.mode == VTX_PACK_REDRAW) redraw_segment(w, pg.hid_cursor);
    if (failed(w.st)) return;
    sync_modes(w.st, w.orig.screen, pg.seen);
    if (!move_to(Emitter{w.st, w.ws}, w.orig.screen.row, w.orig.screen.col))
        fail(w.st, "the cursor could not reach its final place");
}

}  // namespace

}  // namespace vtxpack

VtxRewrite vtx_pack_rewrite(const uint8_t* in, size_t n, VtxPackMode mode) {
    using namespace vtxpack;
    const auto w = std::make_unique<Work>();
    emit_start(w->st, w->ws);
    w->ws.in_order = mode == VTX_PACK_KEEP_ORDER;
    reset_unknown(w->orig);
    reader_start(w->page, in, n);
    reader_start(w->ahead, in, n);
    Page pg{mode};
    bool segment_start = true;
    uint64_t index = 0;
    Token t;
    while (!failed(w->st)) {
        if (segment_start && mode == VTX_PACK_KEEP_ORDER) scan_segment(w->ahead, w->ahead_count, w->life);
        segment_start = false;
        if (!read_token(w->page, t)) break;
        if (t.kind != T_WRITE && t.kind != T_DROP) flush_group(*w);
        if (failed(w->st)) break;
        if (t.kind == T_BARRIER) {
            // `orig` stands just before the barrier: every earlier token
            // fed it up to its own end.
            on_barrier(*w, pg, t);
            segment_start = true;
        } else {
            catch_up(*w, t.in_end);
            on_token(*w, pg, t, index);
        }
        ++index;
    }
    if (!failed(w->st)) finish(*w, pg);
    VtxRewrite r;
    if (w->st.failure) r.refusal = *w->st.failure;
    r.codes = std::move(w->st.bytes);
    return r;
}
