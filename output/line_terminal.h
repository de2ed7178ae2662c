#pragma once
// The built-in terminal at the far end of a line: it hears the bytes the
// host sends at the host's speed and answers as its model does. A byte the
// host sends at another speed than the terminal's is not understood, and a
// reply the host reads at another speed than the one it was sent at is lost:
// so the speed change and the search of an unknown speed meet what a real
// line gives them. The built-in line (VTXED_COM1 unset) and the recording
// line of tests use it.
#include <cstdint>
#include <deque>

#include "videotex/vtx_answer.h"

struct LineTerminal {
    VtxAnswer answer;
    struct Reply {
        uint8_t byte;
        int baud;  // the speed it goes out at
    };
    std::deque<Reply> replies;
    int host_baud;  // the speed of the host's end of the line
};

// Power-on, host line at 1200.
void line_terminal_reset(LineTerminal& t, VtxModelId model);
// The host set its end of the line to the format of `params`.
void line_terminal_host_params(LineTerminal& t, uint8_t params);
// The host sent a byte.
void line_terminal_hear(LineTerminal& t, uint8_t byte);
// The next byte the host reads (LINE_NOTHING when no reply waits).
int line_terminal_next(LineTerminal& t);

// The model the built-in terminal takes from VTXED_BUILTIN_MODEL ("1", "1B",
// "2"; unset or empty: 1B). False for any other value.
bool line_terminal_model_setting(VtxModelId& model);
