#include "videotex/vtx_compare.h"

#include <cstdio>
#include <cstring>

namespace {
// A downloaded glyph counts by its dots: two cells drawn from the same code
// of two screens whose downloads differ do not look the same.
bool same_glyph(const VtxShown& x, const VtxShown& y) {
    return x.drcs == y.drcs && std::memcmp(x.glyph, y.glyph, VTX_DRCS_ROWS) == 0;
}

// The first code whose downloaded glyph differs (defined in one screen only,
// or other dots), as set * 256 + code; -1 when the sets are the same.
int drcs_difference(const VtxDrcs& a, const VtxDrcs& b) {
    for (int set = 0; set < VTX_DRCS_SETS; ++set)
        for (int i = 0; i < VTX_DRCS_COUNT; ++i) {
            // Dots are compared only when both sides define the code. The result packs set and
            // code: set 1, code 0x21 gives 0x121, which callers split with >> 8 and & 0xFF.
            if (a.defined[set][i] != b.defined[set][i] ||
                (a.defined[set][i] && std::memcmp(a.glyph[set][i], b.glyph[set][i], VTX_DRCS_ROWS) != 0))
                return set * 256 + VTX_DRCS_FIRST + i;
        }
    return -1;
}
// One line per field of a cell, so a field added to the model is compared
// by adding it here.
#define VTX_CELL_FIELDS(X) \
    X(kind)                \
    X(set)                 \
    X(code)                \
    X(accent)              \
    X(fg)                  \
    X(bg)                  \
    X(flash)               \
    X(inverse)             \
    X(separated)           \
    X(underline)           \
    X(conceal)             \
    X(size)                \
    X(part)                \
    X(drcs)

// The name of the first field in which the cells differ, nullptr if none.
const char* cell_difference(const VtxCell& a, const VtxCell& b, int* va, int* vb) {
// Each listed field becomes one test that returns at the first mismatch, so list order decides
// which field is named. The name is a string literal and outlives the call; va and vb stay
// untouched when the cells match.
#define VTX_CELL_CMP(f)              \
    if (a.f != b.f) {                \
        *va = static_cast<int>(a.f); \
        *vb = static_cast<int>(b.f); \
        return #f;                   \
    }
    VTX_CELL_FIELDS(VTX_CELL_CMP)
#undef VTX_CELL_CMP
    return nullptr;
}
}  // namespace

const char* vtx_model_difference(const VtxScreen& a, const VtxScreen& b, char* buf, int size) {
    const size_t n = static_cast<size_t>(size);
    // The empty string means "no difference", so it is set before any test; size must be at least
    // 1.
    buf[0] = '\0';
    for (int r = 0; r < VTX_ROWS; ++r)
        for (int c = 0; c < VTX_COLS; ++c) {
            int va = 0, vb = 0;
            if (const char* f = cell_difference(a.cells[r][c], b.cells[r][c], &va, &vb)) {
                // Columns print from 1 as the cursor counts them: cells[5][11] is "cell 05,12".
                std::snprintf(buf, n, "cell %02d,%02d: %s %d/%d", r, c + 1, f, va, vb);
                return buf;
            }
        }
    // rows_written and scrolls are left out: they record how the page was drawn, not its state.
    const struct {
        const char* what;
        int x, y;
    } fields[] = {
        {"cursor row", a.row, b.row},         {"cursor column", a.col, b.col},
        {"cursor shown", a.cursor_on, b.cursor_on}, {"roll mode", a.roll, b.roll},
        {"whole-screen mask", a.mask, b.mask}, {"bells", a.bells, b.bells},
    };
    for (const auto& f : fields)
        if (f.x != f.y) {
            std::snprintf(buf, n, "%s %d/%d", f.what, f.x, f.y);
            return buf;
        }
    const int glyph = drcs_difference(a.drcs, b.drcs);
    if (glyph >= 0) std::snprintf(buf, n, "downloaded G'%d glyph %02X", glyph >> 8, glyph & 0xFF);
    return buf;
}

bool vtx_same_model(const VtxScreen& a, const VtxScreen& b) {
    char buf[128];
    // Only the first character matters, so a truncated message cannot change the answer.
    return vtx_model_difference(a, b, buf, sizeof buf)[0] == '\0';
}

const char* vtx_screen_difference(const VtxScreen& a, const VtxScreen& b, char* buf, int size) {
    buf[0] = '\0';
    VtxShown ra[VTX_COLS], rb[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(a, r, ra);
        vtx_resolve_row(b, r, rb);
        for (int c = 0; c < VTX_COLS; ++c) {
            if (ra[c] != rb[c]) {
                std::snprintf(buf, static_cast<size_t>(size),
                              "row %d col %d: code %02X/%02X kind %d/%d fg %d/%d bg %d/%d%s", r, c + 1, ra[c].code,
                              rb[c].code, ra[c].kind, rb[c].kind, ra[c].fg, rb[c].fg, ra[c].bg, rb[c].bg,
                              same_glyph(ra[c], rb[c]) ? "" : " downloaded glyph");
                return buf;
            }
        }
    }
    if (a.row != b.row || a.col != b.col || a.cursor_on != b.cursor_on) {
        std::snprintf(buf, static_cast<size_t>(size), "cursor (%d,%d)%s / (%d,%d)%s", a.row, a.col,
                      a.cursor_on ? " on" : " off", b.row, b.col, b.cursor_on ? " on" : " off");
        return buf;
    }
    if (a.mask != b.mask) {
        std::snprintf(buf, static_cast<size_t>(size), "mask %d/%d", a.mask, b.mask);
        return buf;
    }
    const int glyph = drcs_difference(a.drcs, b.drcs);
    if (glyph >= 0) std::snprintf(buf, static_cast<size_t>(size), "downloaded G'%d glyph %02X", glyph >> 8, glyph & 0xFF);
    return buf;
}

bool vtx_same_screen(const VtxScreen& a, const VtxScreen& b) {
    char buf[128];
    return vtx_screen_difference(a, b, buf, sizeof buf)[0] == '\0';
}
