// The packer over a set of pages: codes before and after in both modes, the
// identity check of every result, the time a page takes and the slowest page.
// With --growth BYTES, instead: streams of BYTES codes of the kinds that once
// made it slow or large (REP runs, text broken up by protocol codes, roll
// mode), and the seconds a MB each takes in both modes.
//
// usage: pack_bench [--per-page] PATH...   (files, or folders read recursively)
//        pack_bench --growth BYTES
// Prints one JSON object on standard output.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "videotex/vtx_pack.h"

namespace {

struct ModeStats {
    size_t codes_out = 0;
    size_t own_ok = 0;          // the mode's own rewrite passed
    size_t fell_back = 0;       // the input written unchanged
    size_t check_passed = 0;    // the result passed the identity check
    double seconds = 0;
    double slowest = 0;  // seconds, the slowest page
    std::string slowest_page;
    size_t slowest_bytes = 0;
    std::vector<double> reductions;  // per page, percent
    std::vector<double> cleared;     // the same, pages that clear the screen (send FF)
    std::vector<double> uncleared;   // the same, pages that draw over what the screen held
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void add_path(const std::filesystem::path& p, std::vector<std::filesystem::path>& files) {
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
        for (auto it = std::filesystem::recursive_directory_iterator(p, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->is_regular_file(ec)) files.push_back(it->path());
        }
    } else if (std::filesystem::is_regular_file(p, ec)) {
        files.push_back(p);
    }
}

// Streams like ../shared/repro/make_inputs.py makes them: a unit after
// another up to `bytes` codes.
std::vector<uint8_t> growth_stream(const std::string& kind, size_t bytes) {
    std::mt19937 rng(7);
    const auto pick = [&](int n) { return static_cast<uint8_t>(rng() % static_cast<unsigned>(n)); };
    std::vector<uint8_t> s;
    while (s.size() < bytes) {
        if (kind == "rep") {
            // A character, then REP 63: the whole screen written many times.
            s.insert(s.end(), {static_cast<uint8_t>(0x41 + pick(26)), 0x12, 0x7F});
        } else if (kind == "pro") {
            // Text broken up by protocol codes the model does not act on.
            s.insert(s.end(), {static_cast<uint8_t>(0x41 + pick(26)), 0x1B, 0x39, static_cast<uint8_t>(0x70 + pick(8))});
        } else {
            // Roll mode, then a line feed and a line of text, over and over.
            s.insert(s.end(), {0x1B, 0x3A, 0x69, 0x43, 0x0A});
            for (int i = 0; i < 30; ++i) s.push_back(static_cast<uint8_t>(0x41 + pick(26)));
        }
    }
    s.resize(bytes);
    return s;
}

int growth(size_t bytes) {
    std::printf("{\n \"bytes\": %zu,\n \"kinds\": [\n", bytes);
    const char* kinds[] = {"rep", "pro", "scroll"};
    for (size_t k = 0; k < 3; ++k) {
        const std::vector<uint8_t> in = growth_stream(kinds[k], bytes);
        double per_mb[2];
        for (int m = 0; m < 2; ++m) {
            const auto t0 = std::chrono::steady_clock::now();
            const std::vector<uint8_t> out = vtx_pack(in.data(), in.size(), static_cast<VtxPackMode>(m)).codes;
            const auto t1 = std::chrono::steady_clock::now();
            per_mb[m] = std::chrono::duration<double>(t1 - t0).count() * double(1 << 20) / double(bytes);
        }
        std::printf("  {\"kind\": \"%s\", \"keep_order_s_per_mb\": %.3f, \"redraw_s_per_mb\": %.3f}%s\n", kinds[k],
                    per_mb[0], per_mb[1], k + 1 < 3 ? "," : "");
    }
    std::printf(" ]\n}\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--growth") return growth(std::stoul(argv[2]));
    bool per_page = false;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--per-page")
            per_page = true;
        else
            add_path(a, files);
    }
    std::sort(files.begin(), files.end());
    ModeStats stats[2];
    size_t codes_in = 0, pages = 0;
    std::string rows;
    for (const auto& f : files) {
        std::ifstream s(f, std::ios::binary);
        std::vector<uint8_t> in((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
        if (!s.good() && !s.eof()) continue;
        ++pages;
        codes_in += in.size();
        size_t outs[2] = {0, 0};
        for (int m = 0; m < 2; ++m) {
            ModeStats& st = stats[m];
            const auto t0 = std::chrono::steady_clock::now();
            const VtxPacked packed = vtx_pack(in.data(), in.size(), static_cast<VtxPackMode>(m));
            const std::vector<uint8_t>& out = packed.codes;
            const VtxPackReport& rep = packed.report;
            const auto t1 = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(t1 - t0).count();
            st.seconds += seconds;
            if (seconds > st.slowest) {
                st.slowest = seconds;
                st.slowest_page = f.string();
                st.slowest_bytes = in.size();
            }
            const bool same = vtx_pack_same(in.data(), in.size(), out.data(), out.size()).same;
            st.codes_out += out.size();
            outs[m] = out.size();
            st.own_ok += rep.own_rewrite_ok;
            st.fell_back += rep.fell_back_to_input;
            st.check_passed += same;
            const double red = in.empty() || !same ? 0.0 : 100.0 * (1.0 - double(out.size()) / double(in.size()));
            st.reductions.push_back(red);
            const bool clears = std::find(in.begin(), in.end(), uint8_t{0x0C}) != in.end() ||
                                std::find(in.begin(), in.end(), uint8_t{0x8C}) != in.end();
            (clears ? st.cleared : st.uncleared).push_back(red);
        }
        if (per_page) {
            char line[1024];
            std::snprintf(line, sizeof line, "%s  {\"page\": \"%s\", \"in\": %zu, \"keep_order\": %zu, \"redraw\": %zu}",
                          rows.empty() ? "" : ",\n", f.string().c_str(), in.size(), outs[0], outs[1]);
            rows += line;
        }
    }
    std::printf("{\n \"pages\": %zu,\n \"codes_in\": %zu,\n", pages, codes_in);
    const char* names[2] = {"keep_order", "redraw"};
    for (int m = 0; m < 2; ++m) {
        const ModeStats& st = stats[m];
        const double total = codes_in ? 100.0 * (1.0 - double(st.codes_out) / double(codes_in)) : 0.0;
        std::printf(" \"%s\": {\"codes_out\": %zu, \"median_reduction\": %.2f, \"total_reduction\": %.2f, "
                    "\"own_rewrite_ok\": %zu, \"fell_back_to_input\": %zu, \"check_passed\": %zu, "
                    "\"ms_per_page\": %.3f, \"pages_clearing\": %zu, \"median_clearing\": %.2f, "
                    "\"median_not_clearing\": %.2f, \"slowest_s\": %.3f, \"slowest_page\": \"%s\", "
                    "\"slowest_bytes\": %zu},\n",
                    names[m], st.codes_out, median(st.reductions), total, st.own_ok, st.fell_back, st.check_passed,
                    pages ? 1000.0 * st.seconds / double(pages) : 0.0, st.cleared.size(), median(st.cleared),
                    median(st.uncleared), st.slowest, st.slowest_page.c_str(), st.slowest_bytes);
    }
    std::printf(" \"per_page\": [\n%s\n ]\n}\n", rows.c_str());
    return 0;
}
