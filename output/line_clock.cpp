/*
 * Reads time and sleeps through one replaceable clock, and works out when each byte leaves the
 * line. schedule_byte neither reads that clock nor waits; its caller supplies the present time and
 * gets a deadline back. schedule_reset must fill the schedule first, because its baud is a
 * divisor.
 */
#include "output/line_clock.h"

#include <cerrno>
#include <ctime>

#include "output/line_params.h"

namespace {
int64_t monotonic_now(void*) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void monotonic_sleep_until(void*, int64_t deadline_ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline_ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline_ns % 1'000'000'000);
    // An absolute sleep resumes correctly after a signal.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

const LineClock kMonotonic{monotonic_now, monotonic_sleep_until, nullptr};
const LineClock* g_clock = &kMonotonic;

// End of byte n of the run (n bytes after origin).
int64_t byte_end(const LineSchedule& s, int64_t n) {
    // Multiplying before dividing rounds just once: at 1200 baud and 20 half bits, byte 3 ends at
    // 25,000,000 ns, not at 3 * 8,333,333.
    return s.origin_ns + n * s.half_bits * 1'000'000'000 / (2 * static_cast<int64_t>(s.baud));
}
}  // namespace

void line_clock_set(const LineClock* clock) { g_clock = clock != nullptr ? clock : &kMonotonic; }

int64_t line_now_ns() { return g_clock->now_ns(g_clock->ctx); }

void line_sleep_until_ns(int64_t deadline_ns) {
    if (deadline_ns > line_now_ns()) g_clock->sleep_until_ns(g_clock->ctx, deadline_ns);
}

void schedule_reset(LineSchedule& schedule, uint8_t params) {
    const LineParams p = decode_line_params(params);
    schedule = LineSchedule{0, 0, p.baud, line_half_bits(p), false};
}

int64_t schedule_byte(LineSchedule& s, int64_t now_ns) {
    // A byte handed over before the previous one has ended gives a negative difference, so it
    // queues behind that byte.
    if (!s.running || now_ns - byte_end(s, s.bytes) > LINE_RESYNC_NS) {
        s.origin_ns = now_ns;
        s.bytes = 0;
        s.running = true;
    }
    s.bytes += 1;
    const int64_t end = byte_end(s, s.bytes);
    // 2 * baud characters last exactly half_bits seconds: move the origin there.
    if (s.bytes >= 2 * static_cast<int64_t>(s.baud)) {
        // The end time is already computed, so moving the origin leaves it valid.
        s.origin_ns += static_cast<int64_t>(s.half_bits) * 1'000'000'000;
        s.bytes -= 2 * static_cast<int64_t>(s.baud);
    }
    return end;
}
