// The packer: small streams with the packed form each redundancy should
// give, generated streams that must decode the same after packing (and pack
// no further), and the identity check refusing rewrites that draw another
// state.
#include "videotex/vtx_pack.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/photo_fixture.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_pack_emit.h"
#include "videotex/vtx_pack_plan.h"
#include "videotex/vtx_photo.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    return s;
}

Bytes pack(const Bytes& in, VtxPackMode mode) { return vtx_pack(in.data(), in.size(), mode).codes; }
// The same, with the packer's report of how it came by the codes.
Bytes pack(const Bytes& in, VtxPackMode mode, VtxPackReport& report) {
    VtxPacked p = vtx_pack(in.data(), in.size(), mode);
    report = p.report;
    return std::move(p.codes);
}

struct PackCase {
    const char* what;
    VtxPackMode mode;
    Bytes in;
    Bytes want;
};

const VtxPackMode KEEP = VTX_PACK_KEEP_ORDER;
const VtxPackMode REDRAW = VTX_PACK_REDRAW;

// One case per kind of redundancy. The expected forms follow from the
// costs: a code is a byte, a positioning three, a REP two.
const PackCase PACK_CASES[] = {
    {"a colour set again that is already set", KEEP, {FF, ESC, 0x41, 'A', ESC, 0x41, 'B'}, {FF, ESC, 0x41, 'A', 'B'}},
    {"a positioning where the cursor already is", KEEP, {FF, US, 0x41, 0x41, 'A'}, {FF, 'A'}},
    {"a positioning where LF and BS do", KEEP, {FF, 'A', 'B', US, 0x42, 0x42, 'C'}, {FF, 'A', 'B', LF, BS, 'C'}},
    {"a positioning that would cost the colours again", KEEP,
     {FF, ESC, 0x42, 'A', US, 0x42, 0x41, ESC, 0x42, 'B'}, {FF, ESC, 0x42, 'A', LF, BS, 'B'}},
    {"a run of one character", KEEP, {FF, 'x', 'x', 'x', 'x', 'x', 'x'}, {FF, 'x', REP, 0x45}},
    {"a run longer than one REP", KEEP, Bytes{FF, SO, 0x7F, REP, 0x7F, REP, 0x7F},
     Bytes{FF, SO, 0x7F, REP, 0x7F, REP, 0x7F}},
    {"a character written over before it is seen", KEEP, {FF, 'X', BS, 'Y'}, {FF, 'Y'}},
    {"a whole page cleared again", KEEP, {FF, 'A', 'B', FF, 'C'}, {FF, 'C'}},
    {"cells written with what they already hold", KEEP, {FF, SO, 0x20, 0x20, 0x20, SI, 'A'}, {FF, HT, HT, HT, 'A'}},
    {"a cursor code that changes nothing", KEEP, {COFF, 'A', COFF, 'B'}, {COFF, 'A', 'B'}},
    {"NUL codes", KEEP, {FF, 0x00, 'A', 0x00, 0x00, 'B'}, {FF, 'A', 'B'}},
    {"a sequence a C0 code cuts short", KEEP, {FF, ESC, CR, 'A'}, {FF, 'A'}},
    {"attributes nobody draws with", KEEP, {FF, 'A', ESC, 0x41, ESC, 0x48, US, 0x41, 0x41}, {FF, 'A', BS}},
    {"a protocol code stays in place", KEEP, {FF, ESC, 0x41, 'A', ESC, 0x39, 0x70, ESC, 0x41, 'B'},
     {FF, ESC, 0x41, 'A', ESC, 0x39, 0x70, 'B'}},
    {"redraw: a row drawn right to left comes out left to right", REDRAW,
     {FF, US, 0x41, 0x43, 'C', US, 0x41, 0x42, 'B', US, 0x41, 0x41, 'A'}, {FF, 'A', 'B', 'C', BS, BS}},
    {"redraw: only the last of three pages drawn on one screen", REDRAW,
     {FF, 'A', 'B', 'C', FF, 'D', 'E', FF, ESC, 0x43, 'F'}, {FF, ESC, 0x43, 'F'}},
};

