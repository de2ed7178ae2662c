// The photo stream against vtx_find_photos on the same bytes. The input's
// first byte chooses the pieces the rest is fed in (a fixed length from 1
// to 64, or one byte at a time); the stream must find the same photos (their
// bytes, format and cut) and hand on every other byte in order.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "videotex/vtx_photo.h"
#include "videotex/vtx_photo_stream.h"

namespace {
struct Heard {
    std::vector<uint8_t> bytes;
    std::vector<VtxPhoto> photos;
};

void heard_bytes(void* ctx, const uint8_t* d, size_t n) {
    auto& b = static_cast<Heard*>(ctx)->bytes;
    b.insert(b.end(), d, d + n);
}
void heard_photo(void* ctx, const VtxPhoto& p) { static_cast<Heard*>(ctx)->photos.push_back(p); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    const uint8_t* in = data + 1;
    const size_t n = size - 1;

    Heard got;
    const VtxPhotoSink sink{heard_bytes, heard_photo, &got};
    VtxPhotoStream s;
    for (size_t i = 0; i < n; i += piece) vtx_photo_stream_feed(s, in + i, std::min(piece, n - i), sink);
    vtx_photo_stream_end(s, sink);

    const std::vector<VtxPhoto> want = vtx_find_photos(in, n);
    FUZZ_CHECK(got.photos.size() == want.size());
    std::vector<uint8_t> rest;
    size_t from = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        FUZZ_CHECK(got.photos[k].begin == want[k].begin && got.photos[k].end == want[k].end);
        FUZZ_CHECK(got.photos[k].format == want[k].format && got.photos[k].cut == want[k].cut);
        rest.insert(rest.end(), in + from, in + want[k].begin);
        from = want[k].end;
    }
    rest.insert(rest.end(), in + from, in + n);
    FUZZ_CHECK(got.bytes == rest);
    return 0;
}
