#pragma once
// A serial backend that records every init and every byte, with no pacing.
// Tests, fuzz targets and compile benchmarks use it.
#include <cstdint>
#include <vector>

#include "output/line_terminal.h"

struct LineInit {
    int port;
    uint8_t params;
};

struct RecordingLine {
    std::vector<LineInit> inits;
    std::vector<uint8_t> sent;  // bytes sent, in order
    std::vector<int> ports;     // port index of each byte sent
    bool answering;             // a built-in terminal on port 0 hears and answers
    LineTerminal terminal;
    std::vector<uint8_t> incoming;  // bytes the test has the terminal send (its keys), read first
};

extern RecordingLine g_recording;

// Installs the recording backend and empties the record.
void recording_line_install();
// The same, with a built-in terminal of `model` answering on port 0.
void recording_line_install_answering(VtxModelId model);
