// The painter: the work of one key up to the frame the terminal receives, and
// the codes its lines send for generated drawings against the packer's redraw.
//
// Key to frame: a page of text and paper under the painter, then a fixed
// mix of keys (moves, blocks, fills, text, colours, shapes, flood fills,
// copies and pastes, the whole page's view, undo and redo), each timed from the key
// to the bytes of the frame: canvas_key, the panel (its cost line encodes the
// whole drawing), the overlay over the PC screen composed into a 122x26 grid,
// and the diff written as terminal bytes. Only the write to the terminal is
// left out.
//
// Codes: drawings of random cells (mosaics, text, paper, runs of one cell)
// on a cleared screen. The painter's codes are its lines' (EFFACE before
// them); the packer's are vtx_pack in its redraw mode (what `vtxsrc pack
// --redraw` writes) over the same stream, which draws the same cells from
// the same cleared screen.
//
// usage: painter_bench        Prints one JSON object on standard output.
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <iterator>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compiler/drawing.h"
#include "compiler/picture.h"
#include "compiler/text_codes.h"
#include "console/headless_console.h"
#include "console/term_render.h"
#include "console/text_console.h"
#include "editor/editor.h"
#include "editor/painter.h"
#include "videotex/vtx_pack.h"
#include "videotex/vtx_picture.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

VtxDecoder decoded(const std::vector<uint8_t>& page) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, page.data(), page.size());
    return d;
}

void add(std::vector<uint8_t>& b, std::initializer_list<uint8_t> codes) {
    for (uint8_t c : codes) b.push_back(c);
}

// A page of paper and text to paint on: four FIL rows of blue, a title.
std::vector<uint8_t> sample_page() {
    std::vector<uint8_t> b = {0x0C};
    for (int r = 1; r <= 4; ++r) add(b, {0x1F, uint8_t(0x40 + r), 0x41, 0x1B, 0x54, 0x20, 0x12, 0x67});
    add(b, {0x1F, 0x4A, 0x4A, 0x1B, 0x43});
    for (const char* p = "Pages videotex"; *p; ++p) b.push_back(static_cast<uint8_t>(*p));
    return b;
}

std::vector<int> key_mix() {
    const int E = EXTENDED_KEY;
    std::vector<int> keys;
    std::mt19937 rng(25);
    const int moves[] = {E + SCAN_RIGHT, E + SCAN_DOWN, E + SCAN_LEFT, E + SCAN_UP};
    for (int i = 0; i < 3000; ++i) {
        switch (rng() % 11) {
        case 0: case 1: case 2: keys.push_back(moves[rng() % 4]); break;
        case 3: case 4: keys.push_back("qwaszx"[rng() % 6]); break;
        case 5: keys.push_back('+'); break;
        case 6: keys.push_back(E + SCAN_F5); keys.push_back("NRVJBMCL"[rng() % 8]); break;
        case 7: keys.push_back(E + SCAN_F9); break;
        case 8: keys.push_back(E + SCAN_F2); keys.push_back('a' + int(rng() % 26)); keys.push_back(E + SCAN_F2); break;
        case 9: {
            // The tools: a corner, a move, then a shape, a fill, a copy and
            // its paste, the whole page's view, undo and redo.
            const int tools[] = {E + SCAN_ALT_L, E + SCAN_ALT_R, E + SCAN_ALT_P, E + SCAN_ALT_F, E + SCAN_ALT_C,
                                 E + SCAN_ALT_T, E + SCAN_ALT_U, E + SCAN_ALT_E};
            const int tool = tools[rng() % std::size(tools)];
            if (tool != E + SCAN_ALT_T && tool != E + SCAN_ALT_U && tool != E + SCAN_ALT_E) {
                keys.push_back(E + SCAN_F1);
                for (int k = int(rng() % 6); k > 0; --k) keys.push_back(moves[rng() % 4]);
            }
            keys.push_back(tool);
            if (tool == E + SCAN_ALT_C) {
                keys.push_back(moves[rng() % 4]);
                keys.push_back(E + SCAN_ALT_V);
                keys.push_back(moves[rng() % 4]);
                keys.push_back(E + SCAN_ALT_V);
            }
            break;
        }
        default: keys.push_back('\t'); break;
        }
    }
    return keys;
}

