#pragma once
// Time for the serial lines: a monotonic clock and an absolute sleep behind a
// seam (tests install a fake one), and the schedule that paces the bytes of a
// line at its speed.
#include <cstdint>

// `now_ns` reads a monotonic clock in nanoseconds; `sleep_until_ns` returns at
// or after the given time of that clock.
struct LineClock {
    int64_t (*now_ns)(void* ctx);
    void (*sleep_until_ns)(void* ctx, int64_t deadline_ns);
    void* ctx;
};

// Installs a clock (nullptr: CLOCK_MONOTONIC with clock_nanosleep).
void line_clock_set(const LineClock* clock);
int64_t line_now_ns();
void line_sleep_until_ns(int64_t deadline_ns);

// When each byte of a line has left it. Deadlines are absolute: byte n of a run
// ends at origin + n * (one character time), computed from n rather than by
// adding a rounded character time, so no error accumulates however long the
// run. The run is rebased every 2 * baud bytes (exactly half_bits seconds) so
// the products stay small.
struct LineSchedule {
    int64_t origin_ns;  // start of the first byte of the run
    int64_t bytes;      // bytes scheduled since origin
    int baud;
    int half_bits;      // length of one character in half bits
    bool running;       // false: the next byte starts a new run
};

// A send that finds the end of the previous byte more than this far in the
// past starts a new run at the present time: the line was idle (the author
// typing) or the program was stopped, and a real line does not make up for
// time it spent idle. Lateness below this is scheduling jitter (a late wake-up,
// a frame drawn between two codes); the following bytes absorb it and the
// long-run rate stays exact.
constexpr int64_t LINE_RESYNC_NS = 50'000'000;

// A new, empty schedule for the format of the line-parameter byte.
void schedule_reset(LineSchedule& schedule, uint8_t params);
// Schedules one byte that is handed to the line at `now_ns` and returns the
// time at which it has left the line.
int64_t schedule_byte(LineSchedule& schedule, int64_t now_ns);
