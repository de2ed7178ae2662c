#pragma once
// The sink of a compilation that really sends: each code goes out through
// send_code; a line that matches no rule is told to `unmatched`, then earns
// three beeps; a send stopped by Escape ends the passes of a repeat.
#include "compiler/line_rules.h"

struct SendSink {
    void (*unmatched)(void* ctx, int line);  // may be nullptr
    void* ctx;
};

// A CodeSink that sends, reporting through `s`, which must outlive its use.
CodeSink sending_sink(const SendSink& s);
