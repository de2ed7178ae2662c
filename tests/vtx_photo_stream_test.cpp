// The photo stream against vtx_find_photos: the same photos, and every byte
// outside them handed on in order, whatever pieces the stream comes in.
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "videotex/vtx_photo.h"
#include "videotex/vtx_photo_stream.h"

namespace {
using Bytes = std::vector<uint8_t>;

struct Heard {
    Bytes bytes;
    std::vector<VtxPhoto> photos;
};

void heard_bytes(void* ctx, const uint8_t* d, size_t n) {
    Bytes& b = static_cast<Heard*>(ctx)->bytes;
    b.insert(b.end(), d, d + n);
}
void heard_photo(void* ctx, const VtxPhoto& p) { static_cast<Heard*>(ctx)->photos.push_back(p); }

// What the stream should give: the photos of the whole, and the rest.
Heard expected(const Bytes& in) {
    Heard h;
    h.photos = vtx_find_photos(in.data(), in.size());
    size_t from = 0;
    for (const VtxPhoto& p : h.photos) {
        h.bytes.insert(h.bytes.end(), in.begin() + static_cast<long>(from), in.begin() + static_cast<long>(p.begin));
        from = p.end;
    }
    h.bytes.insert(h.bytes.end(), in.begin() + static_cast<long>(from), in.end());
    return h;
}

Heard streamed(const Bytes& in, std::mt19937& rng) {
    Heard h;
    const VtxPhotoSink sink{heard_bytes, heard_photo, &h};
    VtxPhotoStream s;
    size_t i = 0;
    while (i < in.size()) {
        const size_t n = std::min<size_t>(in.size() - i, rng() % 3 == 0 ? 1 : 1 + rng() % 40);
        vtx_photo_stream_feed(s, in.data() + i, n, sink);
        i += n;
    }
    vtx_photo_stream_end(s, sink);
    return h;
}

// A photo message, sometimes broken: a parameter or length byte out of its
// range, too many length bytes, a zero length, a payload cut by the end.
Bytes message(std::mt19937& rng) {
    Bytes m = {0x1B, 0x70, 0x23, 0x40, 0x7F};
    const int kind = static_cast<int>(rng() % 10);
    if (kind == 0) m[3] = 0x10;
    const size_t length = rng() % 3 == 0 ? 40 + rng() % 80 : 1 + rng() % 8;
    if (kind == 1) {
        m.insert(m.end(), {0x60, 0x60, 0x60, 0x60, 0x41});
    } else if (kind == 2) {
        m.push_back(0x40);  // length 0
    } else if (length >= 32) {
        m.push_back(static_cast<uint8_t>(0x60 | (length >> 5)));
        m.push_back(static_cast<uint8_t>(0x40 | (length & 0x1F)));
    } else {
        m.push_back(static_cast<uint8_t>(0x40 | length));
        if (kind == 3) m.back() = 0x3F;
    }
    m.push_back('P');  // the type byte
    static const Bytes kJfif = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    // A JPEG start with its JFIF segment, whole or cut by the message's end
    // (the next message's header then comes between), or random bytes.
    const size_t sig_from = kind >= 4 && kind <= 6 ? 1 + rng() % 6 : length;
    for (size_t k = 1; k < length; ++k)
        m.push_back(k >= sig_from && k - sig_from < kJfif.size() ? kJfif[k - sig_from] : static_cast<uint8_t>(rng()));
    return m;
}

TEST(VtxPhotoStream, FindsWhatTheWholeHoldsInAnyPieces) {
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        Bytes in;
        const int parts = 1 + static_cast<int>(rng() % 6);
        for (int p = 0; p < parts; ++p) {
            if (rng() % 2 == 0) {
                const Bytes m = message(rng);
                in.insert(in.end(), m.begin(), m.end());
            }
            for (int k = static_cast<int>(rng() % 6); k > 0; --k)
                in.push_back(rng() % 4 == 0 ? 0x1B : static_cast<uint8_t>(rng() % 0x80));
        }
        // Sometimes the stream ends inside a message.
        if (round % 5 == 0 && !in.empty()) in.resize(rng() % in.size());
        const Heard want = expected(in);
        const Heard got = streamed(in, rng);
        ASSERT_EQ(got.bytes, want.bytes) << "round " << round;
        ASSERT_EQ(got.photos.size(), want.photos.size()) << "round " << round;
        for (size_t k = 0; k < want.photos.size(); ++k) {
            EXPECT_EQ(got.photos[k].begin, want.photos[k].begin);
            EXPECT_EQ(got.photos[k].end, want.photos[k].end);
            EXPECT_EQ(got.photos[k].format, want.photos[k].format) << "round " << round;
            EXPECT_EQ(got.photos[k].cut, want.photos[k].cut);
        }
    }
}
}  // namespace
