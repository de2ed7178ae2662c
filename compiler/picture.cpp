/*
 * Reduces the picture to one average colour per mosaic block, then goes over the cells row by row,
 * left to right, settling each in turn. For a cell it tries the pairs of palette colours, gives
 * each of the six blocks to one of the pair, and stores the result in the drawing. With dithering,
 * the array of passed-on errors links the cells: a block's colour depends on the blocks settled
 * before it, so the order of the loops is part of the result.
 */
#include "compiler/picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compiler/drawing.h"
#include "videotex/vtx_chars.h"

namespace {

struct Rgb {
    double r, g, b;
};

// Reads the pixel as 0xRRGGBB and ignores the bits above: 0xFF8000 gives 255, 128, 0.
Rgb rgb_of(uint32_t p) {
    return Rgb{static_cast<double>(p >> 16 & 0xFF), static_cast<double>(p >> 8 & 0xFF), static_cast<double>(p & 0xFF)};
}

double distance2(const Rgb& a, const Rgb& b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The picture averaged over each block of a grid of w x h blocks (each block
// at least one pixel of the picture).
std::vector<Rgb> scaled(const VtxPicture& pic, int w, int h) {
    std::vector<Rgb> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int by = 0; by < h; ++by) {
        const int y0 = static_cast<int>(static_cast<long long>(by) * pic.height / h);
        // At least one row even when the picture has fewer rows than the grid, so the average
        // never divides by zero; blocks then share pixels. With 100 rows over 72 blocks, block 2
        // takes rows 2 and 3 (200/72 to 300/72). The long long keeps the product from overflowing.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(by + 1) * pic.height / h));
        for (int bx = 0; bx < w; ++bx) {
            const int x0 = static_cast<int>(static_cast<long long>(bx) * pic.width / w);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(bx + 1) * pic.width / w));
            Rgb sum{0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const Rgb p = rgb_of(pic.pixels[static_cast<size_t>(y) * static_cast<size_t>(pic.width) +
                                                    static_cast<size_t>(x)]);
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                }
            const double n = static_cast<double>((y1 - y0) * (x1 - x0));
            out[static_cast<size_t>(by) * static_cast<size_t>(w) + static_cast<size_t>(bx)] = Rgb{sum.r / n, sum.g / n, sum.b / n};
        }
    }
    return out;
}

// Passed-on errors can push a colour outside 0..255; cutting it back keeps them from piling up
// where no palette colour can absorb them.
Rgb clamped(const Rgb& c) {
    return Rgb{std::clamp(c.r, 0.0, 255.0), std::clamp(c.g, 0.0, 255.0), std::clamp(c.b, 0.0, 255.0)};
}

}  // namespace

bool picture_area_valid(const PictureArea& a) {
    // The last row counts itself: top 24 with 1 row ends on 24 and passes, with 2 rows it does
    // not.
    return a.rows >= 1 && a.cols >= 1 && a.top >= 1 && a.left >= 1 && a.top + a.rows - 1 <= VTX_ROWS - 1 &&
           a.left + a.cols - 1 <= VTX_COLS;
}

