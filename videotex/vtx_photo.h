#pragma once
// Photos carried inside a code stream. Some terminals take a picture (a JPEG
// image, usually JFIF) as a run of photo messages, each
//   ESC 0x70, three parameter bytes, a length, a type byte, a payload,
// where the length is one or more bytes 0x40-0x7F of five bits each, most
// significant first, 0x20 set on every byte but the last, and counts the
// type byte and the payload. The alphamosaic terminal has no use for them:
// decoded as codes, their bytes would be drawn as text. vtx_find_photos
// finds them so that a viewer can name them and leave them out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VtxPhoto {
    size_t begin;    // offset of the first byte of the first message
    size_t end;      // one past the last byte of the last message
    std::string format;  // "JFIF", "JPEG" or "unknown": what the payload holds
    bool cut;        // the input ends inside the last message
};

// Every run of photo messages in `data`, in order. Messages that follow one
// another directly make one photo; bytes that do not parse as a message are
// left to the decoder.
std::vector<VtxPhoto> vtx_find_photos(const uint8_t* data, size_t size);

// The first photo of vtx_find_photos that begins at `from` or after, when
// `from` is no offset inside a photo (0, or the end of the last one found);
// its `begin` is `size` when there is none. The photos one at a time, for a
// reader that walks the stream.
VtxPhoto vtx_next_photo(const uint8_t* data, size_t size, size_t from);
