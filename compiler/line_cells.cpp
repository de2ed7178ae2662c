#include "compiler/line_cells.h"

namespace {
// A page whose repeats send more than this many codes is decoded this far:
// far beyond any page that fits a screen's worth of lines.
constexpr uint64_t MAX_CODES = 1'000'000;

struct Shown {
    VtxShown cells[VTX_ROWS][VTX_COLS];
};

void snapshot(const VtxScreen& s, Shown& out) {
    for (int r = 0; r < VTX_ROWS; ++r) vtx_resolve_row(s, r, out.cells[r]);
}

// The decoding of a run of lines, the changes since the last look at the
// screen going to the line whose codes made them.
struct Decoding {
    VtxDecoder term;
    Shown seen;
    int producer;    // the line whose codes are being decoded, -1 before any
    uint64_t codes;
    CellLines* lines;  // nullptr: nobody keeps the owners
};

// The cells that show otherwise than at the last look go to `producer`.
void settle(Decoding& d) {
    if (d.lines == nullptr || d.producer < 0) return;
    Shown now;
    snapshot(d.term.screen, now);
    for (int r = 0; r < VTX_ROWS; ++r)
        for (int c = 0; c < VTX_COLS; ++c)
            if (now.cells[r][c] != d.seen.cells[r][c]) d.lines->line[r][c] = static_cast<int16_t>(d.producer);
    d.seen = now;
}

void on_code(void* ctx, int line, uint8_t code) {
    auto* d = static_cast<Decoding*>(ctx);
    if (line != d->producer) {
        settle(*d);
        d->producer = line;
    }
    vtx_feed(d->term, code);
    ++d->codes;
}

bool too_many(void* ctx) { return static_cast<Decoding*>(ctx)->codes >= MAX_CODES; }

void start(Decoding& d, CellLines* lines) {
    vtx_reset(d.term);
    snapshot(d.term.screen, d.seen);
    d.producer = -1;
    d.codes = 0;
    d.lines = lines;
}

void compile_lines(const LineStore& doc, int first, int last, RepeatState& repeat, Decoding& d) {
    const LineCompiler lc{&doc, &repeat, CodeSink{on_code, nullptr, too_many, &d}};
    for (int n = first; n <= last && !too_many(&d); ++n) compile_store_line(n, lc);
}
}  // namespace

CellLines page_cell_lines(const LineStore& doc, int first, int last) {
    CellLines lines{};
    Decoding d;
    start(d, &lines);
    RepeatState repeat{};
    compile_lines(doc, first, last, repeat, d);
    settle(d);
    return lines;
}

CellSet line_changed_cells(const LineStore& doc, int n) {
    Decoding d;
    start(d, nullptr);
    RepeatState repeat{};
    compile_lines(doc, 1, n - 1, repeat, d);
    Shown before;
    snapshot(d.term.screen, before);
    compile_lines(doc, n, n, repeat, d);
    Shown after;
    snapshot(d.term.screen, after);
    CellSet changed;
    for (int r = 0; r < VTX_ROWS; ++r)
        for (int c = 0; c < VTX_COLS; ++c)
            if (before.cells[r][c] != after.cells[r][c]) changed.set(static_cast<size_t>(r * VTX_COLS + c));
    return changed;
}
