// The packer's identity proof: both streams decoded from power-on and over a
// screen of unknown content, and their whole final states compared; and the
// photos both carry, byte for byte and in order.
#include <algorithm>
#include <memory>
#include <vector>

#include "videotex/vtx_compare.h"
#include "videotex/vtx_pack.h"
#include "videotex/vtx_pack_read.h"
#include "videotex/vtx_photo.h"

namespace {

// The stream decoded as vtxview decodes it: the photos' bytes left out.
void decode_from(VtxDecoder& d, bool unknown, const uint8_t* b, size_t n, const std::vector<VtxPhoto>& photos) {
    if (unknown)
        vtxpack::reset_unknown(d);
    else
        vtx_reset(d);
    size_t at = 0;
    for (const VtxPhoto& p : photos) {
        vtx_feed(d, b + at, p.begin - at);
        at = p.end;
    }
    if (n > at) vtx_feed(d, b + at, n - at);
}

// Every photo byte of a stream, the photos one after another. Photo messages
// carry their own lengths, so two streams whose photo bytes are the same
// carry the same messages in the same order, however the runs fall.
std::vector<uint8_t> photo_bytes(const uint8_t* b, const std::vector<VtxPhoto>& photos) {
    std::vector<uint8_t> all;
    for (const VtxPhoto& p : photos) all.insert(all.end(), b + p.begin, b + p.end);
    return all;
}

// The photos of both streams compared: empty when they are the same, else where they differ.
std::string photo_difference(const uint8_t* a, const std::vector<VtxPhoto>& pa, const uint8_t* b,
                             const std::vector<VtxPhoto>& pb) {
    if (pa.empty() && pb.empty()) return {};
    const std::vector<uint8_t> ba = photo_bytes(a, pa), bb = photo_bytes(b, pb);
    const bool cut_a = !pa.empty() && pa.back().cut, cut_b = !pb.empty() && pb.back().cut;
    if (ba == bb && cut_a == cut_b) return {};
    const size_t common = std::min(ba.size(), bb.size());
    const size_t first = static_cast<size_t>(std::mismatch(ba.begin(), ba.begin() + common, bb.begin()).first - ba.begin());
    return "photos: " + std::to_string(ba.size()) + " bytes for " + std::to_string(bb.size()) +
           (first < common ? ", other from photo byte " + std::to_string(first) : std::string()) +
           (cut_a != cut_b ? ", one cut short" : "");
}

}  // namespace

VtxPackProof vtx_pack_same(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
    const std::vector<VtxPhoto> pa = vtx_find_photos(a, na), pb = vtx_find_photos(b, nb);
    if (std::string why = photo_difference(a, pa, b, pb); !why.empty()) return VtxPackProof{false, std::move(why)};
    // Two screens: on the heap rather than on the caller's stack.
    const auto da = std::make_unique<VtxDecoder>();
    const auto db = std::make_unique<VtxDecoder>();
    for (int unknown = 0; unknown < 2; ++unknown) {
        decode_from(*da, unknown != 0, a, na, pa);
        decode_from(*db, unknown != 0, b, nb, pb);
        char diff[128];
        if (vtx_model_difference(da->screen, db->screen, diff, sizeof diff)[0] != '\0')
            return VtxPackProof{false, std::string(unknown ? "over an unknown screen, " : "from power-on, ") + diff};
    }
    return VtxPackProof{};
}
