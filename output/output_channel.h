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

// The line-parameter byte of 7E1 at `baud` (300, 1200, 4800 or 9600; any
// other rate gives 1200).
uint8_t line_params_7e1(int baud);

// What receive gives back besides a byte.
constexpr int LINE_NOTHING = -1;  // no byte came within the time
constexpr int LINE_LOST = -2;     // the line failed (EIO, hang-up): the port is closed until init_port

// Platform seam for the serial ports. `init` applies a BIOS line-parameter byte
// to port 0 or 1, `send` transmits one byte on a port and returns when the
// byte has been taken (pacing the caller at the line's speed), `receive`
// returns the next received byte, waiting up to `timeout_ms` for one, or
// LINE_NOTHING / LINE_LOST; `input_fd` is the descriptor that becomes
// readable when a byte arrives (-1: none to wait on).
struct SerialBackend {
    void (*init)(void* ctx, int port, uint8_t params);
    void (*send)(void* ctx, int port, uint8_t byte);
    int (*receive)(void* ctx, int port, int timeout_ms);
    int (*input_fd)(void* ctx, int port);
    void* ctx;
};

// Installs the serial backend (nullptr: codes go nowhere).
void output_set_backend(const SerialBackend* backend);
// Observer of every byte transmitted on port 0 (the built-in terminal's feed).
using LineTap = void (*)(void* ctx, uint8_t byte);
void output_set_tap(LineTap tap, void* ctx);

// Back to the initial values: port 0, count 0, no capture.
void reset_output_channel();

// Initialises port `port_number`: COM1 at its line speed, COM2 at 1200
// baud, 7E1.
void init_port();
// COM1's line speed: 1200 at the start; the speed change sets it (and
// initialises the port at it). Every figure of time follows it.
int line_baud();
void set_line_baud(int baud);
// Initialises COM1 at its line speed, whatever port_number holds.
void init_com1();
// Codes a second at COM1's speed (10 bits a code: 120 at 1200 baud).
int line_codes_per_second();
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
// A byte received on `port` within `timeout_ms`, or LINE_NOTHING / LINE_LOST.
int line_receive(int port, int timeout_ms);
// The descriptor a key wait watches for bytes from `port`; -1 for none.
int line_input_fd(int port);
// Sends a byte on `port` for the dialogue with the terminal (a request, not a
// page code): paced like a code, but neither counted, recorded nor shown to
// the line tap.
void line_send_raw(int port, uint8_t byte);