VtxCell random_cell(std::mt19937& rng) {
    const uint8_t fg = uint8_t(rng() % 8), bg = uint8_t(rng() % 8);
    switch (rng() % 4) {
    case 0:
    case 1: return drawing_mosaic_cell(uint8_t(rng() % 64), fg, bg, rng() % 4 == 0);
    case 2: {
        VtxCell c;
        drawing_text_cell(uint8_t(0x21 + rng() % 0x5E), fg, c);
        return c;
    }
    default: return drawing_mosaic_cell(0x3F, fg, bg, false);
    }
}

// Lone cells and runs of one cell over a screen; half of the strokes on the
// paper the page shows where they start, as an author takes it (mosaics of
// that paper, or text, which takes its zone's).
void random_drawing(std::mt19937& rng, VtxScreen& s, int strokes) {
    for (int k = 0; k < strokes; ++k) {
        VtxCell cell = random_cell(rng);
        const int r = 1 + int(rng() % 24), c = int(rng() % 40);
        if (rng() % 2 == 0) {
            VtxShown shown[VTX_COLS];
            vtx_resolve_row(s, r, shown);
            if (cell.kind == VTX_MOSAIC) cell.bg = shown[c].bg;
        }
        const int run = rng() % 3 == 0 ? 1 + int(rng() % 30) : 1;
        for (int i = 0; i < run; ++i) {
            const int at = (r - 1) * VTX_COLS + c + i;
            if (at >= 24 * VTX_COLS) break;
            s.cells[1 + at / VTX_COLS][at % VTX_COLS] = cell;
        }
    }
}

// The pages drawn over: a cleared screen; paper laid as FIL lays it (a
// delimiter of the colour, REP to the row's end) and as mosaics of bare paper,
// on some rows; a page of text, mosaics and paper as real pages mix them.
std::vector<uint8_t> cleared_page(std::mt19937&) { return {0x0C}; }

std::vector<uint8_t> paper_page(std::mt19937& rng) {
    std::vector<uint8_t> b = {0x0C};
    const int top = 1 + int(rng() % 12), rows = 4 + int(rng() % 12);
    const uint8_t colour = uint8_t(1 + rng() % 7);
    const bool mosaic = rng() % 2 == 0;
    for (int r = top; r < top + rows && r <= 24; ++r) {
        add(b, {0x1F, uint8_t(0x40 + r), 0x41});
        if (mosaic)
            add(b, {0x0E, 0x1B, uint8_t(0x50 + colour), 0x20, 0x12, 0x67, 0x0F});
        else
            add(b, {0x1B, uint8_t(0x50 + colour), 0x20, 0x12, 0x67});
    }
    return b;
}

std::vector<uint8_t> mixed_page(std::mt19937& rng) {
    std::vector<uint8_t> b = paper_page(rng);
    for (int k = 0; k < 12; ++k) {
        add(b, {0x1F, uint8_t(0x41 + rng() % 24), uint8_t(0x41 + rng() % 30)});
        switch (rng() % 3) {
        case 0:
            add(b, {0x1B, uint8_t(0x40 + rng() % 8)});
            for (const char* p = "Videotex"; *p; ++p) b.push_back(uint8_t(*p));
            break;
        case 1: add(b, {0x0E, 0x1B, uint8_t(0x50 + rng() % 8), uint8_t(0x60 + rng() % 32), 0x12, 0x45, 0x0F}); break;
        default: add(b, {0x1B, uint8_t(0x50 + rng() % 8), 0x20, 'O', 'K'}); break;
        }
    }
    return b;
}

