#include "videotex/vtx_render.h"

#include <cstring>

#include "videotex/vtx_codes.h"

namespace {
#include "videotex/vtx_font.inc"

constexpr uint8_t ACCENT_CODES[5] = {G2_GRAVE, G2_ACUTE, G2_CIRCUMFLEX, G2_DIAERESIS, G2_CEDILLA};

bool is_upper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
}  // namespace

const uint8_t* vtx_font_g0(uint8_t code) {
    if (code < 0x20 || code > 0x7F) return nullptr;
    return VTX_FONT_G0[code - 0x20];
}

const uint8_t* vtx_font_g2(uint8_t code) {
    if (code < 0x20 || code > 0x7F || !VTX_FONT_G2_DRAWN[code - 0x20]) return nullptr;
    return VTX_FONT_G2[code - 0x20];
}

const uint8_t* vtx_font_accent(uint8_t accent) {
    for (int i = 0; i < 5; ++i)
        if (ACCENT_CODES[i] == accent) return VTX_FONT_ACCENT[i];
    return nullptr;
}

void vtx_text_glyph(uint8_t set, uint8_t code, uint8_t accent, uint8_t rows[VTX_CELL_H]) {
    std::memset(rows, 0, VTX_CELL_H);
    const uint8_t* mark = accent != 0 ? vtx_font_accent(accent) : nullptr;
    if (mark == nullptr) {
        const uint8_t* g = set == VTX_G2 ? vtx_font_g2(code) : vtx_font_g0(code);
        if (g == nullptr) g = vtx_font_g0(0x5F);  // undefined G2 code: the low bar
        if (g != nullptr) std::memcpy(rows, g, VTX_CELL_H);
        return;
    }
    const uint8_t* base = vtx_font_g0(code);
    if (base == nullptr) return;
    std::memcpy(rows, base, VTX_CELL_H);
    if (accent == G2_CEDILLA) {
        for (int r = 0; r < VTX_CELL_H; ++r) rows[r] |= mark[r];
        return;
    }
    if (is_upper(code)) {
        // No room above a capital: the capital moves down a row, the mark up.
        for (int r = VTX_CELL_H - 1; r > 0; --r) rows[r] = rows[r - 1];
        rows[0] = 0;
        for (int r = 1; r < VTX_CELL_H; ++r) rows[r - 1] |= mark[r];
        return;
    }
    if (code == 'i' || code == 'j') {
        // The accent takes the place of the dot.
        for (int r = 0; r < 3; ++r) rows[r] = 0;
    }
    for (int r = 0; r < VTX_CELL_H; ++r) rows[r] |= mark[r];
}

void vtx_mosaic_glyph(uint8_t pattern, bool separated, uint8_t rows[VTX_CELL_H]) {
    static constexpr int BAND_TOP[3] = {0, 3, 7};
    static constexpr int BAND_H[3] = {3, 4, 3};
    std::memset(rows, 0, VTX_CELL_H);
    for (int band = 0; band < 3; ++band) {
        for (int side = 0; side < 2; ++side) {
            if (!(pattern & (1 << (band * 2 + side)))) continue;
            // Left block: dots 0..3 (bits 7..4), right block: dots 4..7.
            uint8_t bits = side == 0 ? 0xF0 : 0x0F;
            int height = BAND_H[band];
            if (separated) {
                bits = side == 0 ? 0x70 : 0x07;  // gap at the block's left
                --height;                        // and at its bottom
            }
            for (int r = 0; r < height; ++r) rows[BAND_TOP[band] + r] |= bits;
        }
    }
}

void vtx_separate_dots(uint8_t rows[VTX_CELL_H]) {
    // The gaps of separated mosaics: the left column of each block and the
    // bottom scan line of each band.
    static constexpr int BAND_BOTTOM[3] = {2, 6, 9};
    for (int r = 0; r < VTX_CELL_H; ++r) rows[r] &= 0x77;
    for (const int r : BAND_BOTTOM) rows[r] = 0;
}

VtxLook vtx_look(const VtxShown& cell, bool mask, bool reveal, bool flash_on) {
    VtxLook look{cell.fg, cell.bg, cell.kind != VTX_DELIM};
    if (cell.inverse) {
        look.fg = cell.bg;
        look.bg = cell.fg;
    }
    if (cell.conceal && mask && !reveal) {
        look.bg = cell.bg;
        look.dots = false;
    }
    if (cell.flash && !flash_on) look.dots = false;
    return look;
}

void vtx_cell_dots(const VtxShown& cell, uint8_t rows[VTX_CELL_H]) {
    std::memset(rows, 0, VTX_CELL_H);
    if (cell.kind == VTX_DELIM) return;
    if (cell.kind == VTX_MOSAIC) {
        // A downloaded mosaic is drawn dot for dot, with the gaps of
        // separated mosaics when separation is on.
        if (cell.drcs) {
            std::memcpy(rows, cell.glyph, VTX_CELL_H);
            if (cell.separated) vtx_separate_dots(rows);
        } else {
            vtx_mosaic_glyph(vtx_mosaic_pattern(cell.code), cell.separated, rows);
        }
        return;
    }
    // A downloaded text glyph takes the text rules: underline and sizes.
    uint8_t glyph[VTX_CELL_H];
    if (cell.drcs)
        std::memcpy(glyph, cell.glyph, VTX_CELL_H);
    else
        vtx_text_glyph(cell.set, cell.code, cell.accent, glyph);
    if (cell.underline) glyph[VTX_CELL_H - 1] = 0xFF;  // a bar on the last scan line
    const bool wide = cell.size == VTX_WIDTH || cell.size == VTX_DOUBLE;
    const bool tall = cell.size == VTX_HEIGHT || cell.size == VTX_DOUBLE;
    if (!wide && !tall) {
        std::memcpy(rows, glyph, VTX_CELL_H);
        return;
    }
    // A big character is its glyph scaled by two; each cell shows its part.
    const int x_off = (cell.part & VTX_PART_RIGHT) ? VTX_CELL_W : 0;
    const int y_off = tall && !(cell.part & VTX_PART_TOP) ? VTX_CELL_H : 0;
    for (int y = 0; y < VTX_CELL_H; ++y) {
        const int gy = tall ? (y + y_off) / 2 : y;
        uint8_t out = 0;
        for (int x = 0; x < VTX_CELL_W; ++x) {
            const int gx = wide ? (x + x_off) / 2 : x;
            if (glyph[gy] & (0x80 >> gx)) out = static_cast<uint8_t>(out | (0x80 >> x));
        }
        rows[y] = out;
    }
}
