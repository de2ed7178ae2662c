// The packer's reading of a page: tokens through the decoder, each compared
// with the state before it.
#include "videotex/vtx_pack_read.h"

#include <cstring>

namespace vtxpack {

void reset_unknown(VtxDecoder& d) {
    vtx_reset(d);
    for (auto& row : d.screen.cells)
        for (VtxCell& c : row) c.kind = KIND_UNKNOWN;
}

namespace {

// What the bytes of a token are, as far as the packer is concerned.
enum FormKind : uint8_t { F_KEEPLESS, F_WRITE, F_CLEAR, F_MODE, F_OPAQUE };

struct Form {
    uint8_t kind;
    uint8_t mode = 0;  // F_MODE: which mode, and the value it sets
    uint8_t value = 0;
};

// An attribute code after ESC: colours, flash, sizes, conceal, lining, inverse.
bool is_attr_escape(uint8_t b) {
    return (b >= FG_COLOUR && b <= FLASH_OFF) || (b >= NORMAL_SIZE && b <= LINING_ON) || b == INVERSE_OFF ||
           b == INVERSE_ON || b == CONCEAL_OFF;
}

Form form_of(const uint8_t* t, size_t k) {
    const uint8_t b = t[0];
    if (k == 1) {
        if (b >= SP) return {F_WRITE};
        switch (b) {
        case BEL: return {F_MODE, M_BELL, 1};
        case CON: return {F_MODE, M_CURSOR, 1};
        case COFF: return {F_MODE, M_CURSOR, 0};
        case BS: case HT: case LF: case VT: case CR: case RS: case SO: case SI: return {F_KEEPLESS};
        case FF: return {F_CLEAR};
        case CAN: case SUB: return {F_WRITE};
        default: return {F_OPAQUE};  // C0 codes the model ignores: line and keyboard codes
        }
    }
    if (b == US && k == 3) return {F_KEEPLESS};  // a positioning, or one the terminal ignores
    if (b == REP || b == SS2) return {F_WRITE};
    if (b == ESC) {
        if (k == 2 && is_attr_escape(t[1])) return {F_KEEPLESS};
        if (k == 4 && t[1] == SCREEN_ATTR && t[2] == SP && (t[3] == CONCEAL_ON || t[3] == CONCEAL_OFF))
            return {F_MODE, M_MASK, static_cast<uint8_t>(t[3] == CONCEAL_ON)};
        if (k == 4 && t[1] == PRO2 && t[3] == ROLL_MODE && (t[2] == ROLL_START || t[2] == ROLL_STOP))
            return {F_MODE, M_ROLL, static_cast<uint8_t>(t[2] == ROLL_START)};
    }
    return {F_OPAQUE};
}

bool downloading(uint8_t state) { return state == VTX_P_US23 || state == VTX_P_DRCS; }

void begin_token(PageReader& r) {
    r.bytes.clear();
    r.scrolls_before = r.d.screen.scrolls;
    r.g0_before = r.d.control.g0_drcs;
    r.g1_before = r.d.control.g1_drcs;
    r.download_before = r.d.control.download;
}

// Designations and downloads: the packer keeps them in place. Glyph rows
// are written only by the bytes of a download, so a token that neither
// began nor ended inside one left them as they were.
bool touched_glyphs(PageReader& r) {
    const VtxControl& c = r.d.control;
    const bool in_download = downloading(r.state_before) || downloading(c.state);
    return in_download || c.g0_drcs != r.g0_before || c.g1_drcs != r.g1_before ||
                         c.download.set != r.download_before.set || c.download.code != r.download_before.code ||
                         c.download.len != r.download_before.len;
}

// The cells the token changed since the shadow, which then catches up.
bool collect_changes(PageReader& r, bool record) {
    bool changed = false;
    const uint32_t rows = r.d.screen.rows_written;
    r.d.screen.rows_written = 0;
    for (int row = 0; row < VTX_ROWS; ++row) {
        if ((rows & (1u << row)) == 0) continue;
        if (std::memcmp(r.shadow[row], r.d.screen.cells[row], sizeof r.shadow[row]) == 0) continue;
        for (int c = 0; c < VTX_COLS; ++c) {
            if (std::memcmp(&r.shadow[row][c], &r.d.screen.cells[row][c], sizeof(VtxCell)) == 0) continue;
            changed = true;
            if (record) r.changes.push_back(Change{static_cast<uint16_t>(pos_of(row, c + 1)), r.d.screen.cells[row][c]});
        }
        std::memcpy(r.shadow[row], r.d.screen.cells[row], sizeof r.shadow[row]);
    }
    return changed;
}

// The token read so far is complete (`fragment`: cut short by a C0 code).
void end_token(PageReader& r, size_t in_end, bool fragment, Token& t) {
    t = Token{};
    t.in_end = in_end;
    r.changes.clear();
    const Form form = form_of(r.bytes.data(), r.bytes.size());
    const bool changed = collect_changes(r, form.kind != F_CLEAR);
    if (r.d.screen.scrolls != r.scrolls_before) {
        t.kind = T_BARRIER;
        t.level = (form.kind == F_WRITE) ? L_FULL : L_PLACE;
    } else if (touched_glyphs(r)) {
        t.kind = T_BARRIER;
    } else if (form.kind == F_CLEAR) {
        t.kind = T_CLEAR;
    } else if (changed) {
        t.kind = T_WRITE;
    } else if (form.kind == F_MODE) {
        t.kind = T_MODE;
        t.mode = form.mode;
        t.value = form.value;
    } else if (form.kind == F_OPAQUE && !fragment) {
        t.kind = T_BARRIER;
    } else {
        // Moves, attributes, codes that changed nothing, and sequences
        // a C0 code cut short (the terminal drops them).
        t.kind = T_DROP;
    }
}

}  // namespace

void reader_start(PageReader& r, const uint8_t* in, size_t n) {
    r.in = in;
    r.n = n;
    r.at = 0;
    reset_unknown(r.d);
    std::memcpy(r.shadow, r.d.screen.cells, sizeof r.shadow);
    r.d.screen.rows_written = 0;
    r.state_before = VTX_P_GROUND;
    r.ended = false;
    r.photo = vtx_next_photo(in, n, 0);
    begin_token(r);
}

bool read_token(PageReader& r, Token& t) {
    begin_token(r);
    while (r.at < r.n) {
        const size_t i = r.at;
        if (i == r.photo.begin) {
            // A sequence the photo cuts goes on after it, as the decoder
            // reads the stream without it: the part before is a token.
            if (!r.bytes.empty()) {
                end_token(r, i, true, t);
                return true;
            }
            r.bytes.assign(r.in + r.photo.begin, r.in + r.photo.end);
            r.changes.clear();
            r.at = r.photo.end;
            t = Token{};
            t.in_end = r.at;
            t.kind = T_BARRIER;
            t.photo = true;
            r.photo = vtx_next_photo(r.in, r.n, r.at);
            return true;
        }
        const uint8_t b = r.in[i] & 0x7F;
        if (b == 0) {  // NUL: ignored everywhere
            ++r.at;
            continue;
        }
        // A C0 code cuts a sequence short: the part before it is a token,
        // and the C0 code begins the next one.
        if (b < SP && r.d.control.state != VTX_P_GROUND && !r.bytes.empty()) {
            end_token(r, i, true, t);
            return true;
        }
        if (r.bytes.empty()) r.state_before = r.d.control.state;
        r.bytes.push_back(b);
        vtx_feed(r.d, b);
        ++r.at;
        if (r.d.control.state == VTX_P_GROUND) {
            end_token(r, r.at, false, t);
            return true;
        }
    }
    // A sequence left unfinished at the end did nothing, but a download:
    // the glyph rows it sent are taken as they come, so it is kept.
    if (!r.bytes.empty() && downloading(r.d.control.state) && !r.ended) {
        end_token(r, r.n, false, t);
        r.ended = true;
        return true;
    }
    return false;
}

void scan_segment(PageReader& r, uint64_t& count, SegmentLife& life) {
    for (uint64_t& w : life.writer) w = SegmentLife::NONE;
    life.live_clear = SegmentLife::NONE;
    uint64_t last_clear = SegmentLife::NONE;
    Token t;
    while (read_token(r, t)) {
        const uint64_t index = count++;
        if (t.kind == T_BARRIER) break;
        if (t.kind == T_WRITE) {
            for (const Change& c : r.changes) life.writer[c.pos] = index;
        } else if (t.kind == T_CLEAR) {
            for (int p = pos_of(1, 1); p < CELLS; ++p) life.writer[p] = index;
            last_clear = index;
        }
    }
    // Every clear but the last is drawn over by the next one.
    if (last_clear != SegmentLife::NONE)
        for (int p = pos_of(1, 1); p < CELLS; ++p)
            if (life.writer[p] == last_clear) life.live_clear = last_clear;
}

}  // namespace vtxpack
