// The packer's identity proof: both streams decoded from power-on and over a
// screen of unknown content, and their whole final states compared.
#include <memory>

#include "videotex/vtx_compare.h"
#include "videotex/vtx_pack.h"
#include "videotex/vtx_pack_read.h"

namespace {

void decode_from(VtxDecoder& d, bool unknown, const uint8_t* b, size_t n) {
    if (unknown)
        vtxpack::reset_unknown(d);
    else
        vtx_reset(d);
    vtx_feed(d, b, n);
}

}  // namespace

bool vtx_pack_same(const uint8_t* a, size_t na, const uint8_t* b, size_t nb, std::string* why) {
    // Two screens: on the heap rather than on the caller's stack.
    const auto da = std::make_unique<VtxDecoder>();
    const auto db = std::make_unique<VtxDecoder>();
    for (int unknown = 0; unknown < 2; ++unknown) {
        decode_from(*da, unknown != 0, a, na);
        decode_from(*db, unknown != 0, b, nb);
        char diff[128];
        if (vtx_model_difference(da->screen, db->screen, diff, sizeof diff)[0] != '\0') {
            if (why != nullptr) *why = std::string(unknown ? "over an unknown screen, " : "from power-on, ") + diff;
            return false;
        }
    }
    return true;
}
