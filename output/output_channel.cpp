/*
 * Page codes pass through one function that hands each to the serial backend, then the tap, the
 * counters and the capture file, before polling the console for a stop. Once the stop flag is set,
 * page codes are dropped until it is cleared, while raw sends and receives ignore it. Without a
 * backend, page codes still reach the tap, counters and capture.
 */
#include "output/output_channel.h"

#include "console/text_console.h"
#include "output/line_params.h"

OutputChannel g_output{};

namespace {
const SerialBackend* g_serial = nullptr;
LineTap g_tap = nullptr;
uint64_t g_codes_sent = 0;
void* g_tap_ctx = nullptr;
bool g_stopped = false;
int g_line_baud = 1200;
}  // namespace

uint8_t line_params_7e1(int baud) {
    uint8_t rate = 4;  // 100: 1200
    switch (baud) {
    case 300: rate = 2; break;
    case 4800: rate = 6; break;
    case 9600: rate = 7; break;
    default: break;
    }
    // The low five bits of the 1200 byte hold the 7E1 format and the rate fills the top three:
    // 4800 gives 0xC0 | 0x1A = 0xDA.
    return static_cast<uint8_t>((rate << 5) | (LINE_PARAMS_1200_7E1 & 0x1F));
}

int line_baud() { return g_line_baud; }
// A rate without a case above encodes as 1200, so it is stored as 1200 too: 2400 yields 0x9A, and
// the time figures must match the port.
void set_line_baud(int baud) { g_line_baud = line_params_7e1(baud) == line_params_7e1(1200) ? 1200 : baud; }
int line_codes_per_second() { return codes_per_second(g_line_baud); }

bool send_stopped() { return g_stopped; }
void clear_send_stop() { g_stopped = false; }

void output_set_backend(const SerialBackend* backend) { g_serial = backend; }

void output_set_tap(LineTap tap, void* ctx) {
    g_tap = tap;
    g_tap_ctx = ctx;
}

void reset_output_channel() {
    // The running total of codes, the backend and the tap survive this reset.
    g_output = OutputChannel{0, 0, false, nullptr};
    g_stopped = false;
    g_line_baud = 1200;
}

void init_port() {
    if (g_serial != nullptr && g_serial->init != nullptr)
        g_serial->init(g_serial->ctx, g_output.port_number,
                       g_output.port_number == 0 ? line_params_7e1(g_line_baud) : LINE_PARAMS_1200_7E1);
}

void init_com1() {
    if (g_serial != nullptr && g_serial->init != nullptr) g_serial->init(g_serial->ctx, 0, line_params_7e1(g_line_baud));
}

void send_code(int code) {
    if (g_stopped) return;
    const uint8_t byte = static_cast<uint8_t>(code & 0xFF);
    // Codes always go out of the first port, whatever port_number holds.
    if (g_serial != nullptr && g_serial->send != nullptr) g_serial->send(g_serial->ctx, 0, byte);
    if (g_tap != nullptr) g_tap(g_tap_ctx, byte);
    g_output.byte_count = static_cast<int16_t>(g_output.byte_count + 1);
    ++g_codes_sent;
    if (g_output.capture_active && g_output.capture_file != nullptr) std::fputc(byte, g_output.capture_file);
    if (console_tick()) g_stopped = true;
}

uint64_t codes_sent_total() { return g_codes_sent; }

uint8_t read_port_byte() {
    const int b = line_receive(0, 0);
    // Both negative results become 0, so a received zero byte looks the same as none.
    return b < 0 ? 0 : static_cast<uint8_t>(b);
}

int line_receive(int port, int timeout_ms) {
    if (g_serial == nullptr || g_serial->receive == nullptr) return LINE_NOTHING;
    return g_serial->receive(g_serial->ctx, port, timeout_ms);
}

int line_input_fd(int port) {
    if (g_serial == nullptr || g_serial->input_fd == nullptr) return -1;
    return g_serial->input_fd(g_serial->ctx, port);
}

void line_send_raw(int port, uint8_t byte) {
    if (g_serial != nullptr && g_serial->send != nullptr) g_serial->send(g_serial->ctx, port, byte);
}
