// libFuzzer target for the built-in terminal: any bytes through the decoder,
// then every renderer over the model. The cursor must stay on the grid after
// every byte, and the renderers must accept whatever the decoder built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "videotex/vtx_chars.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_json.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_picture.h"
#include "videotex/vtx_render.h"
#include "videotex/vtx_term.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static VtxDecoder d;
    vtx_reset(d);
    for (size_t i = 0; i < size; ++i) {
        vtx_feed(d, data[i]);
        check(d.screen.row >= 0 && d.screen.row < VTX_ROWS);
        check(d.screen.col >= 1 && d.screen.col <= VTX_COLS);
    }

    // The same bytes fed in two runs give the same model as one at a time.
    static VtxDecoder chunked;
    vtx_reset(chunked);
    vtx_feed(chunked, data, size / 2);
    vtx_feed(chunked, data + size / 2, size - size / 2);
    check(vtx_same_model(d.screen, chunked.screen));

    VtxShown row[VTX_COLS];
    bool flashing = false;
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(d.screen, r, row);
        for (const VtxShown& c : row) {
            flashing = flashing || c.flash;
            check(c.fg < 8 && c.bg < 8);
            uint8_t dots[VTX_CELL_H];
            vtx_cell_dots(c, dots);
            check(!vtx_cell_utf8(c).empty());
        }
    }
    check(vtx_any_flash(d.screen) == flashing);

    // The text renderers build large strings: short inputs only, so that
    // the fuzzer spends its time in the decoder.
    if (size > 256) return 0;
    const std::string json = vtx_json(d.screen);
    check(!json.empty() && json.front() == '{');

    static std::vector<TermCell> grid(static_cast<size_t>(122) * 26);
    VtxTermOptions opt;
    opt.show_cursor = true;
    vtx_draw_term(d.screen, opt, grid.data(), 122, 26, 81, 0);
    check(!vtx_ansi_rows(grid.data(), 122, 26, VTX_COLOUR_256).empty());

    // Pictures are large; one at the smallest scale for a short input.
    if (size < 64) {
        static VtxPicture pic;
        VtxPictureOptions popt;
        popt.scale = 1;
        popt.reveal = (size & 1) != 0;
        vtx_render_picture(d.screen, popt, pic);
        check(pic.width == 320 && pic.height == 250);
    }
    return 0;
}
