/*
 * Turns a decoded videotex page into terminal cells, and terminal cells into ANSI text. Drawing
 * resolves the page row by row, takes colours and visibility from vtx_look and fills the caller's
 * grid. The text writer is a separate pass over such a grid, and reduces the colours to what the
 * chosen mode can carry. Neither pass keeps state between calls.
 */
#include "videotex/vtx_term.h"

#include <cstdlib>
#include <cstring>

#include "console/term_cell.h"
#include "videotex/vtx_chars.h"
#include "videotex/vtx_render.h"

void vtx_draw_term(const VtxScreen& s, const VtxTermOptions& opt, TermCell* grid, int cols, int rows, int x0,
                   int y0) {
    VtxShown row[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        const int y = y0 + r;
        if (y < 0 || y >= rows) continue;
        vtx_resolve_row(s, r, row);
        for (int c = 0; c < VTX_COLS; ++c) {
            const int x = x0 + c;
            if (x < 0 || x >= cols) continue;
            const VtxShown& cell = row[c];
            const VtxLook look = vtx_look(cell, s.mask, opt.reveal, opt.flash_on);
            TermCell out{U' ', vtx_rgb(look.fg, opt.grey), vtx_rgb(look.bg, opt.grey), TERM_RGB};
            const bool big = cell.size != VTX_NORMAL;
            const bool right_part = (cell.part & VTX_PART_RIGHT) != 0;
            const bool top_part = (cell.part & VTX_PART_TOP) != 0;
            // A cell that fails this test stays a blank in its background colour, without bold or
            // underline, so hidden text leaves no trace.
            if (look.dots && !right_part) {
                out.ch = vtx_cell_char(cell);
                if (big) out.flags |= TERM_BOLD;
                // The top part goes without the bar, so a tall character is underlined in its
                // lower row only.
                if (cell.underline && !top_part) out.flags |= TERM_UNDERLINE;
            }
            // s.col counts from 1 and c from 0: column 1 marks c = 0.
            const bool cursor = opt.show_cursor && s.cursor_on && r == s.row && c + 1 == s.col;
            if (cursor) {
                // The cursor: the cell in inverse, white on black where its
                // colours are the same.
                if (out.fg == out.bg) {
                    out.fg = 0x000000;
                    out.bg = 0xFFFFFF;
                } else {
                    const uint32_t t = out.fg;
                    out.fg = out.bg;
                    out.bg = t;
                }
            }
            grid[static_cast<size_t>(y) * static_cast<size_t>(cols) + static_cast<size_t>(x)] = out;
        }
    }
}

namespace {

// Kept in ANSI code order, as 0xRRGGBB (1 red, 4 blue, 8 to 15 bright), because append_colour
// computes the code from the index.
constexpr uint32_t PALETTE_16[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                     0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                     0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

// Left squared, since only comparisons use it; the largest value, 3 * 255 * 255 = 195075, fits an
// int.
int distance(uint32_t a, uint32_t b) {
    const int dr = red(a) - red(b), dg = green(a) - green(b), db = blue(a) - blue(b);
    return dr * dr + dg * dg + db * db;
}

void append_int(std::string& out, int v) { out += std::to_string(v); }

// Appends the colour parameters only; the caller writes the escape, the separators and the final
// 'm'.
void append_colour(std::string& out, uint32_t rgb, bool background, VtxColourMode mode) {
    switch (mode) {
    case VTX_COLOUR_24BIT:
        out += background ? "48;2;" : "38;2;";
        append_int(out, red(rgb));
        out += ';';
        append_int(out, green(rgb));
        out += ';';
        append_int(out, blue(rgb));
        break;
    case VTX_COLOUR_256:
        out += background ? "48;5;" : "38;5;";
        append_int(out, nearest_256_colour(rgb));
        break;
    default: {
        const int i = vtx_nearest_16(rgb);
        // The bright half has its own code range: index 12 as a background gives 100 + 4 = 104,
        // index 4 gives 44.
        append_int(out, (i < 8 ? (background ? 40 : 30) : (background ? 100 : 90)) + (i & 7));
        break;
    }
    }
}

}  // namespace

// On a tie the lower index stays. 0xFF0000 gives 1: 0xAA0000 is 85 * 85 = 7225 away, 0xFF5555
// twice that.
int vtx_nearest_16(uint32_t rgb) {
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (distance(rgb, PALETTE_16[i]) < distance(rgb, PALETTE_16[best])) best = i;
    return best;
}

VtxColourMode vtx_colour_mode_from_env() {
    const char* ct = std::getenv("COLORTERM");
    // COLORTERM is asked first and must match exactly; TERM need only contain its mark, as in
    // "xterm-256color".
    if (ct != nullptr && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0))
        return VTX_COLOUR_24BIT;
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strstr(term, "256color") != nullptr) return VTX_COLOUR_256;
    return VTX_COLOUR_16;
}

std::string vtx_ansi_rows(const TermCell* grid, int cols, int rows, VtxColourMode mode) {
    std::string out;
    for (int y = 0; y < rows; ++y) {
        bool have = false;
        TermCell prev{};
        for (int x = 0; x < cols; ++x) {
            const TermCell& c = grid[static_cast<size_t>(y) * static_cast<size_t>(cols) + static_cast<size_t>(x)];
            // A sequence is written only where the look changes. Each starts with 0, which clears
            // the old attributes, so flags that went off need no code of their own. The reset
            // ending a row makes `have` start false on the next.
            if (!have || c.fg != prev.fg || c.bg != prev.bg || c.flags != prev.flags) {
                out += "\x1b[0";
                if (c.flags & TERM_BOLD) out += ";1";
                if (c.flags & TERM_UNDERLINE) out += ";4";
                if (c.flags & TERM_BLINK) out += ";5";
                if (c.flags & TERM_INVERSE) out += ";7";
                out += ';';
                append_colour(out, c.fg, false, mode);
                out += ';';
                append_colour(out, c.bg, true, mode);
                out += 'm';
                prev = c;
                have = true;
            }
            vtx_append_utf8(out, c.ch);
        }
        out += "\x1b[0m\n";
    }
    return out;
}