TEST(VtxPack, EachRedundancyGivesItsPackedForm) {
    for (const PackCase& c : PACK_CASES) {
        const Bytes out = pack(c.in, c.mode);
        EXPECT_EQ(hex(out), hex(c.want)) << c.what;
        const VtxPackProof proof = vtx_pack_same(c.in.data(), c.in.size(), out.data(), out.size());
        EXPECT_TRUE(proof) << c.what << ": " << proof.why;
    }
}

TEST(VtxPack, KeepsADownloadThePageLeavesOpen) {
    // The page ends inside a download: the glyph rows sent so far are taken
    // all the same, so the download stays in the rewrite, which passes its
    // own check and still shortens the run before it.
    const Bytes in = {FF,  'A', 'A', 'A', 'A', 'A', 'A', US, 0x23, 0x20, 0x20, 0x20, 0x42, 0x49,
                      US,  0x23, 0x41, 0x30, 0x7F, 0x7F, 0x7F};
    for (VtxPackMode mode : {KEEP, REDRAW}) {
        SCOPED_TRACE(mode == KEEP ? "keep order" : "redraw");
        VtxPackReport r;
        const Bytes out = pack(in, mode, r);
        EXPECT_TRUE(r.own_rewrite_ok) << r.refusal;
        EXPECT_LT(out.size(), in.size()) << hex(out);
        EXPECT_TRUE(vtx_pack_same(in.data(), in.size(), out.data(), out.size()));
    }
}

TEST(VtxPack, KeepsWhatThePageDidNotDraw) {
    // Without FF the page draws over whatever the screen held: the rewrite
    // must not count on a blank screen, nor blank it.
    const Bytes in = {US, 0x45, 0x45, SO, 0x20, 0x20, 0x20, SI, 'A'};
    const Bytes out = pack(in, REDRAW);
    EXPECT_TRUE(vtx_pack_same(in.data(), in.size(), out.data(), out.size()));
    EXPECT_EQ(std::count(out.begin(), out.end(), FF), 0) << hex(out);
    // The three empty mosaics are drawn: over an unknown screen they count.
    EXPECT_NE(std::find(out.begin(), out.end(), SO), out.end()) << hex(out);
}

TEST(VtxPack, ModesSayWhenTheirOwnRewriteWasRefused) {
    VtxPackReport r;
    const Bytes in = {FF, 'A', 'A', 'A', 'A'};
    pack(in, KEEP, r);
    EXPECT_TRUE(r.own_rewrite_ok);
    EXPECT_FALSE(r.fell_back_to_input);
    // A page of codes that change nothing packs to nothing, by the mode itself.
    EXPECT_EQ(pack(Bytes{0x00, 0x00, ESC, 0x00}, REDRAW, r), Bytes{});
    EXPECT_TRUE(r.own_rewrite_ok);
    // A page that nothing shortens comes back as it is.
    const Bytes tight = {'A'};
    EXPECT_EQ(pack(tight, REDRAW, r), tight);
    EXPECT_EQ(pack(Bytes{}, KEEP, r), Bytes{});
}

TEST(VtxPack, ABigCharacterPartlyWrittenOverIsDrawnUnderWhatCoversIt) {
    // A double-width character whose left half the page wrote over later:
    // drawn row by row, its left cell came first and the big character then
    // covered it again. The 34 codes are a page where a fuzzer found it.
    const Bytes cases[] = {
        {FF, ESC, 0x4E, 'W', BS, BS, ESC, 0x4C, ')'},
        {0x70, 0xc5, 0xee, 0x2f, 0x2d, 0xce, 0xbf, 0xe5, 0x5d, 0xbd, 0x70, 0x63, 0x7b, 0xb3, 0xf0, 0xc7, 0x1b,
         0xce, 0xc2, 0x70, 0x3f, 0x68, 0xe6, 0x40, 0x51, 0x76, 0x27, 0x0b, 0xae, 0xca, 0xa9, 0xe0, 0x1e, 0x29},
    };
    for (const Bytes& in : cases) {
        for (VtxPackMode mode : {KEEP, REDRAW}) {
            SCOPED_TRACE(hex(in) + (mode == KEEP ? "keep order" : "redraw"));
            const VtxRewrite own = vtx_pack_rewrite(in.data(), in.size(), mode);
            ASSERT_FALSE(own.refusal) << *own.refusal;
            const VtxPackProof proof = vtx_pack_same(in.data(), in.size(), own.codes.data(), own.codes.size());
            EXPECT_TRUE(proof) << proof.why;
            VtxPackReport r;
            pack(in, mode, r);
            EXPECT_TRUE(r.own_rewrite_ok) << r.refusal;
        }
    }
}

