// libFuzzer target for the packer: any bytes as a code file, packed in both
// modes. The result must decode to the same model state (from power-on and
// over an unknown screen), be no longer than the input, and pack no further.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "videotex/vtx_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;  // a page or two; longer inputs add time, not paths
    for (VtxPackMode mode : {VTX_PACK_KEEP_ORDER, VTX_PACK_REDRAW}) {
        const std::vector<uint8_t> once = vtx_pack(data, size, mode).codes;
        FUZZ_CHECK(once.size() <= size);
        FUZZ_CHECK(vtx_pack_same(data, size, once.data(), once.size()));
        const std::vector<uint8_t> twice = vtx_pack(once.data(), once.size(), mode).codes;
        FUZZ_CHECK(twice == once);
    }
    return 0;
}
