/*
 * Hands each code to the serial backend, the tap, the counters and the capture file in turn, then
 * lets the console tick decide whether sending stops. Without a backend the later steps still run,
 * so codes are counted all the same.
 */
#include "output/output_channel.h"

#include "console/text_console.h"

OutputChannel g_output{};

namespace {
const SerialBackend* g_serial = nullptr;
LineTap g_tap = nullptr;
uint64_t g_codes_sent = 0;
void* g_tap_ctx = nullptr;
bool g_stopped = false;
}  // namespace

bool send_stopped() { return g_stopped; }
void clear_send_stop() { g_stopped = false; }

void output_set_backend(const SerialBackend* backend) { g_serial = backend; }

void output_set_tap(LineTap tap, void* ctx) {
    g_tap = tap;
    g_tap_ctx = ctx;
}

// The backend, the tap and the running total survive a reset.
void reset_output_channel() {
    g_output = OutputChannel{0, 0, false, nullptr};
    g_stopped = false;
}

void init_port() {
    if (g_serial != nullptr && g_serial->init != nullptr)
        g_serial->init(g_serial->ctx, g_output.port_number, LINE_PARAMS_1200_7E1);
}

void send_code(int code) {
    if (g_stopped) return;
    const uint8_t byte = static_cast<uint8_t>(code & 0xFF);
    // Codes always go out of the first port, whatever port_number holds.
    if (g_serial != nullptr && g_serial->send != nullptr) g_serial->send(g_serial->ctx, 0, byte);
    if (g_tap != nullptr) g_tap(g_tap_ctx, byte);
    // The addition is done in int and then narrowed, so 32767 is followed by -32768.
    g_output.byte_count = static_cast<int16_t>(g_output.byte_count + 1);
    ++g_codes_sent;
    if (g_output.capture_active && g_output.capture_file != nullptr) std::fputc(byte, g_output.capture_file);
    // The tick comes last, so the code during which a stop is reported is still counted and
    // captured.
    if (console_tick()) g_stopped = true;
}

uint64_t codes_sent_total() { return g_codes_sent; }

uint8_t read_port_byte() {
    if (g_serial == nullptr || g_serial->receive == nullptr) return 0;
    const int b = g_serial->receive(g_serial->ctx, 0);
    // A received zero byte and no byte at all look the same to the caller.
    return b < 0 ? 0 : static_cast<uint8_t>(b);
}
