/*
 * Writes a cell's character as UTF-8 and fits RGB colours to a terminal's palettes. Both colour
 * searches pick the smallest squared distance over red, green and blue.
 */
#include "console/term_cell.h"

#include <cstdlib>

#include "console/utf8.h"


void append_utf8(std::string& out, char32_t c) {
    // A control could move the cursor, and a surrogate has no valid UTF-8; a space keeps the cell
    // one column wide.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = U' ';
    utf8_append(out, c);
}

int nearest_pc_colour(uint32_t rgb) {
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = static_cast<long>((rgb >> 16) & 0xFF) - static_cast<long>((kPcColours[i] >> 16) & 0xFF);
        const long dg = static_cast<long>((rgb >> 8) & 0xFF) - static_cast<long>((kPcColours[i] >> 8) & 0xFF);
        const long db = static_cast<long>(rgb & 0xFF) - static_cast<long>(kPcColours[i] & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        // Strictly nearer, so a tie keeps the lower index.
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

int nearest_256_colour(uint32_t rgb) {
    static constexpr int kCube[6] = {0, 95, 135, 175, 215, 255};
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    auto level = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(kCube[i] - v) < std::abs(kCube[best] - v)) best = i;
        return best;
    };
    auto dist = [&](int cr, int cg, int cb) { return (r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb); };
    const int ri = level(r), gi = level(g), bi = level(b);
    // The grey ramp: 232..255 are 8, 18, .. 238.
    int step = ((r + g + b) / 3 - 8 + 5) / 10;
    step = step < 0 ? 0 : (step > 23 ? 23 : step);
    const int grey = 8 + 10 * step;
    // A tie goes to the cube. 0x808080 matches grey 128 and gives 244; 0xAA5500 takes cube levels
    // 3, 1, 0 and gives 16 + 108 + 6 = 130.
    return dist(grey, grey, grey) < dist(kCube[ri], kCube[gi], kCube[bi]) ? 232 + step : 16 + 36 * ri + 6 * gi + bi;
}
