#pragma once
// A serial backend that records every init and every byte, with no pacing.
// Tests, fuzz targets and compile benchmarks use it.
#include <cstdint>
#include <vector>

struct LineInit {
    int port;
    uint8_t params;
};

struct RecordingLine {
    std::vector<LineInit> inits;
    std::vector<uint8_t> sent;  // bytes sent, in order
    std::vector<int> ports;     // port index of each byte sent
};

extern RecordingLine g_recording;

// Installs the recording backend and empties the record.
void recording_line_install();
