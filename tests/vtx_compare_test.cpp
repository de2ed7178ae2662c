// The screen comparison the import's round trip and the corpus tool rely on:
// what counts as the same screen, and the first difference it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "videotex/vtx_compare.h"
#include "videotex/vtx_model.h"

namespace {

VtxScreen decode(const std::string& bytes) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return d.screen;
}

TEST(VtxCompare, SameScreenAndTheFirstDifference) {
    const struct {
        const char* name;
        std::string a, b;
        const char* difference;  // empty: the same screen
    } cases[] = {
        {"same bytes", "\x0C\x1F\x45\x4A" "AB", "\x0C\x1F\x45\x4A" "AB", ""},
        {"another road to the same cells", "AB", "A\x1F\x41\x42" "B", ""},
        {"eighth bit", "\xC1", "A", ""},
        {"roll mode is not seen", "\x1B\x3A\x69\x43" "A", "A", ""},
        {"a character", "AB", "AC", "row 1 col 2: code 42/43 kind 0/0 fg 7/7 bg 0/0"},
        {"a colour", "\x1B\x41" "A", "A", "row 1 col 1: code 41/41 kind 0/0 fg 1/7 bg 0/0"},
        {"a zone's background", "\x1B\x54 A", " A", "row 1 col 1: code 20/20 kind 2/0 fg 7/7 bg 4/0"},
        // Cells of other kinds count apart even where they draw alike.
        {"a text space and an empty mosaic", " ", "\x0E ", "row 1 col 1: code 20/20 kind 0/1 fg 7/7 bg 0/0"},
        {"the cursor's place", "A", "A\x08", "cursor (1,2) off / (1,1) off"},
        {"the cursor shown", "\x11", "", "cursor (1,1) on / (1,1) off"},
        {"the whole-screen mask", "\x1B\x23\x20\x5F", "", "mask 0/1"},
    };
    for (const auto& c : cases) {
        const VtxScreen a = decode(c.a), b = decode(c.b);
        char buf[128];
        EXPECT_STREQ(vtx_screen_difference(a, b, buf, sizeof buf), c.difference) << c.name;
        EXPECT_EQ(vtx_same_screen(a, b), c.difference[0] == '\0') << c.name;
    }
}

}  // namespace
