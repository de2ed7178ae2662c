#pragma once
// The photos of vtx_find_photos, found in a stream that comes a piece at a
// time (a file of any length read in blocks), in constant memory: every byte
// outside them is handed on in order, for the decoder, and each photo is
// named once it has ended. Fed the same bytes in any pieces, it finds what
// vtx_find_photos finds in the whole.
#include <cstddef>
#include <cstdint>

#include "videotex/vtx_photo.h"

struct VtxPhotoSink {
    void (*bytes)(void* ctx, const uint8_t* data, size_t size);  // the bytes outside photos, in order
    void (*photo)(void* ctx, const VtxPhoto& p);                  // a photo, once it has ended
    void* ctx;
};

struct VtxPhotoStream {
    uint64_t offset = 0;  // bytes fed so far
    // The header of a message being read (ESC 0x70, three parameter bytes,
    // up to four length bytes), held back until it is known to be one.
    uint8_t head[9] = {};
    int head_len = 0;
    uint64_t head_at = 0;
    uint32_t length = 0;
    uint64_t payload_left = 0;  // bytes of the current message still to come
    bool in_photo = false;      // a message has been read and the photo goes on
    VtxPhoto photo{0, 0, {}, false};
    // Its format: the first JPEG start of image (FF D8 FF) and the 11 bytes
    // from it, enough to see the JFIF segment.
    uint8_t last2[2] = {};
    int seen = 0;  // photo bytes seen, up to 2
    uint8_t sig[11] = {};
    int sig_len = 0;  // 0: none found yet
    bool decided = false;
};

void vtx_photo_stream_feed(VtxPhotoStream& s, const uint8_t* data, size_t size, const VtxPhotoSink& sink);
// The end of the stream: a header left unfinished is no message, a message
// left unfinished ends its photo cut short.
void vtx_photo_stream_end(VtxPhotoStream& s, const VtxPhotoSink& sink);