// Three pictures made here: a photo-like gradient (hue across, light down),
// a logo (a disc and bars of flat colours) and text (a screen of coloured
// words as the terminal renders it, 320 x 250), 320 x 240 pixels the others.
VtxPicture gradient_picture() {
    VtxPicture p;
    p.width = 320;
    p.height = 240;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double h = 6.0 * x / p.width, l = 1.0 - static_cast<double>(y) / p.height;
            const int i = static_cast<int>(h) % 6;
            const double f = h - static_cast<int>(h);
            double r = 0, g = 0, b = 0;
            switch (i) {
            case 0: r = 1, g = f; break;
            case 1: r = 1 - f, g = 1; break;
            case 2: g = 1, b = f; break;
            case 3: g = 1 - f, b = 1; break;
            case 4: r = f, b = 1; break;
            default: r = 1, b = 1 - f; break;
            }
            const auto c = [&](double v) { return static_cast<uint32_t>(255 * v * l); };
            p.pixels.push_back(c(r) << 16 | c(g) << 8 | c(b));
        }
    return p;
}

VtxPicture logo_picture() {
    VtxPicture p;
    p.width = 320;
    p.height = 240;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int dx = x - 160, dy = y - 110;
            uint32_t c = 0x000080;
            if (y > 200) c = (x / 40) % 2 ? 0xFFFF00 : 0xFF0000;
            if (dx * dx + dy * dy < 70 * 70) c = 0xFFFFFF;
            if (dx * dx + dy * dy < 40 * 40) c = 0x00C000;
            p.pixels.push_back(c);
        }
    return p;
}

VtxPicture text_picture() {
    std::vector<uint8_t> page = {0x0C};
    const char* words[] = {"Minitel", "Videotex", "Annuaire", "Meteo", "Bourse", "Jeux"};
    for (int r = 0; r < 12; ++r) {
        add(page, {0x1F, uint8_t(0x41 + r * 2), 0x43, 0x1B, uint8_t(0x41 + r % 7)});
        for (const char* w = words[r % 6]; *w; ++w) page.push_back(uint8_t(*w));
        page.push_back(' ');
        for (const char* w = words[(r + 3) % 6]; *w; ++w) page.push_back(uint8_t(*w));
    }
    const VtxDecoder d = decoded(page);
    VtxPicture shot;
    VtxPictureOptions opt;
    opt.scale = 1;
    vtx_render_picture(d.screen, opt, shot);
    return shot;
}

}  // namespace

