#pragma once
// The packer's emitter: the codes that draw given cells, planned on a
// scratch copy of the decoder (the cheapest move and attribute codes that
// make the decoder draw exactly that cell), so the rewrite follows the
// decoder's own rules.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "videotex/vtx_model.h"
#include "videotex/vtx_pack_read.h"

namespace vtxpack {

// A few codes planned together (a move, attributes, a character). Its room
// holds the longest plan with a wide margin; a code added past it makes the
// whole plan refused (`overflow`), never a shorter one.
struct Bytes {
    static constexpr int ROOM = 64;
    uint8_t b[ROOM];
    int n = 0;
    bool overflow = false;
    void add(uint8_t x) {
        if (n < ROOM)
            b[n++] = x;
        else
            overflow = true;
    }
    void add(const Bytes& o) {
        for (int i = 0; i < o.n; ++i) add(o.b[i]);
        overflow = overflow || o.overflow;
    }
};

// Feeds `b` to `d`; false (nothing fed) for a plan that overflowed.
bool feed(VtxDecoder& d, const Bytes& b);

// The rewrite so far: its bytes and the terminal as they leave it. A trial
// works on a copy (its bytes empty) and is adopted or dropped.
struct EmitState {
    VtxDecoder out;
    std::vector<uint8_t> bytes;
    std::optional<const char*> failure;  // the first reason the rewrite failed, once it has
    std::optional<int> known[M_COUNT];   // each mode as the rewrite last set it, once it has
    bool cross_todo = true;  // REP runs may cross cells still to draw
    // A REP run stopped at a cell still to draw: with `cross_todo` the
    // run would have gone on, so the other choice may draw differently.
    bool crossing_mattered = false;
};

// What trials share, and the cells still to draw in the current group.
struct Workspace {
    VtxDecoder scratch;     // trials
    VtxDecoder after_move;  // a trial's state after its move, tried with each set of attributes
    std::vector<uint32_t> todo_gen = std::vector<uint32_t>(CELLS, 0);
    std::vector<VtxCell> want = std::vector<VtxCell>(CELLS);
    uint32_t gen = 1;  // the current group's mark in todo_gen (0: done)
    // Keep-order: the group's cells in drawing order, and where drawing is;
    // REP then takes only the cells that come next anyway.
    bool in_order = false;
    const std::vector<int>* order = nullptr;
    size_t order_at = 0;

    bool todo(int p) const { return todo_gen[static_cast<size_t>(p)] == gen; }
    void set_todo(int p, const VtxCell& c) {
        todo_gen[static_cast<size_t>(p)] = gen;
        want[static_cast<size_t>(p)] = c;
    }
    void done(int p) { todo_gen[static_cast<size_t>(p)] = 0; }
    void new_group() { ++gen; }
};

struct Emitter {
    EmitState& st;
    Workspace& ws;
};

void emit_start(EmitState& st, Workspace& ws);
void fail(EmitState& st, const char* reason);
inline bool failed(const EmitState& st) { return st.failure.has_value(); }

void put(EmitState& st, const uint8_t* b, size_t n);
void put(EmitState& st, const Bytes& b);
inline void put1(EmitState& st, uint8_t b) { put(st, &b, 1); }

// Draws the cells marked to do, in `order` (each cell still to draw
// appears in it). A part of a big character whose cursor cell is still to
// draw with it waits for that cell.
void draw_group(Emitter em, const std::vector<int>& order);

// The cheapest move to (row, col); false if none reaches it.
bool move_to(Emitter em, int row, int col);

// Attribute codes that bring the terminal's attributes to `target`'s (its
// cursor place too, when a positioning is the cheaper way); false if none do.
bool reach_attrs(Emitter em, const VtxDecoder& target);

int mode_value(const VtxScreen& s, int mode);
void set_mode(EmitState& st, int mode, int value);
// Brings the modes to `target`'s; `seen` marks the modes the page set in the
// part just drawn, which are sent even when the terminal already has them
// (the page's own start state is not known on a real terminal).
void sync_modes(EmitState& st, const VtxScreen& target, const bool seen[M_COUNT]);

}  // namespace vtxpack
