#include "videotex/vtx_compare.h"

#include <cstdio>

namespace {

// One line per field, so a field added to the model is added here once.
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
    X(part)

const char* first_cell_difference(const VtxCell& a, const VtxCell& b, int* va, int* vb) {
#define VTX_CELL_CMP(f)               \
    if (a.f != b.f) {                 \
        *va = static_cast<int>(a.f);  \
        *vb = static_cast<int>(b.f);  \
        return #f;                    \
    }
    VTX_CELL_FIELDS(VTX_CELL_CMP)
#undef VTX_CELL_CMP
    return nullptr;
}

bool differ(std::string* why, const char* what, int a, int b) {
    if (why != nullptr) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s: %d / %d", what, a, b);
        *why = buf;
    }
    return false;
}

}  // namespace

bool vtx_same_cell(const VtxCell& a, const VtxCell& b) {
    int va = 0, vb = 0;
    return first_cell_difference(a, b, &va, &vb) == nullptr;
}

bool vtx_same_screen(const VtxScreen& a, const VtxScreen& b, std::string* why) {
    for (int r = 0; r < VTX_ROWS; ++r) {
        for (int c = 0; c < VTX_COLS; ++c) {
            int va = 0, vb = 0;
            if (const char* f = first_cell_difference(a.cells[r][c], b.cells[r][c], &va, &vb)) {
                char what[64];
                std::snprintf(what, sizeof what, "cell %02d,%02d: %s", r, c + 1, f);
                return differ(why, what, va, vb);
            }
        }
    }
    if (a.row != b.row) return differ(why, "cursor row", a.row, b.row);
    if (a.col != b.col) return differ(why, "cursor column", a.col, b.col);
    if (a.cursor_on != b.cursor_on) return differ(why, "cursor shown", a.cursor_on, b.cursor_on);
    if (a.roll != b.roll) return differ(why, "roll mode", a.roll, b.roll);
    if (a.mask != b.mask) return differ(why, "whole-screen mask", a.mask, b.mask);
    if (a.bells != b.bells) return differ(why, "bells", a.bells, b.bells);
    return true;
}