int main() {
    // Key to frame.
    reset_all_state();
    headless_console_install();
    const VtxDecoder start = decoded(sample_page());
    canvas_open(g_painter, start, start.screen);
    constexpr int COLS = 122, ROWS = 26;
    std::vector<TermCell> grid(static_cast<size_t>(COLS * ROWS));
    TermScreen shown;
    std::string frame;
    std::vector<double> us;
    size_t bytes = 0;
    for (int key : key_mix()) {
        const auto t0 = std::chrono::steady_clock::now();
        canvas_key(g_painter, key);
        painter_draw_screen(nullptr);
        compose_frame(g_console.cells, grid.data(), COLS, ROWS, painter_draw, nullptr, 0, nullptr, VTX_COLS, VTX_ROWS);
        frame.clear();
        term_render_frame(shown, grid.data(), COLS, ROWS, true, frame);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        bytes += frame.size();
    }
    const int changed = drawing_changed_cells(start.screen, g_painter.cells);

    // Codes against the packer's redraw, over three kinds of page.
    struct Set {
        const char* name;
        std::vector<uint8_t> (*page)(std::mt19937&);
        size_t painter = 0, packed = 0, drawings = 0, refused = 0;
        std::vector<double> ratios;
    } sets[] = {{"black", cleared_page, 0, 0, 0, 0, {}}, {"paper", paper_page, 0, 0, 0, 0, {}}, {"page", mixed_page, 0, 0, 0, 0, {}}};
    std::mt19937 rng(1200);
    for (Set& set : sets) {
        for (int i = 0; i < 200; ++i) {
            const std::vector<uint8_t> page = set.page(rng);
            const VtxDecoder before = decoded(page);
            static VtxScreen drawing;
            drawing = before.screen;
            random_drawing(rng, drawing, 1 + int(rng() % 40));
            std::vector<uint8_t> codes;
            if (drawing_codes(before, drawing, codes) != DRAWING_OK) {
                ++set.refused;
                continue;
            }
            // The page packed, then the drawing's codes; against the packer
            // redrawing the page with the drawing in one.
            const std::vector<uint8_t> page_packed = vtx_pack(page.data(), page.size(), VTX_PACK_REDRAW).codes;
            std::vector<uint8_t> stream = page;
            stream.insert(stream.end(), codes.begin(), codes.end());
            const std::vector<uint8_t> packed = vtx_pack(stream.data(), stream.size(), VTX_PACK_REDRAW).codes;
            const size_t ours = page_packed.size() + codes.size();
            set.painter += ours;
            set.packed += packed.size();
            set.ratios.push_back(static_cast<double>(ours) / static_cast<double>(packed.size()));
            ++set.drawings;
        }
    }

    // Pictures: the error against the picture per cell and the codes at 1200
    // baud, plain and dithered, over the whole screen.
    struct Shot {
        const char* name;
        bool dither;
        double error;
        size_t codes;
        double ms;
        int width, height;
    };
    std::vector<Shot> shots;
    const VtxDecoder blank = decoded({0x0C});
    const struct {
        const char* name;
        VtxPicture pic;
    } pictures[] = {{"gradient", gradient_picture()}, {"logo", logo_picture()}, {"text", text_picture()}};
    for (const auto& p : pictures)
        for (bool dither : {false, true}) {
            static VtxScreen drawing;
            drawing = blank.screen;
            const auto t0 = std::chrono::steady_clock::now();
            const double error = picture_mosaics(p.pic, PictureArea{}, dither, drawing);
            std::vector<uint8_t> codes;
            drawing_codes(blank, drawing, codes);
            const auto t1 = std::chrono::steady_clock::now();
            shots.push_back({p.name, dither, error, codes.size() + 1, std::chrono::duration<double, std::milli>(t1 - t0).count(),
                             p.pic.width, p.pic.height});
        }

    std::printf("{\"keys\": %zu, \"key_frame_median_us\": %.2f, \"key_frame_p95_us\": %.2f, "
                "\"key_frame_max_us\": %.2f, \"frame_bytes\": %zu, \"cells_changed\": %d,\n",
                us.size(), median(us), percentile(us, 0.95), percentile(us, 1.0), bytes, changed);
    std::printf(" \"sets\": [");
    for (size_t i = 0; i < std::size(sets); ++i) {
        const Set& t = sets[i];
        std::printf("%s{\"name\": \"%s\", \"drawings\": %zu, \"refused\": %zu, \"painter_codes\": %zu, "
                    "\"redraw_codes\": %zu, \"ratio_median\": %.3f, \"ratio_max\": %.3f}",
                    i ? ",\n  " : "", t.name, t.drawings, t.refused, t.painter, t.packed, median(t.ratios),
                    percentile(t.ratios, 1.0));
    }
    std::printf("],\n \"pictures\": [");
    for (size_t i = 0; i < shots.size(); ++i)
        std::printf("%s{\"name\": \"%s\", \"width\": %d, \"height\": %d, \"dither\": %s, \"error_per_cell\": %.1f, "
                    "\"codes\": %zu, \"ms\": %.2f}",
                    i ? ",\n  " : "", shots[i].name, shots[i].width, shots[i].height, shots[i].dither ? "true" : "false",
                    shots[i].error, shots[i].codes, shots[i].ms);
    std::printf("]}\n");
    return 0;
}
