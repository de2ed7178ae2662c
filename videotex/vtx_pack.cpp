// The packer's entry: each mode's rewrite proven before it is taken, the
// fallbacks when it is refused, and rounds of packing the result again.
#include "videotex/vtx_pack.h"

#include "videotex/vtx_pack_plan.h"

namespace {

struct Attempt {
    bool ok = false;
    bool disproved = false;      // !ok: made, but the identity check refused it
    std::vector<uint8_t> codes;  // ok: the proven rewrite, or the page itself when no shorter
    std::string refusal;         // !ok: why
};

// One mode's rewrite, proven by the identity check. A rewrite no shorter
// than the page is the page.
Attempt attempt(const uint8_t* in, size_t n, VtxPackMode mode, VtxRewriteFn rewrite) {
    Attempt a;
    VtxRewrite r = rewrite(in, n, mode);
    if (r.refusal) {
        a.refusal = *r.refusal;
        return a;
    }
    if (VtxPackProof proof = vtx_pack_same(in, n, r.codes.data(), r.codes.size()); !proof) {
        a.refusal = std::move(proof.why);
        a.disproved = true;
        return a;
    }
    a.ok = true;
    if (r.codes.size() >= n)
        a.codes.assign(in, in + n);
    else
        a.codes = std::move(r.codes);
    return a;
}

// One rewrite of `in`, or `in` itself when no rewrite is both proven and
// shorter.
std::vector<uint8_t> pack_once(const uint8_t* in, size_t n, VtxPackMode mode, VtxRewriteFn rewrite,
                               VtxPackReport& report) {
    const VtxPackMode other = mode == VTX_PACK_REDRAW ? VTX_PACK_KEEP_ORDER : VTX_PACK_REDRAW;
    Attempt own = attempt(in, n, mode, rewrite);
    report.own_rewrite_ok = own.ok;
    if (!own.ok) {
        report.refusal = own.refusal;
        report.own_rewrite_disproved = own.disproved;
        Attempt fallback = attempt(in, n, other, rewrite);
        if (fallback.ok) return std::move(fallback.codes);
        report.fell_back_to_input = true;
        return std::vector<uint8_t>(in, in + n);
    }
    if (mode == VTX_PACK_REDRAW) {
        // The page's own order may be the shorter way to draw it.
        Attempt kept = attempt(in, n, other, rewrite);
        if (kept.ok && kept.codes.size() < own.codes.size()) return std::move(kept.codes);
    }
    return std::move(own.codes);
}

}  // namespace

VtxPacked vtx_pack_with(const uint8_t* in, size_t n, VtxPackMode mode, VtxRewriteFn rewrite) {
    VtxPackReport r;
    std::vector<uint8_t> out = pack_once(in, n, mode, rewrite, r);
    // A rewrite of the rewrite may find more (runs that became adjacent,
    // moves that became short): go on while it gets shorter. The result is
    // then one that packing leaves as it is.
    for (int round = 0; round < 8 && out.size() < n; ++round) {
        VtxPackReport again;
        std::vector<uint8_t> next = pack_once(out.data(), out.size(), mode, rewrite, again);
        if (next.size() >= out.size()) break;
        out = std::move(next);
    }
    return VtxPacked{std::move(out), std::move(r)};
}

VtxPacked vtx_pack(const uint8_t* in, size_t n, VtxPackMode mode) { return vtx_pack_with(in, n, mode, vtx_pack_rewrite); }
