#pragma once
// A fresh temporary directory made the current one for the length of a test,
// so tests that write screen files can run in parallel, and the library's
// data directories pointed at nothing (or at a directory of the test's
// choosing) so no installed file stands in for a missing one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screenlib/data_path.h"

struct ScratchDir {
    std::filesystem::path dir;
    std::filesystem::path previous;

    ScratchDir() {
        previous = std::filesystem::current_path();
        std::string templ = (std::filesystem::temp_directory_path() / "vtxscrXXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        dir = templ;
        std::filesystem::current_path(dir);
        set_data_dirs({});
    }
    ~ScratchDir() {
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        reset_data_dirs();
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

inline void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Number of open descriptors of this process, to show that files are closed.
inline int open_fd_count() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

// A window file: header with the given length field, then `cells` bytes.
inline std::vector<uint8_t> window_bytes(int left, int top, int right, int bottom, int length_field,
                                         const std::vector<uint8_t>& cells) {
    std::vector<uint8_t> out;
    out.reserve(6 + cells.size());
    for (int v : {left, top, right, bottom, length_field & 0xFF, (length_field >> 8) & 0xFF})
        out.push_back(static_cast<uint8_t>(v));
    for (uint8_t b : cells) out.push_back(b);
    return out;
}

// A well-formed window filled with character `ch` on attribute `attr`.
inline std::vector<uint8_t> solid_window(int left, int top, int right, int bottom, uint8_t ch, uint8_t attr) {
    std::vector<uint8_t> cells;
    for (int i = 0; i < (right - left + 1) * (bottom - top + 1); ++i) {
        cells.push_back(ch);
        cells.push_back(attr);
    }
    return window_bytes(left, top, right, bottom, static_cast<int>(6 + cells.size()), cells);
}

// printf-style formatting of one number, e.g. numbered("help%d.scr", 3).
inline std::string numbered(const char* format, int k) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, k);
    return buf;
}
