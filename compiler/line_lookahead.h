#pragma once
// What a line would send, found without sending it: the codes are collected
// instead of going through send_code, so nothing reaches the line, byte_count
// and the code file stay as they are, and the repeat markers describe
// themselves instead of running (the repeat state is not touched).
#include <cstdint>

#include "compiler/line_diagnosis.h"
#include "editor/line_store_type.h"

constexpr int LOOKAHEAD_KEPT_CODES = 16;

enum class LookaheadKind : uint8_t {
    codes,         // a rule matched: `count` codes, the first ones in `first`
    blank,         // the line starts with a space: nothing is sent
    repeat_start,  // "(": starts a repeated group
    repeat_end,    // ")nn": replays the group, `passes` passes
    unmatched,     // nothing matches: `fault` says why
};

struct LineLookahead {
    LookaheadKind kind;
    uint32_t count;                        // codes the line sends
    uint8_t first[LOOKAHEAD_KEPT_CODES];   // the first min(count, 16) of them
    int passes;                            // repeat_end: max(count field, 1)
    LineFault fault;                       // unmatched
};

// Line `line` of `doc` as the line compiler would compile it.
LineLookahead lookahead_line(const LineStore& doc, int line);
