/*
 * Adapts a SendSink to the CodeSink callbacks, with the SendSink itself travelling as their
 * context pointer.
 */
#include "output/send_sink.h"

#include "console/text_console.h"
#include "output/output_channel.h"

namespace {
void send(void*, int, uint8_t code) { send_code(code); }

void unmatched(void* ctx, int line) {
    const auto* s = static_cast<const SendSink*>(ctx);
    if (s->unmatched != nullptr) s->unmatched(s->ctx, line);
    beep();
    beep();
    beep();
}

bool stopped(void*) { return send_stopped(); }
}  // namespace

CodeSink sending_sink(const SendSink& s) {
    // The const_cast only fits the type of ctx; unmatched reads it back as const.
    return CodeSink{send, unmatched, stopped, const_cast<SendSink*>(&s)};
}
