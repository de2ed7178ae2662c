#pragma once
// The host's side of the dialogue with the terminal on COM1 (and what COM2's
// terminal sends): reading the line into keys, notices and replies, asking
// who the terminal is, changing the line's speed in the safe order, finding
// an unknown speed. Each wait is bounded; what the terminal sends meanwhile
// (keys typed during a request) is kept for the editor, never lost.
#include <cstdint>
#include <deque>
#include <string>

#include "videotex/vtx_input.h"

// The time a request waits for its reply.
constexpr int TERMINAL_REPLY_MS = 1000;
// Readings kept for the editor; past them the oldest go (a flood).
constexpr size_t LINE_HEARD_KEPT = 64;

struct LineHeard {
    std::deque<VtxInEvent> events;  // keys and notices of both ports, oldest first
    uint64_t dropped;               // readings that did not fit
    uint64_t unknown_bytes;         // bytes in readings that make no known sequence
    uint64_t parity_errors;         // SUB marks
    bool lost[2];                   // the port hung up since its last initialisation
    VtxInput input[2];
    int64_t last_byte_ns[2];        // when the last byte came (the time-out of a partial sequence)
};
extern LineHeard g_line_heard;

// Empty, nothing pending (a new session, or a port initialised).
void reset_line_heard();
// Reads what has arrived on `port` without waiting, at most `budget` bytes,
// and ends a partial sequence that has waited VTXIN_TIMEOUT_MS. Returns the
// bytes read (a hang-up sets lost[port]).
size_t line_listen(int port, size_t budget);
// How long a key wait may block before line_listen must run again: the rest
// of a partial sequence's time-out, or -1 when none waits.
int line_listen_timeout_ms();

// The last identification of COM1's terminal.
struct TerminalIdent {
    bool asked;
    bool answered;
    uint8_t maker, model, version;
};
extern TerminalIdent g_terminal_ident;

// Asks ENQROM on COM1 and waits up to TERMINAL_REPLY_MS for the answer.
TerminalIdent identify_terminal();
// "Minitel 1B · 4800 bauds max · 80 colonnes · Télic ou Matra", or
// "pas de réponse" (UTF-8).
std::string terminal_ident_text(const TerminalIdent& id);

// Changes COM1 to `baud` (300, 1200, 4800, 9600): known model first
// (identified now if it was not), then the speed command at the old speed,
// the line switched once it has left, the acknowledgement awaited at the new
// speed; anything else and the line goes back to the old speed and reads the
// speed in use. True when the line runs at `baud`; `message` says what
// happened, or why not (UTF-8).
bool change_line_speed(int baud, std::string& message);
// Finds the speed of a terminal at an unknown one: each rate in turn
// (1200, 4800, 9600, 300), a speed request and a second for its answer.
// Leaves COM1 at the rate found and returns it; 0 (COM1 at 1200) when none
// answered.
int find_line_speed();
