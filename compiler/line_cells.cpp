#include "compiler/line_cells.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "compiler/rules.h"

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
// A repeat's state where its last pass began: a pass that leaves the
// terminal and the repeat state as it found them does the same again every
// time, so the passes after it change nothing but the count of codes.
struct PassStart {
    int end_line = -1;  // the end marker whose pass began here; -1: none
    int looks = 0;      // passes of that marker looked at (a few at most)
    uint64_t codes = 0;
    RepeatState repeat{};
    VtxDecoder term;
};
constexpr int PASS_LOOKS = 4;
}  // namespace

// A sliced decoding: the decoding runs on `thread`, which runs only while the
// caller waits for it (the turn passes under `m`), so the two never touch
// the decoding at once and the thread's stack keeps where a slice stopped,
// inside a repeat's passes as well as between lines. `budget` codes a
// slice; `cancel` makes the decoding stop as a passed code limit does.
struct CellsSlicer {
    std::mutex m;
    std::condition_variable cv;
    bool thread_turn = false;
    bool quit = false;
    bool busy = false;  // a decoding started and unfinished
    bool done = false;  // `result` is that of doc and line
    bool cancel = false;
    uint64_t budget = 0, used = 0;
    LineStore doc;
    int line = 0;
    CellsKept* kept = nullptr;
    CellSet result;
    std::thread thread;
};