double picture_mosaics(const VtxPicture& pic, const PictureArea& area, bool dither, VtxScreen& drawing) {
    if (pic.width <= 0 || pic.height <= 0 || !picture_area_valid(area)) return 0;
    const int w = area.cols * 2, h = area.rows * 3;
    const std::vector<Rgb> base = scaled(pic, w, h);
    std::vector<Rgb> err(base.size(), Rgb{0, 0, 0});
    Rgb palette[8];
    // The index here is also the colour number stored in the cell.
    for (int i = 0; i < 8; ++i) palette[i] = rgb_of(vtx_rgb(static_cast<uint8_t>(i), false));
    const auto at = [w](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x); };
    // A block as it stands: the picture's, and the error passed on to it.
    const auto current = [&](int x, int y) {
        const Rgb& b = base[at(x, y)];
        const Rgb& e = err[at(x, y)];
        return clamped(Rgb{b.r + e.r, b.g + e.g, b.b + e.b});
    };
    double error_sum = 0;
    for (int row = 0; row < area.rows; ++row) {
        // Each row starts as if the paper before it were colour 0.
        uint8_t last_bg = 0;
        for (int col = 0; col < area.cols; ++col) {
            Rgb t[6];
            // Bit b is column b % 2, line b / 2 of the cell: in cell row 1, col 2, block 3 is x 5,
            // y 4.
            for (int b = 0; b < 6; ++b) t[b] = current(col * 2 + b % 2, row * 3 + b / 2);
            // The pair of colours that draws them best.
            int best_f = 0, best_g = 0;
            double best = -1;
            for (int f = 0; f < 8; ++f)
                for (int g = f; g < 8; ++g) {
                    double cost = 0;
                    for (const Rgb& c : t) cost += std::min(distance2(c, palette[f]), distance2(c, palette[g]));
                    if (best < 0 || cost < best) {
                        best = cost;
                        best_f = f;
                        best_g = g;
                    }
                }
            // Each block the nearer of the two, in order, its error passed on.
            uint8_t pattern = 0;
            double cell_error = 0;
            for (int b = 0; b < 6; ++b) {
                const int x = col * 2 + b % 2, y = row * 3 + b / 2;
                // Read again rather than taken from t: earlier blocks of this cell may have passed
                // error here since the pair was chosen.
                const Rgb c = current(x, y);
                const bool ink = distance2(c, palette[best_f]) <= distance2(c, palette[best_g]);
                const Rgb& shown = palette[ink ? best_f : best_g];
                if (ink) pattern = static_cast<uint8_t>(pattern | 1 << b);
                // Measured against the scaled picture, without the passed-on error, so the
                // returned figure is comparable with and without dithering.
                cell_error += distance2(base[at(x, y)], shown);
                if (!dither) continue;
                const Rgb e{c.r - shown.r, c.g - shown.g, c.b - shown.b};
                const auto pass = [&](int dx, int dy, double part) {
                    // Shares that fall off the area's sides or bottom are dropped; dy is never
                    // negative, so the top needs no test.
                    if (x + dx < 0 || x + dx >= w || y + dy >= h) return;
                    Rgb& n = err[at(x + dx, y + dy)];
                    n.r += e.r * part;
                    n.g += e.g * part;
                    n.b += e.b * part;
                };
                // The four shares add up to 16/16: an error of 32 goes on as 14, 6, 10 and 2.
                pass(1, 0, 7.0 / 16);
                pass(-1, 1, 3.0 / 16);
                pass(0, 1, 5.0 / 16);
                pass(1, 1, 1.0 / 16);
            }
            error_sum += std::sqrt(cell_error / 6);
            // One colour: bare paper of it, white ink (equal cells make runs).
            uint8_t fg = static_cast<uint8_t>(best_f), bg = static_cast<uint8_t>(best_g);
            // For the pair 2 and 5, pattern 0 leaves paper 5 and 0x3F gives paper 2.
            if (pattern == 0x3F || pattern == 0 || fg == bg) {
                bg = pattern == 0 ? bg : fg;
                fg = 7;
                pattern = 0;
            } else if (fg == last_bg) {
                // The paper of the cell before, when it can be: fewer codes.
                std::swap(fg, bg);
                // Swapped colours need the inverted pattern to show the same blocks: 0x05 becomes
                // 0x3A.
                pattern = static_cast<uint8_t>(~pattern & 0x3F);
            }
            last_bg = bg;
            // Rows index the screen directly, since row 0 exists, while columns count from 1.
            drawing.cells[area.top + row][area.left + col - 1] = drawing_mosaic_cell(pattern, fg, bg, false);
        }
    }
    return error_sum / (area.rows * area.cols);
}
