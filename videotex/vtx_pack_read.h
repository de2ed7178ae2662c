#pragma once
// The packer's reading of a page: the stream cut into tokens (one complete
// code each, NULs left out), each sorted by its effect on the terminal:
// - writes (the cells it changed), clears (FF), modes (cursor shown, roll,
//   mask, bell), or nothing the packer keeps (moves and attributes: it makes
//   its own);
// - barriers: codes the model does not act on, downloads and designations,
//   scrolls, and photos (runs of photo messages, vtx_photo). A barrier is
//   sent as it stands, after the rewrite has brought the terminal to the
//   original's state at that point; the page between two barriers is a
//   segment. A photo's bytes are its own, all eight bits of each: the
//   decoder never sees them, as vtxview leaves them out.
// The reader keeps one token at a time: memory does not grow with the page.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "videotex/vtx_codes.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_photo.h"

namespace vtxpack {

constexpr int CELLS = VTX_ROWS * VTX_COLS;

// The kind of a cell the page never drew: the screen before the page is
// unknown, and a rewrite must leave such cells alone.
constexpr uint8_t KIND_UNKNOWN = 0xFF;
// Written into scratch cells before a trial, so a trial that draws elsewhere
// cannot pass.
constexpr uint8_t KIND_POISON = 0xFE;

// Whether two cells hold the same, every field (vtx_model.h).
inline bool same_cell(const VtxCell& a, const VtxCell& b) { return vtx_same_cell(a, b); }

inline int pos_of(int row, int col) { return row * VTX_COLS + (col - 1); }
inline int row_of(int pos) { return pos / VTX_COLS; }
inline int col_of(int pos) { return pos % VTX_COLS + 1; }

inline VtxCell& cell_at(VtxDecoder& d, int pos) { return d.screen.cells[row_of(pos)][col_of(pos) - 1]; }
inline const VtxCell& cell_at(const VtxDecoder& d, int pos) { return d.screen.cells[row_of(pos)][col_of(pos) - 1]; }

// Power-on state over a screen of unknown content.
void reset_unknown(VtxDecoder& d);

enum TokKind : uint8_t { T_DROP, T_WRITE, T_CLEAR, T_MODE, T_BARRIER };
enum ModeKind : uint8_t { M_CURSOR, M_ROLL, M_MASK, M_BELL, M_COUNT };
// What a barrier needs equal before it is sent: cells, cursor and modes;
// for a scroll that writes, the attributes and REP's character too.
enum Level : uint8_t { L_PLACE, L_FULL };

struct Token {
    size_t in_end = 0;  // input offset just past the token
    uint8_t kind = T_DROP;
    uint8_t mode = 0;   // T_MODE: which, and the value it sets
    uint8_t value = 0;
    uint8_t level = L_PLACE;  // T_BARRIER
    bool photo = false;       // T_BARRIER: a photo, its bytes not decoded
};

struct Change {
    uint16_t pos;
    VtxCell cell;
};

struct PageReader {
    const uint8_t* in = nullptr;
    size_t n = 0;
    size_t at = 0;  // next input byte
    bool ended = false;  // the download the page leaves open was read
    VtxPhoto photo{};    // the next photo from `at` on (begin == n: none)
    VtxDecoder d;
    VtxCell shadow[VTX_ROWS][VTX_COLS];  // the cells before the current token
    // The token last read: its bytes (7 bits, NULs left out; a photo's as
    // they are) and the cells it
    // changed, each with its new content (none for a clear). A barrier's
    // changes are the scroll it made.
    std::vector<uint8_t> bytes;
    std::vector<Change> changes;
    // The state before the token, to tell what it changed.
    int scrolls_before = 0;
    bool g0_before = false, g1_before = false;
    VtxDownload download_before{};
    uint8_t state_before = VTX_P_GROUND;
};

void reader_start(PageReader& r, const uint8_t* in, size_t n);
// Reads the next token into `t` (its bytes and changes into the reader);
// false at the end of the page.
bool read_token(PageReader& r, Token& t);

// Which writes of a segment last for its end: for every cell, the token
// (counted from the page's start) that wrote it last in the segment.
struct SegmentLife {
    static constexpr uint64_t NONE = UINT64_MAX;
    uint64_t writer[CELLS];
    uint64_t live_clear = NONE;  // the segment's last clear, when some cell keeps its blank
};

// Reads tokens from `r` (the `count`th of the page next) up to the end of a
// segment: the barrier that closes it, read too, or the end of the page.
void scan_segment(PageReader& r, uint64_t& count, SegmentLife& life);

}  // namespace vtxpack
