// The reader of what the terminal sends back, on arbitrary line input. The
// input's first byte says after how many bytes the line falls quiet (a
// time-out; 0: only at the end). Whatever comes, each byte gives at most two
// readings, an unknown reading holds at most the bytes of one sequence, a
// time-out leaves nothing pending, and every key has a text or a name.
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "videotex/vtx_input.h"

namespace {
void check(const VtxInEvent* evs, int n) {
    FUZZ_CHECK(n >= 0 && n <= 2);
    for (int i = 0; i < n; ++i) {
        FUZZ_CHECK(evs[i].kind <= VTXIN_UNKNOWN);
        FUZZ_CHECK(evs[i].raw_len <= VTXIN_RAW_MAX);
        if (evs[i].kind == VTXIN_CHAR || evs[i].kind == VTXIN_G2) FUZZ_CHECK(!vtx_input_text(evs[i]).empty());
        if (evs[i].kind == VTXIN_FUNCTION || evs[i].kind == VTXIN_ESCAPE) FUZZ_CHECK(!vtx_input_key_name(evs[i]).empty());
        if (evs[i].kind == VTXIN_NOTICE) FUZZ_CHECK(!vtx_input_notice_text(evs[i].code).empty());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned every = data[0] % 16;
    VtxInput in{};
    VtxInEvent evs[VTXIN_MAX_EVENTS];
    for (size_t i = 1; i < size; ++i) {
        check(evs, vtx_input_byte(in, data[i], evs));
        FUZZ_CHECK(in.len < VTXIN_RAW_MAX);
        if (every != 0 && i % every == 0) {
            check(evs, vtx_input_timeout(in, evs));
            FUZZ_CHECK(!vtx_input_pending(in));
        }
    }
    check(evs, vtx_input_timeout(in, evs));
    FUZZ_CHECK(!vtx_input_pending(in));
    return 0;
}