namespace {
// On the slicer's thread: gives the turn back to the caller and waits for the next slice.
void pause_slice(CellsSlicer& s) {
    std::unique_lock l(s.m);
    s.thread_turn = false;
    s.cv.notify_all();
    s.cv.wait(l, [&] { return s.thread_turn; });
    s.used = 0;
}

struct Decoding {
    VtxDecoder term;
    Shown seen;
    int producer;    // the line whose codes are being decoded, -1 before any
    uint64_t codes;
    CellLines* lines;  // nullptr: nobody keeps the owners
    const RepeatState* repeat;
    PassStart pass;
    CellsSlicer* slicer = nullptr;  // nullptr: decoded at one go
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
    if (d->slicer != nullptr && !d->slicer->cancel && ++d->slicer->used >= d->slicer->budget) pause_slice(*d->slicer);
}

bool cancelled(const Decoding& d) { return d.slicer != nullptr && d.slicer->cancel; }

bool too_many(void* ctx) {
    const auto* d = static_cast<Decoding*>(ctx);
    return d->codes >= MAX_CODES || cancelled(*d);
}

uint64_t add_sat(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t mul_sat(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// The passes left of the repeat ending on `end_line`, taken as decoded when
// the pass just over left everything as it found it: the same terminal, the
// same repeat (but for the pass counted). Their codes still count, so the
// decoding stops where it would have.
bool passes_alike(void* ctx, int end_line, int passes) {
    Decoding& d = *static_cast<Decoding*>(ctx);
    PassStart& p = d.pass;
    const RepeatState& now = *d.repeat;
    if (p.end_line == end_line && p.repeat.loop_start_line == now.loop_start_line &&
        p.repeat.loop_end_line == now.loop_end_line && p.repeat.pass_count == now.pass_count &&
        p.repeat.pass_index + 1 == now.pass_index && std::memcmp(&p.term, &d.term, sizeof d.term) == 0) {
        d.codes = add_sat(d.codes, mul_sat(d.codes - p.codes, static_cast<uint64_t>(passes)));
        p.end_line = -1;
        return true;
    }
    if (p.end_line != end_line || now.pass_index == 1) {  // another marker, or this one run again
        p.end_line = end_line;
        p.looks = 0;
    }
    if (p.looks >= PASS_LOOKS) return false;
    ++p.looks;
    p.codes = d.codes;
    p.repeat = now;
    p.term = d.term;
    return false;
}

void start(Decoding& d, CellLines* lines) {
    vtx_reset(d.term);
    snapshot(d.term.screen, d.seen);
    d.producer = -1;
    d.codes = 0;
    d.lines = lines;
    d.pass.end_line = -1;
}

void compile_lines(const LineStore& doc, int first, int last, RepeatState& repeat, Decoding& d) {
    d.repeat = &repeat;
    const LineCompiler lc{&doc, &repeat, CodeSink{on_code, nullptr, too_many, &d, passes_alike}};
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

namespace {
// How far apart the kept points lie: a typed key decodes again at most this
// much above its line.
constexpr int POINT_LINES = 64;
constexpr uint64_t POINT_CODES = 8192;

// What a line does to a decoding: the rule that matches it, the codes it
// sends itself (dry), and for an end marker its count. Two texts that do the
// same leave every decoding through them the same (a comment typed after a
// marker, spaces after a keyword).
struct LineEffect {
    LineRule rule;
    int16_t count;
    std::vector<uint8_t> codes;
    bool operator==(const LineEffect&) const = default;
};

LineEffect effect(const unsigned char* text, int n) {
    LineEffect e{LineRule::none, 0, {}};
    const CodeSink collect{[](void* ctx, int, uint8_t c) { static_cast<std::vector<uint8_t>*>(ctx)->push_back(c); },
                           nullptr, nullptr, &e.codes};
    e.rule = match_line_rules(text, n, LineCompiler{nullptr, nullptr, collect}).rule;
    if (e.rule == LineRule::repeat_end) e.count = line_field(text, 1);
    return e;
}

// The first slot of `b` that does otherwise than in `a`, MAX_LINES for none.
int first_changed(const LineStore& a, const LineStore& b) {
    if (std::memcmp(&a, &b, sizeof a) == 0) return MAX_LINES;
    for (int n = 0; n < MAX_LINES; ++n)
        if (std::memcmp(a.slot[n], b.slot[n], LINE_TEXT) != 0 && !(effect(a.slot[n], n) == effect(b.slot[n], n)))
            return n;
    return MAX_LINES;
}

// The decoding after lines 1..L read slots 0..L (slot 0: a repeat without a
// start replays it): the points from a changed slot on are no longer true.
void forget_from(CellsKept& k, int changed) {
    std::erase_if(k.points, [&](const DecodePoint& p) { return p.line >= changed; });
    if (k.before.line >= changed) k.before.line = -1;
}

// The kept point of line `line`, nullptr when there is none.
const DecodePoint* point_at(const CellsKept& k, int line) {
    const auto it = std::lower_bound(k.points.begin(), k.points.end(), line,
                                     [](const DecodePoint& p, int l) { return p.line < l; });
    return it != k.points.end() && it->line == line ? &*it : nullptr;
}

// The nearest point at or above `line` (line >= 1 only: line 0 is the fresh
// terminal), nullptr when there is none.
const DecodePoint* point_above(const CellsKept& k, int line) {
    const DecodePoint* best = k.before.line >= 1 && k.before.line <= line ? &k.before : nullptr;
    const auto it = std::upper_bound(k.points.begin(), k.points.end(), line,
                                     [](int l, const DecodePoint& p) { return l < p.line; });
    if (it != k.points.begin()) {
        const DecodePoint& p = *(it - 1);
        if (p.line >= 1 && (best == nullptr || p.line > best->line)) best = &p;
    }
    return best;
}

// Walks lines from a kept point, keeping a point where the last lies far enough above.
struct Walk {
    CellsKept& k;
    Decoding d;
    RepeatState repeat{};
    int line = 0;  // lines 1..line decoded
    int last_point = 0;
    uint64_t last_point_codes = 0;

    void from(const DecodePoint* p) {
        start(d, nullptr);
        if (p != nullptr) {
            d.term = p->term;
            d.codes = p->codes;
            repeat = p->repeat;
            line = p->line;
        }
        last_point = line;
        last_point_codes = d.codes;
    }
    void keep() {
        if (cancelled(d)) return;  // a line cut short: not what the line leaves
        if (line < 1 || (line - last_point < POINT_LINES && d.codes - last_point_codes < POINT_CODES)) return;
        last_point = line;
        last_point_codes = d.codes;
        const auto it = std::lower_bound(k.points.begin(), k.points.end(), line,
                                         [](const DecodePoint& p, int l) { return p.line < l; });
        if (it == k.points.end() || it->line != line) k.points.insert(it, DecodePoint{line, d.term, repeat, d.codes});
    }
    void next(const LineStore& doc) {
        ++line;
        if (!too_many(&d)) compile_lines(doc, line, line, repeat, d);
        keep();
    }
};

CellSet difference(const Shown& before, const Shown& after) {
    CellSet changed;
    for (int r = 0; r < VTX_ROWS; ++r)
        for (int c = 0; c < VTX_COLS; ++c)
            if (before.cells[r][c] != after.cells[r][c]) changed.set(static_cast<size_t>(r * VTX_COLS + c));
    return changed;
}
}  // namespace

namespace {
CellSet kept_cells(const LineStore& doc, int n, CellsKept& k, CellsSlicer* slicer) {
    Shown before, after;
    if (!k.known) {
        k.points.clear();
        k.before.line = -1;
        k.known = true;
    } else {
        forget_from(k, first_changed(k.text, doc));
    }
    k.text = doc;
    Walk w{k, {}, {}, 0, 0, 0};
    w.d.slicer = slicer;
    w.from(point_above(k, n - 1));
    while (w.line < n - 1) w.next(doc);
    if (cancelled(w.d)) return {};
    snapshot(w.d.term.screen, before);
    k.before = DecodePoint{n - 1, w.d.term, w.repeat, w.d.codes};
    if (const DecodePoint* p = point_at(k, n)) {
        snapshot(p->term.screen, after);
    } else {
        w.next(doc);
        snapshot(w.d.term.screen, after);
    }
    return difference(before, after);
}

void slicer_thread(CellsSlicer& s) {
    std::unique_lock l(s.m);
    for (;;) {
        s.cv.wait(l, [&] { return s.thread_turn; });
        if (s.quit) return;
        l.unlock();
        s.used = 0;
        s.result = kept_cells(s.doc, s.line, *s.kept, &s);
        l.lock();
        s.busy = false;
        s.done = !s.cancel;
        s.thread_turn = false;
        s.cv.notify_all();
    }
}

// On the caller's thread: one slice, or the rest of a cancelled decoding.
void run_slice(CellsSlicer& s, uint64_t budget) {
    std::unique_lock l(s.m);
    s.budget = budget;
    s.thread_turn = true;
    s.cv.notify_all();
    s.cv.wait(l, [&] { return !s.thread_turn; });
}
}  // namespace

CellsSlicerOwner::~CellsSlicerOwner() {
    CellsSlicer* s = slicer;
    if (s == nullptr) return;
    if (s->busy) {
        s->cancel = true;
        run_slice(*s, 0);
    }
    {
        std::lock_guard l(s->m);
        s->quit = true;
        s->thread_turn = true;
    }
    s->cv.notify_all();
    s->thread.join();
    delete s;
}

std::optional<CellSet> line_changed_cells_within(const LineStore& doc, int n, CellsKept& kept, uint64_t budget) {
    if (n < 1) return line_changed_cells(doc, n);
    if (kept.slicer.slicer == nullptr) {
        CellsSlicer* s = new CellsSlicer;
        // The slicer's thread blocks every signal (it inherits the mask it is started with), so
        // the handlers keep running on the program's own thread, as they always have.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        s->thread = std::thread([s] { slicer_thread(*s); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        kept.slicer.slicer = s;
    }
    CellsSlicer& s = *kept.slicer.slicer;
    const bool same = s.line == n && std::memcmp(&s.doc, &doc, sizeof doc) == 0;
    if (s.busy && !same) {  // cancelled: the decoding stops at its next code or line
        s.cancel = true;
        run_slice(s, 0);
    }
    if (s.done && same) return s.result;
    if (!s.busy) {
        s.doc = doc;
        s.line = n;
        s.kept = &kept;
        s.busy = true;
        s.done = false;
        s.cancel = false;
    }
    run_slice(s, std::max<uint64_t>(budget, 1));
    if (s.done) return s.result;
    return std::nullopt;
}

CellSet line_changed_cells(const LineStore& doc, int n, CellsKept* kept) {
    Shown before, after;
    if (kept == nullptr || n < 1) {
        Decoding d;
        start(d, nullptr);
        RepeatState repeat{};
        compile_lines(doc, 1, n - 1, repeat, d);
        snapshot(d.term.screen, before);
        compile_lines(doc, n, n, repeat, d);
        snapshot(d.term.screen, after);
        return difference(before, after);
    }
    if (CellsSlicer* s = kept->slicer.slicer; s != nullptr && s->busy) {  // an unfinished sliced decoding ends here
        s->cancel = true;
        run_slice(*s, 0);
    }
    return kept_cells(doc, n, *kept, nullptr);
}
