#pragma once
// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer keeps the input that made it fail), and the headless editor.
#include <cstdio>
#include <cstdlib>

#include "console/headless_console.h"
#include "editor/editor.h"
#include "output/output_channel.h"

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// Every global back to its initial state, the headless console installed and
// no serial backend: codes are counted and go nowhere, without pacing.
inline void fuzz_reset_editor() {
    reset_all_state();
    headless_console_install();
    output_set_backend(nullptr);
}
