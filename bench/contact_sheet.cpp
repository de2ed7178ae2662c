// contact_sheet OUT.png COLUMNS FILE...: decodes each page on the built-in
// terminal and writes their pictures side by side (320x250 dots each, a
// grey gap between them), COLUMNS a row, in the order given; prints the
// grid position of each file. For looking at many pages at once.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "videotex/vtx_model.h"
#include "videotex/vtx_picture.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: contact_sheet OUT.png COLUMNS FILE...\n", stderr);
        return 2;
    }
    const int cols = std::atoi(argv[2]);
    const int n = argc - 3;
    if (cols < 1) {
        std::fputs("contact_sheet: COLUMNS must be 1 or more\n", stderr);
        return 2;
    }
    constexpr int W = 320, H = 250, GAP = 4;
    const int rows = (n + cols - 1) / cols;
    VtxPicture sheet;
    sheet.width = cols * (W + GAP) + GAP;
    sheet.height = rows * (H + GAP) + GAP;
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height), 0x808080);
    VtxPictureOptions opt;
    opt.scale = 1;
    for (int i = 0; i < n; ++i) {
        std::ifstream in(argv[3 + i], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        VtxDecoder d;
        vtx_reset(d);
        vtx_feed(d, bytes.data(), bytes.size());
        VtxPicture pic;
        vtx_render_picture(d.screen, opt, pic);
        const int x0 = GAP + (i % cols) * (W + GAP), y0 = GAP + (i / cols) * (H + GAP);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                sheet.pixels[static_cast<size_t>(y0 + y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x0 + x)] =
                    pic.pixels[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
        std::printf("%d %d %s\n", i / cols, i % cols, argv[3 + i]);
    }
    std::string error;
    if (!vtx_write_png(argv[1], sheet, error)) {
        std::fprintf(stderr, "contact_sheet: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
