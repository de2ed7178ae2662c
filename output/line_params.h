#pragma once
// The line-parameter byte of the BIOS initialise-port service, and what it
// means on a POSIX line:
//   bits 7-5  baud: 000 110, 001 150, 010 300, 011 600, 100 1200, 101 2400,
//             110 4800, 111 9600
//   bits 4-3  parity: x0 none, 01 odd, 11 even
//   bit  2    stop bits: 0 one, 1 two (one and a half with 5-bit words)
//   bits 1-0  word length: 00 5, 01 6, 10 7, 11 8 bits
#include <cstdint>
#include <string>
#include <termios.h>

struct LineParams {
    int baud;       // 110 .. 9600
    int data_bits;  // 5 .. 8
    char parity;    // 'N', 'O' or 'E'
    int stop_bits;  // 1 or 2, as the byte asks
};

LineParams decode_line_params(uint8_t byte);

// Codes a second a line carries at `baud`: 10 bits a code (7E1: a start bit,
// 7 data bits, the parity bit, a stop bit).
constexpr int codes_per_second(int baud) { return baud / 10; }
// The terminal's own 1200 baud: 120 codes a second, the rate page times are given at.
constexpr int CODES_PER_SECOND_1200 = codes_per_second(1200);

// The termios speed constant of `baud` (one of the eight BIOS speeds).
speed_t line_speed(int baud);

// Length of one character on the wire in half bits: start bit, data bits,
// parity bit, stop bits. Half bits because a 5-bit word with "two" stop bits
// is sent with one and a half.
int line_half_bits(const LineParams& params);

// "1200 7E1", "9600 8N1", "110 5N1.5".
std::string line_params_label(const LineParams& params);

// Makes `t` a raw line with the format of `byte`, in the order the kernel
// wants it: cfmakeraw first (it forces CS8 and clears PARENB), then the
// speeds, the parity, the word length, the stop bits, no flow control of any
// kind, and CLOCAL | CREAD. The caller passes `t` to tcsetattr.
void line_termios(termios& t, uint8_t byte);