// Every photo byte of a stream, in order.
Bytes photo_bytes(const Bytes& b) {
    Bytes all;
    for (const VtxPhoto& p : vtx_find_photos(b.data(), b.size())) all.insert(all.end(), b.begin() + p.begin, b.begin() + p.end);
    return all;
}

TEST(VtxPack, PhotosGoThroughByteForByte) {
    const Bytes one = small_photo(), two = small_photo(7);
    const struct {
        const char* what;
        Bytes in;
    } cases[] = {
        {"a photo between redundant codes", cat_bytes({{FF, ESC, 0x41, 'A', ESC, 0x41, 'B', 'B', 'B', 'B'}, one,
                                                      {ESC, 0x41, 'C', US, 0x41, 0x45, 'D'}})},
        {"two photos apart, only dropped codes between them", cat_bytes({{FF, 'A'}, one, {ESC, 0x40, 0x00}, two, {'A'}})},
        {"a photo in the middle of an attribute code, which goes on after it",
         cat_bytes({{FF, 'A', ESC}, one, {0x42, 'B', 'B', 'B', 'B'}})},
        {"a photo cut short at the end", cat_bytes({{FF, 'A', 'A', 'A', 'A'}, Bytes(one.begin(), one.end() - 40)})},
    };
    for (const auto& c : cases) {
        for (VtxPackMode mode : {KEEP, REDRAW}) {
            SCOPED_TRACE(std::string(c.what) + (mode == KEEP ? ", keep order" : ", redraw"));
            VtxPackReport r;
            const Bytes out = pack(c.in, mode, r);
            EXPECT_TRUE(r.own_rewrite_ok) << r.refusal;
            EXPECT_LT(out.size(), c.in.size());
            EXPECT_EQ(photo_bytes(out), photo_bytes(c.in));
            EXPECT_EQ(vtx_find_photos(out.data(), out.size()).back().cut,
                      vtx_find_photos(c.in.data(), c.in.size()).back().cut);
            const VtxPackProof proof = vtx_pack_same(c.in.data(), c.in.size(), out.data(), out.size());
            EXPECT_TRUE(proof) << proof.why;
        }
    }
}

TEST(VtxPack, TheCheckRefusesARewriteThatChangesAPhoto) {
    const Bytes one = small_photo(), two = small_photo(7);
    const Bytes page = cat_bytes({{FF, 'A'}, one, {'B'}, two});
    Bytes seven_bits = one;
    for (uint8_t& b : seven_bits) b &= 0x7F;
    Bytes one_byte_off = one;
    one_byte_off[one.size() / 2] ^= 0x01;
    const struct {
        const char* what;
        Bytes rewrite;
    } cases[] = {
        {"the eighth bit lost", cat_bytes({{FF, 'A'}, seven_bits, {'B'}, two})},
        {"one byte changed", cat_bytes({{FF, 'A'}, one_byte_off, {'B'}, two})},
        {"the photos in the other order", cat_bytes({{FF, 'A'}, two, {'B'}, one})},
        {"a photo left out", cat_bytes({{FF, 'A', 'B'}, two})},
        {"the photo's bytes drawn as codes", cat_bytes({{FF, 'A'}, Bytes(one.begin() + 1, one.end()), {'B'}, two})},
    };
    for (const auto& c : cases) {
        const VtxPackProof proof = vtx_pack_same(page.data(), page.size(), c.rewrite.data(), c.rewrite.size());
        EXPECT_FALSE(proof) << c.what;
        EXPECT_NE(proof.why.find("photo"), std::string::npos) << c.what << ": " << proof.why;
    }
    // The photos' bytes are not decoded: the screen is the one the codes
    // around them draw.
    const Bytes around = {FF, 'A', 'B'};
    EXPECT_FALSE(vtx_pack_same(page.data(), page.size(), around.data(), around.size()));
    const Bytes apart = cat_bytes({{FF, 'A'}, one, two, {'B'}});
    EXPECT_TRUE(vtx_pack_same(page.data(), page.size(), apart.data(), apart.size()));
}

