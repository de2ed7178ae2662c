/*
 * Builds photo byte streams for tests: photo_message frames one payload, and small_photo joins
 * three such messages, header, picture and end mark, through cat_bytes.
 */
#include "support/photo_fixture.h"

#include <algorithm>
#include <numeric>
#include <random>

std::vector<uint8_t> photo_message(uint8_t type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> m = {0x1B, 0x70, 0x23, 0x40, 0x7F};
    const size_t length = payload.size() + 1;
    std::vector<uint8_t> groups;
    // Takes the low five bits first and inserts each group in front, so the most significant group
    // is sent first. The 270-byte picture of small_photo has length 271 = 8 * 32 + 15, giving 0x48
    // 0x4F, and 0x68 0x4F once the next loop marks the first.
    for (size_t v = length; v > 0 || groups.empty(); v /= 32) groups.insert(groups.begin(), static_cast<uint8_t>(0x40 | (v % 32)));
    for (size_t i = 0; i + 1 < groups.size(); ++i) groups[i] |= 0x20;
    m.insert(m.end(), groups.begin(), groups.end());
    m.push_back(type);
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

std::vector<uint8_t> cat_bytes(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> small_photo(unsigned seed) {
    std::vector<uint8_t> values(256);
    std::iota(values.begin(), values.end(), 0);
    // A given seed repeats its order from run to run; 0 keeps the values ascending.
    if (seed != 0) std::shuffle(values.begin(), values.end(), std::mt19937(seed));
    std::vector<uint8_t> jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01};
    jfif.insert(jfif.end(), values.begin(), values.end());
    jfif.insert(jfif.end(), {0xFF, 0xD9});
    return cat_bytes({photo_message('Q', {0x20, 0x30, 0x45, 0x01, 0x01}), photo_message('R', jfif),
                      photo_message('S', {})});
}
