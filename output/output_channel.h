#pragma once
// The single road by which terminal codes leave the system.
#include <cstdint>
#include <cstdio>

struct OutputChannel {
    int16_t port_number;     // port that init_port initialises: 0 COM1, 1 COM2
    int16_t byte_count;      // codes handed to the line since the last reset (wraps at 16 bits)
    bool capture_active;     // while on, send_code also appends to capture_file
    std::FILE* capture_file; // the open code file while F7 or Alt-F2 runs
};

extern OutputChannel g_output;

// The line-parameter byte init_port always passes: 1200 baud, even parity,
// one stop bit, 7 data bits.
constexpr uint8_t LINE_PARAMS_1200_7E1 = 0x9A;

// Platform seam for the serial ports. `init` applies a BIOS line-parameter byte
// to port 0 or 1, `send` transmits one byte on a port and returns when the
// byte has been taken (pacing the caller at the line's speed), `receive`
// returns the next received byte or -1 when none is available.
struct SerialBackend {
    void (*init)(void* ctx, int port, uint8_t params);
    void (*send)(void* ctx, int port, uint8_t byte);
    int (*receive)(void* ctx, int port);
    void* ctx;
};

// Installs the serial backend (nullptr: codes go nowhere).
void output_set_backend(const SerialBackend* backend);
// Observer of every byte transmitted on port 0 (the built-in terminal's feed).
using LineTap = void (*)(void* ctx, uint8_t byte);
void output_set_tap(LineTap tap, void* ctx);

// Back to the initial values: port 0, count 0, no capture.
void reset_output_channel();

// Initialises port `port_number` with LINE_PARAMS_1200_7E1.
void init_port();
// Sends the low 8 bits of `code` on port 0, counts it, and appends it to the
// code file while capturing, in that order.
void send_code(int code);
// A send can be stopped: an Escape typed while codes go out (the console's
// tick reports it after each code) stops it at the next code. From then on
// send_code sends, counts and records nothing until clear_send_stop, which
// the command loop calls before each command; the commands look at
// send_stopped to end their work early.
bool send_stopped();
void clear_send_stop();
// Every code send_code has handled since the program started, without the
// 16-bit wrap of byte_count (the time estimate of long pages uses it).
uint64_t codes_sent_total();
// The next byte received on port 0 (0 when none arrives).
uint8_t read_port_byte();
