/*
 * Bytes heard at the terminal's own speed go through the answer model, and its replies queue with
 * their speed until the host reads them.
 */
#include "output/line_terminal.h"

#include <cstdlib>
#include <string>

#include "output/line_params.h"
#include "output/output_channel.h"

void line_terminal_reset(LineTerminal& t, VtxModelId model) {
    vtx_answer_reset(t.answer, model);
    t.replies.clear();
    t.host_baud = 1200;
}

void line_terminal_host_params(LineTerminal& t, uint8_t params) { t.host_baud = decode_line_params(params).baud; }

void line_terminal_hear(LineTerminal& t, uint8_t byte) {
    if (t.host_baud != vtx_answer_baud(t.answer)) return;
    std::string reply;
    vtx_answer_byte(t.answer, byte, reply);
    // Read after the byte is handled, so if that byte changes the speed, its reply carries the new
    // one.
    const int baud = vtx_answer_baud(t.answer);
    for (char c : reply) t.replies.push_back({static_cast<uint8_t>(c), baud});
}

int line_terminal_next(LineTerminal& t) {
    while (!t.replies.empty()) {
        const LineTerminal::Reply r = t.replies.front();
        t.replies.pop_front();
        // The reply is already popped, so one at another speed is gone for good and the next is
        // tried.
        if (r.baud == t.host_baud) return r.byte;
    }
    return LINE_NOTHING;
}

bool line_terminal_model_setting(VtxModelId& model) {
    const char* value = std::getenv("VTXED_BUILTIN_MODEL");
    model = VTX_MINITEL_1B;
    if (value == nullptr || *value == '\0') return true;
    return vtx_model_from_name(value, model);
}