// Rewrites put in place of the packer's own through the seam.
VtxRewrite refuse_redraw(const uint8_t* in, size_t n, VtxPackMode mode) {
    if (mode == VTX_PACK_REDRAW) return VtxRewrite{{}, "refused here"};
    return vtx_pack_rewrite(in, n, mode);
}
VtxRewrite refuse_all(const uint8_t*, size_t, VtxPackMode) { return VtxRewrite{{}, "refused here"}; }
VtxRewrite other_page(const uint8_t*, size_t, VtxPackMode) { return VtxRewrite{{FF, 'Z'}, std::nullopt}; }

TEST(VtxPack, ARefusedRewriteFallsBackToTheOtherModeThenToTheInput) {
    const Bytes in = {FF, 'A', 'A', 'A', 'A', 'A', US, 0x41, 0x41, 'A'};
    const Bytes kept = pack(in, KEEP);
    ASSERT_LT(kept.size(), in.size());
    const struct {
        const char* what;
        VtxRewriteFn rewrite;
        VtxPackMode mode;
        const char* refusal;  // what the report must say
        bool to_input;
        bool disproved;  // by the check, not refused by the rewrite
        Bytes want;
    } cases[] = {
        {"its own refused: the other mode's", refuse_redraw, REDRAW, "refused here", false, false, kept},
        {"both refused: the input", refuse_all, KEEP, "refused here", true, false, in},
        {"another page: the proof refuses it", other_page, KEEP, "from power-on", true, true, in},
    };
    for (const auto& c : cases) {
        const VtxPacked packed = vtx_pack_with(in.data(), in.size(), c.mode, c.rewrite);
        const Bytes& out = packed.codes;
        const VtxPackReport& r = packed.report;
        EXPECT_EQ(hex(out), hex(c.want)) << c.what;
        EXPECT_FALSE(r.own_rewrite_ok) << c.what;
        EXPECT_EQ(r.fell_back_to_input, c.to_input) << c.what;
        EXPECT_EQ(r.own_rewrite_disproved, c.disproved) << c.what;
        EXPECT_NE(r.refusal.find(c.refusal), std::string::npos) << c.what << ": " << r.refusal;
    }
}

