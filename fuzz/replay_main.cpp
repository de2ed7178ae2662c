// Runs a fuzz target without libFuzzer: every file of the corpus directories
// given, then a fixed number of mutations of each (bytes flipped, inserted,
// removed, runs duplicated, two seeds spliced) from a fixed seed, so a plain
// build replays the corpus and explores a little around it, the same way on
// every run.
// Usage: NAME_replay [--mutations N] DIR_OR_FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxLen = 32768;

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const Bytes& b) {
    // A copy of exactly the input's length, so reading past it is caught.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(std::max<size_t>(b.size(), 1)));
    if (!b.empty()) std::memcpy(copy, b.data(), b.size());
    LLVMFuzzerTestOneInput(copy, b.size());
    std::free(copy);
}

Bytes mutate(std::mt19937& rng, const Bytes& seed, const std::vector<Bytes>& all) {
    Bytes b = seed;
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t at = b.empty() ? 0 : rng() % b.size();
        switch (rng() % 6) {
            case 0:
                if (!b.empty()) b[at] = static_cast<uint8_t>(b[at] ^ (1u << (rng() % 8)));
                break;
            case 1:
                if (!b.empty()) b[at] = static_cast<uint8_t>(rng());
                break;
            case 2: b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
            case 3:
                if (!b.empty()) b.erase(b.begin() + static_cast<long>(at));
                break;
            case 4: {  // duplicate a run
                if (b.empty()) break;
                const size_t len = std::min<size_t>(1 + rng() % 32, b.size() - at);
                const Bytes run_bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
                b.insert(b.begin() + static_cast<long>(rng() % (b.size() + 1)), run_bytes.begin(), run_bytes.end());
                break;
            }
            default: {  // splice another seed in
                const Bytes& other = all[rng() % all.size()];
                if (other.empty()) break;
                const size_t from = rng() % other.size();
                b.resize(std::min(b.size(), at));
                b.insert(b.end(), other.begin() + static_cast<long>(from), other.end());
                break;
            }
        }
        if (b.size() > kMaxLen) b.resize(kMaxLen);
    }
    return b;
}
}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    long mutations = 0;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mutations") == 0 && i + 1 < argc) {
            mutations = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        const fs::path p(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    std::vector<Bytes> seeds;
    for (const fs::path& p : files) seeds.push_back(read_file(p));
    for (const Bytes& s : seeds) run(s);
    std::mt19937 rng(0x5eed);
    for (long m = 0; m < mutations; ++m) run(mutate(rng, seeds[static_cast<size_t>(m) % seeds.size()], seeds));
    std::printf("%zu inputs and %ld mutations ran\n", seeds.size(), mutations);
    return 0;
}
