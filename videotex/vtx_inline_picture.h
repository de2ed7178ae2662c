#pragma once
// A picture of the screen as the bytes a graphics terminal draws inline: sixel, or the kitty
// graphics protocol. Both are drawn from the cursor's cell; the caller places the cursor.
#include <cstdint>
#include <string>

#include "videotex/vtx_picture.h"

// DCS sixel data of the whole picture. Every pixel is painted (pixels left unset would keep
// what the terminal showed there), each colour of the picture gets one register, in percent.
// A picture of more than 256 colours draws the rest with the nearest register.
std::string vtx_sixel(const VtxPicture& pic);

struct VtxKittyPlacement {
    uint32_t image_id = 1;  // sending the same number again replaces the picture
    int cols = 0;           // cells to fit the picture in; 0 = its own size in pixels
    int rows = 0;
};

// The kitty graphics commands that send the picture as PNG and show it at the cursor, in chunks
// of 4096 base64 bytes, the cursor left where it is and no replies asked for. Empty when the
// picture cannot be encoded (built without PNG support).
std::string vtx_kitty(const VtxPicture& pic, const VtxKittyPlacement& place);
