// The key decoder on arbitrary terminal input. The input's first byte says
// after how many bytes the pause that ends a lone Escape falls (0: only at the
// end); the rest is what the terminal sent. Whatever comes, an extended key
// is always the byte 0 and a scan code, a pause leaves nothing pending, and
// the same bytes decode the same way every time.
#include <cstdint>
#include <string>

#include "console/key_decoder.h"
#include "fuzz/fuzz_check.h"

namespace {
KeyOutput decode(const uint8_t* data, size_t size, unsigned every) {
    KeyDecoder d{};
    key_decoder_reset(d);
    KeyOutput out;
    for (size_t i = 0; i < size; ++i) {
        key_decoder_feed(d, data[i], out);
        if (every != 0 && (i + 1) % every == 0) {
            key_decoder_timeout(d, out);
            FUZZ_CHECK(!key_decoder_pending(d));
        }
    }
    key_decoder_timeout(d, out);
    FUZZ_CHECK(!key_decoder_pending(d));
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned every = data[0] % 16;
    const KeyOutput out = decode(data + 1, size - 1, every);
    FUZZ_CHECK(out.beeps >= 0);
    for (size_t i = 0; i < out.bytes.size(); ++i) {
        if (out.bytes[i] != 0) continue;
        FUZZ_CHECK(i + 1 < out.bytes.size());
        FUZZ_CHECK(out.bytes[i + 1] != 0);
        ++i;
    }
    const KeyOutput again = decode(data + 1, size - 1, every);
    FUZZ_CHECK(again.bytes == out.bytes && again.beeps == out.beeps);
    return 0;
}
