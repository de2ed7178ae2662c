/*
 * Unpacks a line-parameter byte into plain values, from which the character length, the label and
 * the termios settings are derived. line_termios decodes the byte itself and changes only the
 * structure it is given.
 */
#include "output/line_params.h"

namespace {
constexpr int kBauds[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
}  // namespace

// 0x9A is 100 11 0 10 in binary: 1200 baud, even parity, one stop bit, 7 data bits.
LineParams decode_line_params(uint8_t byte) {
    LineParams p{};
    p.baud = kBauds[(byte >> 5) & 0x07];
    switch ((byte >> 3) & 0x03) {
    case 1: p.parity = 'O'; break;
    case 3: p.parity = 'E'; break;
    default: p.parity = 'N'; break;  // 00 and 10
    }
    p.stop_bits = (byte & 0x04) != 0 ? 2 : 1;
    p.data_bits = 5 + (byte & 0x03);
    return p;
}

speed_t line_speed(int baud) {
    switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B1200;
    }
}

// 7E1 gives 2 * 9 + 2 = 20 half bits; 5 data bits without parity and with stop_bits 2 give 2 * 6 +
// 3 = 15.
int line_half_bits(const LineParams& params) {
    const int framed = 1 + params.data_bits + (params.parity == 'N' ? 0 : 1);
    int stop_halves = 2;
    if (params.stop_bits == 2) stop_halves = params.data_bits == 5 ? 3 : 4;
    return 2 * framed + stop_halves;
}

std::string line_params_label(const LineParams& params) {
    std::string label = std::to_string(params.baud) + ' ' + std::to_string(params.data_bits) + params.parity;
    if (params.stop_bits == 1)
        label += '1';
    else
        label += params.data_bits == 5 ? "1.5" : "2";
    return label;
}

void line_termios(termios& t, uint8_t byte) {
    const LineParams p = decode_line_params(byte);
    cfmakeraw(&t);
    cfsetospeed(&t, line_speed(p.baud));
    cfsetispeed(&t, line_speed(p.baud));

    // cfmakeraw leaves PARODD and CMSPAR as they were, so an earlier setting could otherwise
    // change the kind of parity.
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
    if (p.parity != 'N') t.c_cflag |= PARENB;
    if (p.parity == 'O') t.c_cflag |= PARODD;

    static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
    // The word size is a multi-bit field: the old value must be cleared before the new one is ORed
    // in.
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | kSizes[p.data_bits - 5];

    if (p.stop_bits == 2)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);

    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // CLOCAL ignores the modem control lines; CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    // Reads return what has arrived without waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}
