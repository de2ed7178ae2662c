#pragma once
// A picture turned into mosaics: scaled to the blocks of an area of the
// screen (two a cell across, three down: 80 x 72 over rows 1..24), each cell
// given the two colours of the eight, and the six blocks between them, that
// draw its 2 x 3 blocks best (the least squared distance in RGB). With
// dithering, the error of each block goes on to the blocks right of and
// below it (Floyd-Steinberg), so areas of a colour between two of the eight
// come out as a mix of both. The cells are mosaics as the terminal stores
// them; the result is a drawing like any other (compiler/drawing writes it).
#include "videotex/vtx_model.h"
#include "videotex/vtx_picture.h"

// Cells top..top+rows-1, left..left+cols-1 (rows 1..24, columns 1..40).
struct PictureArea {
    int top = 1, left = 1, rows = VTX_ROWS - 1, cols = VTX_COLS;
};

// Whether the area lies on rows 1..24, columns 1..40 and is not empty.
bool picture_area_valid(const PictureArea& a);

// Puts the picture's mosaics into the area of `drawing` (nothing for an
// empty picture or an area off the screen). Returns the error against the
// picture: the mean over the area's cells of the root mean square RGB
// distance (0..441) between each block as scaled and as the cell shows it.
double picture_mosaics(const VtxPicture& pic, const PictureArea& area, bool dither, VtxScreen& drawing);
