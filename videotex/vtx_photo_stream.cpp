#include "videotex/vtx_photo_stream.h"

#include <algorithm>
#include <cstring>

#include "videotex/vtx_codes.h"

namespace {
constexpr int PARAMETERS_END = 5;  // ESC PHOTO and three parameter bytes
constexpr int HEAD_MAX = 9;        // and at most four length bytes

void start_format(VtxPhotoStream& s) {
    s.seen = 0;
    s.sig_len = 0;
    s.decided = false;
    s.photo.format = "unknown";
}

// One byte of the photo (its headers included, as vtx_find_photos reads them).
void format_byte(VtxPhotoStream& s, uint8_t b) {
    if (s.decided) return;
    if (s.sig_len > 0) {
        s.sig[s.sig_len++] = b;
        if (s.sig_len == static_cast<int>(sizeof s.sig)) {
            s.photo.format = std::memcmp(s.sig + 6, "JFIF\0", 5) == 0 ? "JFIF" : "JPEG";
            s.decided = true;
        }
        return;
    }
    if (s.seen == 2 && s.last2[0] == 0xFF && s.last2[1] == 0xD8 && b == 0xFF) {
        s.sig[0] = 0xFF;
        s.sig[1] = 0xD8;
        s.sig[2] = 0xFF;
        s.sig_len = 3;
        s.photo.format = "JPEG";  // until the JFIF segment is seen
        return;
    }
    s.last2[0] = s.last2[1];
    s.last2[1] = b;
    s.seen = std::min(s.seen + 1, 2);
}

void end_photo(VtxPhotoStream& s, const VtxPhotoSink& sink) {
    if (!s.in_photo) return;
    s.in_photo = false;
    if (sink.photo != nullptr) sink.photo(sink.ctx, s.photo);
}

void pass_on(const VtxPhotoSink& sink, const uint8_t* data, size_t size) {
    if (size > 0 && sink.bytes != nullptr) sink.bytes(sink.ctx, data, size);
}

// The header held is no message: the photo it would have continued ends
// there, and its bytes go on as codes, but for the last one when `again`
// (the byte that broke the pattern, which may start a header itself).
void header_failed(VtxPhotoStream& s, const VtxPhotoSink& sink, bool again);

// One byte outside any payload, at s.offset.
void header_byte(VtxPhotoStream& s, const VtxPhotoSink& sink, uint8_t b) {
    if (s.head_len == 0) {
        if (b != ESC) {
            // Right after a message only another message continues the photo.
            end_photo(s, sink);
            pass_on(sink, &b, 1);
            return;
        }
        s.head_at = s.offset;
        s.head[s.head_len++] = b;
        s.length = 0;
        return;
    }
    const int at = s.head_len;
    s.head[s.head_len++] = b;
    bool ok;
    if (at == 1)
        ok = b == PHOTO;
    else if (at < PARAMETERS_END)
        ok = b >= 0x20 && b <= 0x7F;
    else
        ok = b >= 0x40 && b <= 0x7F;
    if (!ok) {
        header_failed(s, sink, true);
        return;
    }
    if (at < PARAMETERS_END) return;
    s.length = s.length * 32 + (b & 0x1F);
    if ((b & 0x20) != 0) {
        if (s.head_len == HEAD_MAX) header_failed(s, sink, false);
        return;
    }
    // The length counts the type byte, so it is never 0.
    if (s.length == 0) {
        header_failed(s, sink, false);
        return;
    }
    if (!s.in_photo) {
        s.in_photo = true;
        s.photo = VtxPhoto{static_cast<size_t>(s.head_at), 0, {}, false};
        start_format(s);
    }
    for (int i = 0; i < s.head_len; ++i) format_byte(s, s.head[i]);
    s.head_len = 0;
    s.payload_left = s.length;
}

void header_failed(VtxPhotoStream& s, const VtxPhotoSink& sink, bool again) {
    end_photo(s, sink);
    const int keep = again ? 1 : 0;
    uint8_t last = s.head[s.head_len - 1];
    // Only the first byte of a header is ESC: none of those passed on
    // before the last can start another.
    pass_on(sink, s.head, static_cast<size_t>(s.head_len - keep));
    s.head_len = 0;
    if (again) header_byte(s, sink, last);
}
}  // namespace

void vtx_photo_stream_feed(VtxPhotoStream& s, const uint8_t* data, size_t size, const VtxPhotoSink& sink) {
    size_t i = 0;
    while (i < size) {
        if (s.payload_left > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(s.payload_left, size - i));
            for (size_t k = 0; k < n && !s.decided; ++k) format_byte(s, data[i + k]);
            s.payload_left -= n;
            s.offset += n;
            i += n;
            if (s.payload_left == 0) s.photo.end = static_cast<size_t>(s.offset);
            continue;
        }
        if (s.head_len == 0 && !s.in_photo) {
            // Codes up to the next ESC go on in one piece.
            const auto* esc = static_cast<const uint8_t*>(std::memchr(data + i, ESC, size - i));
            const size_t n = esc == nullptr ? size - i : static_cast<size_t>(esc - (data + i));
            pass_on(sink, data + i, n);
            s.offset += n;
            i += n;
            if (i == size) break;
        }
        header_byte(s, sink, data[i]);
        ++s.offset;
        ++i;
    }
}

void vtx_photo_stream_end(VtxPhotoStream& s, const VtxPhotoSink& sink) {
    if (s.head_len > 0) {
        end_photo(s, sink);
        pass_on(sink, s.head, static_cast<size_t>(s.head_len));
        s.head_len = 0;
    }
    if (s.payload_left > 0) {
        s.photo.cut = true;
        s.photo.end = static_cast<size_t>(s.offset);
        s.payload_left = 0;
    }
    end_photo(s, sink);
}