TEST(VtxPack, PlannedCodesPastTheirRoomAreRefusedWhole) {
    vtxpack::Bytes b;
    for (int i = 0; i < vtxpack::Bytes::ROOM; ++i) b.add(0x41);
    EXPECT_FALSE(b.overflow);
    b.add(0x42);
    EXPECT_TRUE(b.overflow);
    EXPECT_EQ(b.n, vtxpack::Bytes::ROOM);
    // Neither the trial decoder nor the rewrite takes such a plan.
    VtxDecoder d;
    vtx_reset(d);
    EXPECT_FALSE(vtxpack::feed(d, b));
    EXPECT_EQ(d.screen.col, 1);
    vtxpack::EmitState st;
    vtxpack::Workspace ws;
    vtxpack::emit_start(st, ws);
    vtxpack::put(st, b);
    EXPECT_TRUE(st.bytes.empty());
    EXPECT_NE(st.failure, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
#define VTX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTX_UNDER_ASAN 1
#endif
#endif

#ifndef VTX_UNDER_ASAN
// The address space this process maps now, in bytes.
size_t mapped_bytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#endif

TEST(VtxPack, ALongRepStreamPacksWithinItsMemoryBound) {
#ifdef VTX_UNDER_ASAN
    GTEST_SKIP() << "the sanitizers map far more than any limit";
#else
    // A character and REP 63, over and over: each code writes 21 cells, and
    // a packer that kept them per code needed hundreds of bytes per byte.
    Bytes in;
    for (size_t i = 0; in.size() < (256u << 10); ++i) {
        in.push_back(static_cast<uint8_t>('A' + i % 26));
        in.push_back(REP);
        in.push_back(0x7F);
    }
    for (VtxPackMode mode : {KEEP, REDRAW}) {
        SCOPED_TRACE(mode == KEEP ? "keep order" : "redraw");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The bound: a few screens and buffers (16 MB) and four bytes a
            // byte of input, above what the process maps already.
            const rlimit limit{mapped_bytes() + (16u << 20) + 4 * in.size(), RLIM_INFINITY};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
            try {
                const Bytes out = pack(in, mode);
                _exit(out.size() < in.size() / 20 ? 0 : 4);
            } catch (const std::bad_alloc&) {
                _exit(3);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended on signal " << WTERMSIG(status);
        EXPECT_NE(WEXITSTATUS(status), 3) << "out of memory under the bound";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
#endif
}

// ---------------------------------------------------------------------------
// Generated streams.

// Codes a page is made of, drawn at random: text, mosaics, accents, every
// attribute, moves of every kind (row 00 included), REP, CAN, clears, cursor,
// roll and mask codes, bells, downloads and designations, and protocol codes
// the model does not act on.
Bytes random_stream(std::mt19937& rng, int tokens) {
    Bytes b;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    if (pick(4) != 0) b.push_back(FF);
    for (int i = 0; i < tokens; ++i) {
        switch (pick(21)) {
        case 0: case 1: case 2: case 3:
            b.push_back(static_cast<uint8_t>(0x20 + pick(0x60)));
            break;
        case 4:
            b.push_back(static_cast<uint8_t>(pick(3) == 0 ? 0x20 : 'a' + pick(3)));
            break;
        case 5: b.push_back(pick(2) ? SO : SI); break;
        case 6: case 7: {
            static const uint8_t attrs[] = {0x40, 0x41, 0x42, 0x43, 0x44, 0x47, 0x48, 0x49, 0x4C, 0x4D, 0x4E, 0x4F,
                                            0x50, 0x51, 0x54, 0x57, 0x58, 0x5F, 0x59, 0x5A, 0x5C, 0x5D};
            b.push_back(ESC);
            b.push_back(attrs[pick(sizeof attrs)]);
            break;
        }
        case 8:
            b.push_back(US);
            b.push_back(static_cast<uint8_t>(0x40 + pick(25)));
            b.push_back(static_cast<uint8_t>(0x41 + pick(40)));
            break;
        case 9: {
            static const uint8_t moves[] = {BS, HT, LF, VT, CR, RS, CR, LF};
            b.push_back(moves[pick(sizeof moves)]);
            break;
        }
        case 10:
            b.push_back(REP);
            b.push_back(static_cast<uint8_t>(0x40 + pick(pick(4) == 0 ? 64 : 6)));
            break;
        case 11: if (pick(4) == 0) b.push_back(CAN); break;
        case 12: if (pick(10) == 0) b.push_back(FF); break;
        case 13: b.push_back(pick(2) ? CON : COFF); break;
        case 14:
            if (pick(6) == 0) {
                const Bytes roll = {ESC, 0x3A, static_cast<uint8_t>(pick(2) ? 0x69 : 0x6A), 0x43};
                b.insert(b.end(), roll.begin(), roll.end());
            }
            break;
        case 15: {
            const Bytes mask = {ESC, 0x23, 0x20, static_cast<uint8_t>(pick(2) ? 0x58 : 0x5F)};
            b.insert(b.end(), mask.begin(), mask.end());
            break;
        }
        case 16:
            b.push_back(SS2);
            if (pick(2)) {
                b.push_back(0x42);
                b.push_back('e');
            } else {
                b.push_back(0x23);
            }
            break;
        case 17:
            if (pick(3) == 0) b.push_back(BEL);
            break;
        case 19:
            if (pick(8) == 0) {
                // A download of two glyphs, then a designation of the set
                // (or back to the terminal's own).
                const bool g1 = pick(2) != 0;
                const Bytes dl = {US, 0x23, 0x20, 0x20, 0x20, static_cast<uint8_t>(g1 ? 0x43 : 0x42), 0x49,
                                  US, 0x23, static_cast<uint8_t>(0x21 + pick(4)), 0x30,
                                  static_cast<uint8_t>(0x40 + pick(64)), 0x7F, 0x30, 0x55, 0x30,
                                  US, static_cast<uint8_t>(0x41 + pick(24)), static_cast<uint8_t>(0x41 + pick(40))};
                b.insert(b.end(), dl.begin(), dl.end());
            }
            if (pick(4) == 0) {
                const Bytes des = pick(2) ? Bytes{ESC, 0x28, 0x20, 0x42} : Bytes{ESC, 0x28, 0x40};
                b.insert(b.end(), des.begin(), des.end());
            }
            break;
        case 18:
            if (pick(5) == 0) {
                // A protocol code, or a keyboard code the model ignores.
                const Bytes pro = {ESC, 0x3B, 0x60, 0x58, 0x52};
                b.insert(b.end(), pro.begin(), pro.end());
            }
            break;
        default:
            // Runs, the stuff REP and redraws are made of.
            for (int k = pick(8); k > 0; --k) b.push_back(static_cast<uint8_t>(pick(2) ? 0x7F : 0x20));
            break;
        }
    }
    return b;
}

TEST(VtxPack, GeneratedStreamsDecodeTheSameAndPackNoFurther) {
    std::mt19937 rng(17);
    size_t in_total = 0, out_total[2] = {0, 0};
    for (int i = 0; i < 600; ++i) {
        const Bytes in = random_stream(rng, 10 + static_cast<int>(rng() % 120));
        in_total += in.size();
        for (VtxPackMode mode : {KEEP, REDRAW}) {
            const Bytes once = pack(in, mode);
            const VtxPackProof proof = vtx_pack_same(in.data(), in.size(), once.data(), once.size());
            ASSERT_TRUE(proof)
                << "mode " << int(mode) << ": " << proof.why << "\nin:  " << hex(in) << "\nout: " << hex(once);
            ASSERT_LE(once.size(), in.size());
            const Bytes twice = pack(once, mode);
            ASSERT_EQ(hex(twice), hex(once)) << "mode " << int(mode) << "\nin: " << hex(in);
            out_total[mode] += once.size();
        }
    }
    // The generated pages are full of redundant codes: both modes must find
    // some, and redrawing must not lose to keeping the order.
    EXPECT_LT(out_total[KEEP], in_total * 9 / 10);
    EXPECT_LE(out_total[REDRAW], out_total[KEEP]);
}

TEST(VtxPack, PacksOnSeveralThreadsAtOnceAsOneByOne) {
    // The packer keeps no state between calls: pages packed at the same time
    // come out as they do one after the other.
    std::mt19937 rng(29);
    std::vector<Bytes> pages;
    for (int i = 0; i < 8; ++i) pages.push_back(random_stream(rng, 300));
    std::vector<Bytes> alone[2], together[2];
    for (VtxPackMode mode : {KEEP, REDRAW}) {
        for (const Bytes& p : pages) alone[mode].push_back(pack(p, mode));
        together[mode].resize(pages.size());
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < pages.size(); ++i)
        threads.emplace_back([&, i] {
            for (VtxPackMode mode : {KEEP, REDRAW}) together[mode][i] = pack(pages[i], mode);
        });
    for (std::thread& t : threads) t.join();
    for (VtxPackMode mode : {KEEP, REDRAW})
        for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(hex(together[mode][i]), hex(alone[mode][i])) << i;
}

// ---------------------------------------------------------------------------
// The identity check.

struct BrokenCase {
    const char* what;
    Bytes original;
    Bytes rewrite;   // a deliberately faulty rewrite of it
    const char* where;  // what the check must name
};

const BrokenCase BROKEN_CASES[] = {
    {"another colour", {FF, ESC, 0x41, 'A'}, {FF, ESC, 0x42, 'A'}, "fg"},
    {"a character lost", {FF, 'A', 'B'}, {FF, 'A', HT}, "kind"},
    {"another character", {FF, 'A', 'B'}, {FF, 'A', 'C'}, "code"},
    {"a text space for an empty mosaic", {FF, SO, 0x21, 0x20}, {FF, SO, 0x21, SI, 0x20}, "kind"},
    {"a delimiter's background", {FF, ESC, 0x54, 0x20}, {FF, ESC, 0x51, 0x20}, "bg"},
    {"the cursor left elsewhere", {FF, 'A'}, {FF, 'A', HT}, "cursor column"},
    {"the cursor shown", {FF, 'A'}, {FF, 'A', CON}, "cursor shown"},
    {"page mode for roll mode", {FF, ESC, 0x3A, 0x69, 0x43}, {FF}, "roll mode"},
    {"the mask lifted", {FF}, {FF, ESC, 0x23, 0x20, 0x5F}, "mask"},
    {"a bell lost", {FF, BEL}, {FF}, "bells"},
    {"a blank screen taken for granted", {FF, 'A'}, {'A'}, "unknown screen"},
    {"another downloaded glyph",
     {US, 0x23, 0x20, 0x20, 0x20, 0x42, 0x49, US, 0x23, 0x21, 0x30, 0x7F, 0x7F, 0x30, US, 0x41, 0x41},
     {US, 0x23, 0x20, 0x20, 0x20, 0x42, 0x49, US, 0x23, 0x21, 0x30, 0x7F, 0x40, 0x30, US, 0x41, 0x41}, "glyph"},
};

TEST(VtxPack, TheCheckRefusesRewritesThatLeaveAnotherState) {
    for (const BrokenCase& c : BROKEN_CASES) {
        const VtxPackProof proof = vtx_pack_same(c.original.data(), c.original.size(), c.rewrite.data(), c.rewrite.size());
        EXPECT_FALSE(proof)
            << c.what;
        EXPECT_NE(proof.why.find(c.where), std::string::npos) << c.what << ": " << proof.why;
        // The same pair the other way round is refused too, and each stream
        // is the same as itself.
        EXPECT_FALSE(vtx_pack_same(c.rewrite.data(), c.rewrite.size(), c.original.data(), c.original.size()));
        EXPECT_TRUE(vtx_pack_same(c.original.data(), c.original.size(), c.original.data(), c.original.size()));
    }
}

TEST(VtxPack, ModelComparisonNamesEveryField) {
    VtxDecoder a;
    vtx_reset(a);
    const Bytes page = {FF, ESC, 0x4D, US, 0x45, 0x45, ESC, 0x48, ESC, 0x5D, 'A', SO, ESC, 0x5A, 0x21};
    vtx_feed(a, page.data(), page.size());
    // Each field of one cell, changed alone, is a difference.
    const struct {
        const char* field;
        void (*change)(VtxCell&);
    } fields[] = {
        {"kind", [](VtxCell& c) { c.kind = VTX_DELIM; }},     {"set", [](VtxCell& c) { c.set = VTX_G2; }},
        {"code", [](VtxCell& c) { c.code ^= 1; }},            {"accent", [](VtxCell& c) { c.accent = 0x42; }},
        {"fg", [](VtxCell& c) { c.fg ^= 1; }},                {"bg", [](VtxCell& c) { c.bg ^= 1; }},
        {"flash", [](VtxCell& c) { c.flash = !c.flash; }},    {"inverse", [](VtxCell& c) { c.inverse = !c.inverse; }},
        {"separated", [](VtxCell& c) { c.separated = !c.separated; }},
        {"underline", [](VtxCell& c) { c.underline = !c.underline; }},
        {"conceal", [](VtxCell& c) { c.conceal = !c.conceal; }}, {"size", [](VtxCell& c) { c.size ^= 1; }},
        {"part", [](VtxCell& c) { c.part ^= 1; }},            {"drcs", [](VtxCell& c) { c.drcs = !c.drcs; }},
    };
    for (const auto& f : fields) {
        for (int col : {5, 7}) {  // a big text cell, a mosaic
            VtxDecoder b = a;
            f.change(b.screen.cells[5][col - 1]);
            char buf[128];
            EXPECT_FALSE(vtx_same_model(a.screen, b.screen)) << f.field;
            EXPECT_NE(std::string(vtx_model_difference(a.screen, b.screen, buf, sizeof buf)).find(f.field),
                      std::string::npos)
                << f.field << ": " << buf;
        }
    }
    EXPECT_TRUE(vtx_same_model(a.screen, a.screen));
}

}  // namespace
