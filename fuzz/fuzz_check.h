#pragma once
// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer keeps the input that made it fail), and the headless editor.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// A file for the targets that read their input from disk: in a directory of
// its own, created on the first call and removed when the run ends. The name
// stays short (the screen library takes names of up to 29 characters).
inline const std::string& fuzz_input_path() {
    static std::string dir;
    static std::string path;
    if (path.empty()) {
        char tmpl[] = "/tmp/vtxfuzz-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) std::abort();
        dir = tmpl;
        path = dir + "/in.dat";  // a full stop: F9 adds no extension
        std::atexit([] {
            unlink(path.c_str());
            rmdir(dir.c_str());
        });
    }
    return path;
}

// Replaces the input file's content with data[0..size).
inline void fuzz_write_input(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(fuzz_input_path().c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
    FUZZ_CHECK(std::fclose(f) == 0);
}
