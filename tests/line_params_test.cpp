// The line-parameter byte: its decoding, the termios settings built from it,
// its label and the length of a character on the wire.
#include <gtest/gtest.h>

#include <cstring>
#include <termios.h>

#include "output/line_params.h"

namespace {
struct ParamCase {
    uint8_t byte;
    speed_t speed;
    tcflag_t size;  // CS5 .. CS8
    bool parenb;
    bool parodd;
    bool cstopb;
    const char* label;
    int half_bits;  // start + data + parity + stop, in half bits
};

const ParamCase kCases[] = {
    {0x9A, B1200, CS7, true, false, false, "1200 7E1", 20},
    {0xE3, B9600, CS8, false, false, false, "9600 8N1", 20},
    {0x07, B110, CS8, false, false, true, "110 8N2", 22},
    {0x0A, B110, CS7, true, true, false, "110 7O1", 20},
    {0x2B, B150, CS8, true, true, false, "150 8O1", 22},
    {0x5F, B300, CS8, true, false, true, "300 8E2", 24},
    {0x72, B600, CS7, false, false, false, "600 7N1", 18},  // bits 4-3 = 10: no parity
    {0xA1, B2400, CS6, false, false, false, "2400 6N1", 16},
    {0xDA, B4800, CS7, true, false, false, "4800 7E1", 20},
    {0x04, B110, CS5, false, false, true, "110 5N1.5", 15},
};

// A termios structure with every flag set, so the test sees what the
// conversion clears as well as what it sets.
termios cooked_everything() {
    termios t;
    std::memset(&t, 0xFF, sizeof t);
    return t;
}
}  // namespace

TEST(LineParams, ByteToTermiosLabelAndCharacterLength) {
    for (const ParamCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte));
        termios t = cooked_everything();
        line_termios(t, c.byte);

        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parenb);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.parodd);
        EXPECT_EQ(t.c_cflag & CMSPAR, 0u);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.cstopb);
        // No flow control, local line, receiver on.
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        // Raw: no line editing, echo, signals or output translation.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);

        const LineParams p = decode_line_params(c.byte);
        EXPECT_EQ(line_params_label(p), c.label);
        EXPECT_EQ(line_half_bits(p), c.half_bits);
    }
}
