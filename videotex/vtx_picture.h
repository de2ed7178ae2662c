#pragma once
// Pictures of the screen model: 8x10 dots a cell (320x250), times a scale.
#include <cstdint>
#include <string>
#include <vector>

#include "videotex/vtx_model.h"

struct VtxPictureOptions {
    int scale = 2;        // 1..VTX_MAX_SCALE
    bool grey = false;    // the grey levels of monochrome models
    bool reveal = false;  // show concealed zones even under the mask
    bool flash_on = true; // the phase of flashing cells (visible by default)
};

constexpr int VTX_MAX_SCALE = 16;

// 0xRRGGBB pixels, row-major, (320 x scale) x (250 x scale).
struct VtxPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

void vtx_render_picture(const VtxScreen& s, const VtxPictureOptions& opt, VtxPicture& out);

// Writes the picture as an 8-bit RGB PNG. False with a message in `error`
// when the file cannot be written (or PNG support was not built).
bool vtx_write_png(const std::string& path, const VtxPicture& pic, std::string& error);

// The picture as the bytes of an 8-bit RGB PNG, in memory. False when libpng fails or PNG
// support was not built.
bool vtx_encode_png(const VtxPicture& pic, std::string& out);

// A PNG in memory (any colour type and depth; alpha laid over black) as
// 0xRRGGBB pixels. False with a message in `error` for bytes that are no
// PNG, a picture past VTX_PNG_MAX_PIXELS, or a build without PNG support.
constexpr size_t VTX_PNG_MAX_PIXELS = 16u << 20;
bool vtx_decode_png(const uint8_t* data, size_t n, VtxPicture& out, std::string& error);
