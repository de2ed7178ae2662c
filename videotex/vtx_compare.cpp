#include "videotex/vtx_compare.h"

#include <cstdio>

namespace {
bool same_cell(const VtxShown& x, const VtxShown& y) {
    return x.kind == y.kind && x.set == y.set && x.code == y.code && x.accent == y.accent && x.fg == y.fg &&
           x.bg == y.bg && x.flash == y.flash && x.underline == y.underline && x.inverse == y.inverse &&
           x.conceal == y.conceal && x.separated == y.separated && x.size == y.size && x.part == y.part;
}
}  // namespace

const char* vtx_screen_difference(const VtxScreen& a, const VtxScreen& b, char* buf, int size) {
    buf[0] = '\0';
    VtxShown ra[VTX_COLS], rb[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(a, r, ra);
        vtx_resolve_row(b, r, rb);
        for (int c = 0; c < VTX_COLS; ++c) {
            if (!same_cell(ra[c], rb[c])) {
                std::snprintf(buf, static_cast<size_t>(size),
                              "row %d col %d: code %02X/%02X kind %d/%d fg %d/%d bg %d/%d", r, c + 1, ra[c].code,
                              rb[c].code, ra[c].kind, rb[c].kind, ra[c].fg, rb[c].fg, ra[c].bg, rb[c].bg);
                return buf;
            }
        }
    }
    if (a.row != b.row || a.col != b.col || a.cursor_on != b.cursor_on) {
        std::snprintf(buf, static_cast<size_t>(size), "cursor (%d,%d)%s / (%d,%d)%s", a.row, a.col,
                      a.cursor_on ? " on" : " off", b.row, b.col, b.cursor_on ? " on" : " off");
        return buf;
    }
    if (a.mask != b.mask) std::snprintf(buf, static_cast<size_t>(size), "mask %d/%d", a.mask, b.mask);
    return buf;
}

bool vtx_same_screen(const VtxScreen& a, const VtxScreen& b) {
    char buf[128];
    return vtx_screen_difference(a, b, buf, sizeof buf)[0] == '\0';
}
