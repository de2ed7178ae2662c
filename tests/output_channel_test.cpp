// send_code's three steps: transmit on port 0, count, record while capturing.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/editor_fixture.h"

namespace {

// Each test sends codes through send_code and reads the effects back from state shared with it:
// g_output's counter and capture fields, g_recording's bytes, or a tap.
class OutputChannelTest : public EditorTest {};

TEST_F(OutputChannelTest, CountsEveryCodeIn16Bits) {
    // 32767 is the largest 16-bit signed value, so one more code wraps to -32768.
    g_output.byte_count = 32767;
    send_code(0x41);
    EXPECT_EQ(g_output.byte_count, -32768);
}

TEST_F(OutputChannelTest, CapturesFullBytesOnlyWhileActive) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    g_output.capture_file = f;
    send_code(0x41);  // capture off: not recorded even with a handle
    g_output.capture_active = true;
    // Only the low 8 bits go out: 0x1C1 becomes 0xC1, counted once.
    send_code(0x1C1);
    send_code(0xC1);  // above 0x7F: recorded with all 8 bits
    g_output.capture_active = false;
    // C requires repositioning between writing and reading one stream; this also flushes the
    // bytes.
    std::rewind(f);
    unsigned char buf[8] = {};
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(buf[0], 0xC1);
    EXPECT_EQ(buf[1], 0xC1);
    EXPECT_EQ(g_recording.sent, (std::vector<uint8_t>{0x41, 0xC1, 0xC1}));
    EXPECT_EQ(g_output.byte_count, 3);
}

TEST_F(OutputChannelTest, TapSeesEveryByteSent) {
    // Static, because a lambda passed as a plain function pointer cannot capture locals; hence the
    // clear for repeated runs.
    static std::vector<uint8_t> seen;
    seen.clear();
    output_set_tap([](void*, uint8_t b) { seen.push_back(b); }, nullptr);
    send_code(0x11);
    send_code(0x20C);
    output_set_tap(nullptr, nullptr);
    send_code(0x41);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x11, 0x0C}));
}

}  // namespace
