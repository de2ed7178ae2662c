/*
 * Settles how pictures are drawn and the size of a cell by merging an environment value, the
 * terminal's answers and the window's pixel size into one TermGraphics.
 */
#include "console/term_graphics.h"

#include <cstring>

void term_graphics_from_env(TermGraphics& g, const char* value) {
    if (value == nullptr) return;
    if (std::strcmp(value, "sixel") == 0) {
        g.kind = TermGraphicsKind::SIXEL;
    } else if (std::strcmp(value, "kitty") == 0) {
        g.kind = TermGraphicsKind::KITTY;
    } else if (std::strcmp(value, "text") == 0) {
        g.kind = TermGraphicsKind::TEXT;
    } else {
        return;
    }
    g.forced = true;
}

void term_graphics_answer(TermGraphics& g, const TermReplies& r) {
    if (r.cell_width > 0 && r.cell_height > 0) {
        g.cell_width = r.cell_width;
        g.cell_height = r.cell_height;
    }
    if (r.kitty) g.kitty = true;
    // Without attributes in the reply, the earlier sixel answer stays; kitty, once true, is not
    // taken back.
    if (r.attributes) g.sixel = r.sixel;
    if (g.forced) return;
    g.kind = g.kitty ? TermGraphicsKind::KITTY : g.sixel ? TermGraphicsKind::SIXEL : TermGraphicsKind::TEXT;
}

void term_graphics_window(TermGraphics& g, int cols, int rows, int x_pixels, int y_pixels) {
    if (cols <= 0 || rows <= 0 || x_pixels <= 0 || y_pixels <= 0) return;
    // Whole pixels: 805 over 80 columns give 10.
    g.cell_width = x_pixels / cols;
    g.cell_height = y_pixels / rows;
}
