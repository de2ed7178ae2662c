// A long random session of movement, typing, Enter and the line and block
// commands. After every step the two invariants of the edit state hold, every
// counter stays inside the store, last_line never drops below 0 and no slot
// past last_line holds a character; every line or block command either gives
// exactly what the document model below gives, or is refused with one beep
// and changes nothing.
//
// Then long sessions through the command loop itself, with keys drawn from the
// whole key table (every plain byte, every scan code) and files to load, save,
// compile and replay: the same invariants after every key, a saved file holds
// every line with text, F7's code file holds what F7 sent and Alt-F2 sends it
// back, a prompt cancelled changes nothing, no key but F4, Alt-F4, Alt-F6,
// Alt-F10 and a load takes text out of lines 1..last_line, and no key changes
// the text that a save writes without marking the document changed (the
// status row's mark, Escape's rescue file).
//
// Both kinds of session then undo every step the history holds, one by one:
// each gives back the document as it stood before that step, down to the
// start document, and redoing them all gives back the end document.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/document_file.h"
#include "editor/history.h"
#include "editor/window.h"
#include "output/page_commands.h"
#include "support/editor_fixture.h"

namespace {

using Text = std::array<unsigned char, LINE_WIDTH>;

// The line and block commands as operations on the document taken as a list
// of lines (lines 1..last) rather than on slots: insert, erase and splice a
// list. Every slot past the document is blank; slot 0 lies outside it.
struct Model {
    std::vector<Text> slot;
    int last, line, start, end;

    static Text blank() {
        Text t;
        t.fill(' ');
        return t;
    }
    std::vector<Text> doc() const {
        return {slot.begin() + 1, slot.begin() + 1 + std::max(last, 0)};
    }
    void set_doc(const std::vector<Text>& d) {
        for (int n = 1; n < MAX_LINES; ++n)
            slot[static_cast<size_t>(n)] = n <= static_cast<int>(d.size()) ? d[static_cast<size_t>(n - 1)] : blank();
        last = static_cast<int>(d.size());
    }
    bool marked() const { return start != 0 && end != 0; }
    // The block's lines inside the document, and where a copy goes.
    int block_count() const { return std::max(std::min(end, last) - start + 1, 0); }
    int insertion() const { return std::min(line, last + 1); }

    // Runs one command; false when it must be refused.
    bool run(int scan) {
        std::vector<Text> d = doc();
        const auto at = [&](int n) { return d.begin() + (n - 1); };
        const int p = insertion(), n = block_count();
        switch (scan) {
            case SCAN_F1: start = line; return true;
            case SCAN_F2: end = line; return true;
            case SCAN_F3:
                if (last + 1 > LAST_SLOT) return false;
                d.insert(at(p), blank());
                set_doc(d);
                return true;
            case SCAN_F4:
                if (line <= last) d.erase(at(line));
                set_doc(d);
                return true;
            case SCAN_ALT_F5: {
                const bool shifted = p <= start;
                if (!marked() || last + n > LAST_SLOT || (shifted && end + n > LAST_SLOT)) return false;
                if (n > 0) {
                    const std::vector<Text> block(at(start), at(start) + n);
                    d.insert(at(p), block.begin(), block.end());
                    set_doc(d);
                }
                if (shifted) {
                    start += n;
                    end += n;
                } else if (start < p && p < end && n > 0) {
                    start = p;
                    end = p + n - 1;
                }
                return true;
            }
            case SCAN_ALT_F4: {
                if (!marked() || (start < p && p <= end) || last + n > LAST_SLOT) return false;
                if (n == 0) {
                    start = end = 0;
                    return true;
                }
                const std::vector<Text> block(at(start), at(start) + n);
                std::vector<Text> out;
                if (p <= start) {
                    out.insert(out.end(), d.begin(), at(p));
                    out.insert(out.end(), block.begin(), block.end());
                    out.insert(out.end(), at(p), at(start));
                    out.insert(out.end(), at(start) + n, d.end());
                } else {
                    out.insert(out.end(), d.begin(), at(start));
                    out.insert(out.end(), at(start) + n, at(p));
                    out.insert(out.end(), block.begin(), block.end());
                    out.insert(out.end(), at(p), d.end());
                }
                set_doc(out);
                start = end = 0;
                return true;
            }
            case SCAN_ALT_F6:
                if (!marked()) return false;
                if (n > 0) {
                    d.erase(at(start), at(start) + n);
                    set_doc(d);
                }
                start = end = 0;
                // A cursor left past the document end goes to the last line left.
                line = std::min<int>(line, std::max<int>(last, 1));
                return true;
            case SCAN_ALT_F10:
                set_doc({});
                line = 1;
                return true;
            default: return true;
        }
    }
};

Model snapshot() {
    Model m;
    m.slot.resize(MAX_LINES);
    for (int n = 0; n < MAX_LINES; ++n) std::memcpy(m.slot[static_cast<size_t>(n)].data(), line_slot(n), LINE_WIDTH);
    m.last = g_edit.last_line;
    m.line = g_edit.current_line;
    m.start = g_edit.block_start;
    m.end = g_edit.block_end;
    return m;
}

enum Op {
    OP_TYPE, OP_ENTER, OP_BACKSPACE, OP_UP, OP_DOWN, OP_LEFT, OP_RIGHT, OP_PGUP, OP_PGDN,
    OP_UNDO, OP_REDO,
    OP_F1, OP_F2, OP_F3, OP_F4, OP_ALT_F4, OP_ALT_F5, OP_ALT_F6, OP_ALT_F10, OP_COUNT
};
// Relative frequency of each step, in the order of Op. The session alternates
// phases that mostly grow the document (up to a full store) with phases that
// mostly shrink it (down below line 0).
constexpr int kGrow[OP_COUNT] = {150, 70, 15, 40, 40, 20, 20, 10, 40, 8, 4, 40, 40, 150, 10, 15, 60, 2, 0};
constexpr int kShrink[OP_COUNT] = {150, 20, 15, 40, 40, 20, 20, 20, 10, 8, 4, 20, 20, 10, 90, 15, 2, 12, 1};
constexpr int kPhaseSteps = 2500;

Op pick_op(std::mt19937& rng, const int (&weight)[OP_COUNT]) {
    int total = 0;
    for (int w : weight) total += w;
    int pick = static_cast<int>(rng() % static_cast<unsigned>(total));
    int op = 0;
    while (pick >= weight[op]) pick -= weight[op++];
    return static_cast<Op>(op);
}

int scan_of(Op op) {
    switch (op) {
        case OP_UP: return SCAN_UP;
        case OP_DOWN: return SCAN_DOWN;
        case OP_LEFT: return SCAN_LEFT;
        case OP_RIGHT: return SCAN_RIGHT;
        case OP_PGUP: return SCAN_PGUP;
        case OP_PGDN: return SCAN_PGDN;
        case OP_F1: return SCAN_F1;
        case OP_F2: return SCAN_F2;
        case OP_F3: return SCAN_F3;
        case OP_F4: return SCAN_F4;
        case OP_ALT_F4: return SCAN_ALT_F4;
        case OP_ALT_F5: return SCAN_ALT_F5;
        case OP_ALT_F6: return SCAN_ALT_F6;
        case OP_ALT_F10: return SCAN_ALT_F10;
        case OP_UNDO: return SCAN_ALT_U;
        case OP_REDO: return SCAN_ALT_E;
        default: return 0;
    }
}

bool is_line_command(Op op) { return op >= OP_F1; }

// The invariants of the edit state and the ranges that keep every access
// inside the store.
void check_state() {
    ASSERT_EQ(g_edit.line_pos, g_edit.cursor_col - WINDOW_LEFT);
    ASSERT_EQ(g_edit.current_line, g_edit.top_line + g_edit.cursor_row - WINDOW_TOP);
    ASSERT_GE(g_edit.cursor_row, WINDOW_TOP);
    ASSERT_LE(g_edit.cursor_row, WINDOW_BOTTOM);
    ASSERT_GE(g_edit.cursor_col, WINDOW_LEFT);
    ASSERT_LE(g_edit.cursor_col, CURSOR_COL_MAX);
    ASSERT_GE(g_edit.top_line, 1);
    ASSERT_LE(g_edit.current_line, LAST_SLOT);
    ASSERT_LE(g_edit.last_line, LAST_SLOT);
    ASSERT_GE(g_edit.last_line, 0);
    // Nothing lies past the document end, where no command would see it.
    static const std::vector<unsigned char> kSpaces(sizeof g_lines.slot, ' ');
    const int first_past = std::max<int>(g_edit.last_line, 0) + 1;
    if (first_past < MAX_LINES) {
        ASSERT_EQ(std::memcmp(g_lines.slot[first_past], kSpaces.data(),
                              static_cast<size_t>(MAX_LINES - first_past) * LINE_WIDTH),
                  0)
            << "text past last_line " << g_edit.last_line;
    }
    ASSERT_GE(g_edit.block_start, 0);
    ASSERT_LE(g_edit.block_start, LAST_SLOT);
    ASSERT_GE(g_edit.block_end, 0);
    ASSERT_LE(g_edit.block_end, LAST_SLOT);
    ASSERT_FALSE(g_output.capture_active);
}

// A fingerprint of every slot, all 30 positions.
uint64_t store_print() {
    uint64_t h = 1469598103934665603u;
    for (const auto& slot : g_lines.slot)
        for (unsigned char c : slot) h = (h ^ c) * 1099511628211u;
    return h;
}

// The document after each step the history recorded: after[k] once k steps
// (dropped ones included) are in it; after[0] is the start document. Noted
// after every key, so a merged typing step and a redone step overwrite their
// own entry.
struct StepPrints {
    std::vector<uint64_t> after;
    void note() {
        const size_t k = history_steps_dropped() + history_undo_depth();
        after.resize(k + 1);
        after[k] = store_print();
    }
};

// Undoes every step the history holds, then redoes them all: each undo gives
// the document as it stood before its step, each redo as after it, and the
// edit state stays inside the store all the way.
void undo_and_redo_everything(const StepPrints& prints, void (*check)()) {
    const uint64_t end = store_print();
    const size_t dropped = history_steps_dropped();
    const size_t depth = history_undo_depth();
    ASSERT_EQ(prints.after.size(), dropped + depth + 1);
    for (size_t k = dropped + depth; k > dropped; --k) {
        undo_step();
        ASSERT_EQ(store_print(), prints.after[k - 1]) << "undo down to step " << k - 1;
        check();
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(history_undo_depth(), 0u);
    if (dropped == 0) {
        ASSERT_EQ(store_print(), prints.after[0]) << "the start document";
    }
    for (size_t k = dropped; k < dropped + depth; ++k) {
        redo_step();
        ASSERT_EQ(store_print(), prints.after[k + 1]) << "redo up to step " << k + 1;
        check();
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(store_print(), end) << "the end document";
    std::printf("undone and redone %zu steps (%zu dropped, %zu bytes)\n", depth, dropped, history_bytes());
}

TEST_F(EditorTest, RandomSessionKeepsStateInsideTheStore) {
    constexpr int kSteps = 20000;
    const std::string typed = "ABEFPOS \"x12";
    std::mt19937 rng(20240611u);
    blank_document();
    reset_history();
    StepPrints prints;
    prints.note();
    int refused_full = 0, refused_unmarked = 0, refused_inside = 0, accepted = 0, max_last = 0, min_last = 0;
    int emptied = 0;  // steps that took a document down to no line
    for (int step = 0; step < kSteps; ++step) {
        const Op op = pick_op(rng, (step / kPhaseSteps) % 2 == 0 ? kGrow : kShrink);
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));

        const Model before = snapshot();
        const EditState edit_before = g_edit;
        headless_clear_beeps();

        // Plain keys as the command loop runs them, so that the history
        // records every step.
        switch (op) {
            case OP_TYPE: dispatch_plain_key(typed[rng() % typed.size()]); break;
            case OP_ENTER: dispatch_plain_key(13); break;
            case OP_BACKSPACE: dispatch_plain_key(8); break;
            default: dispatch_scan(scan_of(op)); break;
        }
        prints.note();

        check_state();
        if (::testing::Test::HasFatalFailure()) return;
        if (op == OP_UNDO || op == OP_REDO) continue;
        max_last = std::max(max_last, static_cast<int>(g_edit.last_line));
        min_last = std::min(min_last, static_cast<int>(g_edit.last_line));
        if (g_edit.last_line == 0 && edit_before.last_line > 0) ++emptied;

        if (!is_line_command(op)) {
            const Model after = snapshot();
            if (op != OP_TYPE && op != OP_BACKSPACE) {
                // Movement and Enter never write the store.
                ASSERT_TRUE(after.slot == before.slot);
            } else {
                // Typing writes the current line only.
                for (int n = 0; n < MAX_LINES; ++n) {
                    if (n != edit_before.current_line) {
                        ASSERT_TRUE(after.slot[static_cast<size_t>(n)] == before.slot[static_cast<size_t>(n)]) << n;
                    }
                }
            }
            continue;
        }

        Model want = before;
        const bool runs = want.run(scan_of(op));
        const Model got = snapshot();
        if (!runs) {
            const bool inside = op == OP_ALT_F4 && before.start < before.insertion() && before.insertion() <= before.end;
            ++(!before.marked() ? refused_unmarked : inside ? refused_inside : refused_full);
            ASSERT_EQ(headless_beeps(), 1);
            ASSERT_TRUE(got.slot == before.slot);
            ASSERT_EQ(got.last, before.last);
            ASSERT_EQ(got.start, before.start);
            ASSERT_EQ(got.end, before.end);
            ASSERT_EQ(g_edit.cursor_row, edit_before.cursor_row);
            ASSERT_EQ(g_edit.cursor_col, edit_before.cursor_col);
            continue;
        }
        ++accepted;
        ASSERT_EQ(headless_beeps(), 0);
        // All 30 positions of every slot, slot 0 included, as the model has them.
        ASSERT_TRUE(got.slot == want.slot);
        ASSERT_EQ(got.last, want.last);
        ASSERT_EQ(got.line, want.line);
        ASSERT_EQ(got.start, want.start);
        ASSERT_EQ(got.end, want.end);
        if (op != OP_ALT_F10 && want.line == before.line) {
            ASSERT_EQ(g_edit.cursor_row, edit_before.cursor_row);
            ASSERT_EQ(g_edit.cursor_col, edit_before.cursor_col);
            ASSERT_EQ(g_edit.top_line, edit_before.top_line);
        }
    }
    std::printf("accepted %d refused: store full %d, no block %d, move inside %d; last_line %d..%d, emptied %d\n",
                accepted, refused_full, refused_unmarked, refused_inside, min_last, max_last, emptied);
    // The session reached both ends of the store and every outcome.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused_full, 10);
    EXPECT_GT(refused_unmarked, 10);
    EXPECT_GT(refused_inside, 10);
    EXPECT_EQ(max_last, LAST_SLOT);
    EXPECT_GT(emptied, 10);  // and F4 went on there without taking last_line below 0
    undo_and_redo_everything(prints, check_state);
}

// ---- Sessions through the command loop, with files --------------------------

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

int pick(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

// A source line: a keyword, a parameterised command, text, a mosaic, a repeat
// marker with a small pass count, a blank or a line no rule knows.
std::string random_source_line(std::mt19937& rng) {
    static const char* const kLines[] = {
        "CR", "FB", "EFFACE", "CRLF", "DEBROLL", "DGRAPH", "FGRAPH", "POS 05 10", "POS 24 40", "REP 10",
        "FIL 01 01 03 40 B", "FIL 03 40 01 01 V", "#7845", "\"TEXTE\"", "\"sans fin", "(", ")02", ")00",
        " blank", "", "cn", "CN comment", "CN        comment", "\x08", "9Z"};
    return kLines[pick(rng, static_cast<int>(std::size(kLines)))];
}

std::string as_record(const std::string& line) {
    std::string r = line.substr(0, LINE_TEXT);
    r.resize(LINE_TEXT, ' ');
    return r;
}

// Files to load: empty, a short record, a page of source lines, a file too
// large for the store, and bytes of any value.
Bytes random_file(std::mt19937& rng) {
    std::string s;
    switch (pick(rng, 5)) {
        case 0: break;
        case 1: s = "ABCDEFGHIJKLMNOPQRSTUVWXY12345"; break;
        case 2:
            for (int n = pick(rng, 60); n > 0; --n) s += as_record(random_source_line(rng));
            break;
        case 3:
            // No repeat markers: End and F7 over 999 lines stay quick.
            for (int n = 1; n <= 996 + pick(rng, 8); ++n) s += as_record("\"L" + std::to_string(n));
            s += "part";
            break;
        default:
            for (int n = pick(rng, 2000); n > 0; --n) s.push_back(static_cast<char>(pick(rng, 256)));
            break;
    }
    return Bytes(s.begin(), s.end());
}

Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every line up to the last one with text, as a save writes them.
Bytes document_records() {
    Bytes out;
    size_t keep = 0;
    for (int n = 1; n <= LAST_SLOT; ++n)
        for (int i = 0; i < LINE_TEXT; ++i) {
            out.push_back(line_char(n, i));
            if (out.back() != ' ') keep = out.size() + static_cast<size_t>(LINE_TEXT - 1 - i);
        }
    out.resize(keep);
    return out;
}

// A fingerprint of each line of lines 1..last_line that holds text, sorted:
// a command that takes no text out of the document leaves every one of them
// in the list after it.
std::vector<uint64_t> text_lines() {
    std::vector<uint64_t> out;
    for (int n = 1; n <= g_edit.last_line; ++n) {
        uint64_t h = 1469598103934665603u;
        bool text = false;
        for (int i = 0; i < LINE_TEXT; ++i) {
            const unsigned char c = line_char(n, i);
            text = text || c != ' ';
            h = (h ^ c) * 1099511628211u;
        }
        if (text) out.push_back(h);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every field of the edit state, for comparisons.
std::vector<int> edit_fields() {
    const EditState& e = g_edit;
    return {e.cursor_col,  e.cursor_row, e.line_pos,       e.current_line,    e.top_line,
            e.last_line,   e.block_start, e.block_end, e.document_changed};
}

std::array<unsigned char, LINE_WIDTH> slot_zero() {
    std::array<unsigned char, LINE_WIDTH> s;
    std::memcpy(s.data(), line_slot(0), s.size());
    return s;
}

// The scan codes of the key table, drawn more often than the others.
constexpr uint8_t kBoundScans[] = {59, 60, 61, 62, 63, 64, 65, 67, 68, 72, 73, 75, 77, 79,
                                   80, 81, 104, 105, 107, 108, 109, 113, 71, 82, 83, 22, 18, SCAN_ALT_N};

// Runs the command loop over the keys queued, as often as Escape ends it.
void run_keys() {
    while (headless_pending_keys() > 0) {
        g_edit.quit_requested = false;
        command_loop();
    }
}

struct SessionCounts {
    int saves = 0, loads = 0, compiles = 0, replays = 0, estimates = 0, big_loads = 0, cancels = 0;
};

void random_key_session(uint32_t seed, int steps, SessionCounts& counts) {
    std::mt19937 rng(seed);
    program_start();
    StepPrints prints;
    prints.note();
    const char* const kNames[] = {"a", "b.src", "c", "big", "bytes.src", "missing", "new"};
    for (const char* name : {"a.src", "b.src", "c.src", "bytes.src"}) {
        const Bytes b = random_file(rng);
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
    }
    {
        std::string big;
        for (int n = 1; n <= 1003; ++n) big += as_record("\"B" + std::to_string(n));
        std::ofstream("big.src", std::ios::binary) << big;
    }

    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        g_recording.sent.clear();
        // Slot 0 lies outside the document: no command changes it.
        const std::array<unsigned char, LINE_WIDTH> slot0 = slot_zero();
        // Only a command that deletes lines, a new document or a load may take
        // text out of lines 1..last_line; typing changes the line typed on.
        const std::vector<uint64_t> text_before = text_lines();
        const LineStore lines_before = g_lines;
        const int line_before = g_edit.current_line;
        bool may_remove_text = false, may_change_current_line = false;
        bool replaces_document = false;  // a load or a new document: unchanged, other text
        const bool unchanged_before = !document_changed();
        const DocumentFileRef file_at_start = current_document_file();
        const int r = pick(rng, 1000);
        if (r < 450) {
            // Typing: source-language characters mostly, any byte sometimes.
            static const char kTyped[] = "\"(#)0123456789 CRFBPOSILEN\"cr";
            const int k = pick(rng, 10) == 0 ? 1 + pick(rng, 255) : kTyped[pick(rng, sizeof kTyped - 1)];
            headless_push_keys(std::string(1, static_cast<char>(k)));
            may_change_current_line = true;
            run_keys();
        } else if (r < 520) {
            headless_push_keys(pick(rng, 2) ? "\r" : "\b");
            may_change_current_line = true;
            run_keys();
        } else if (r < 900) {
            const uint8_t pushed = pick(rng, 8) == 0 ? static_cast<uint8_t>(pick(rng, 256))
                                                     : kBoundScans[pick(rng, static_cast<int>(std::size(kBoundScans)))];
            // Alt-1 .. Alt-0 run the commands of Alt-F1 .. Alt-F10.
            const uint8_t scan = pushed >= alt_digit_scan(1) && pushed <= alt_digit_scan(0)
                                     ? static_cast<uint8_t>(SCAN_ALT_F1 + (pushed - alt_digit_scan(1)))
                                     : pushed;
            const char* name = kNames[pick(rng, static_cast<int>(std::size(kNames)))];
            const std::string file = std::strchr(name, '.') ? name : std::string(name) + ".src";
            const bool existed = fs::exists(file);
            const Bytes code_file = read_bytes(CODE_FILE);
            const bool code_file_there = fs::exists(CODE_FILE);
            headless_push_scan(pushed);
            // Answers for the prompts the command may ask; now and then the
            // prompt is cancelled, with Escape or an empty name.
            const bool prompt = scan == SCAN_F9 || scan == SCAN_F10;
            const int cancel = prompt ? pick(rng, 16) : 0;  // 1: Escape, 2: Enter alone
            if (cancel == 1) headless_push_keys(std::string(name) + "\x1b");
            if (cancel == 2) headless_push_keys("\r");
            if (prompt && cancel > 2) headless_push_keys(std::string(name) + "\r");
            const bool yes = pick(rng, 3) != 0;
            const bool asks = scan == SCAN_F10 && existed && cancel > 2;
            if (asks) headless_push_keys(yes ? (pick(rng, 2) ? "o" : "O") : "n");
            const Bytes doc = document_records();
            const std::vector<int> edit_before = edit_fields();
            const Bytes file_before = read_bytes(file);
            may_remove_text = scan == SCAN_F4 || scan == SCAN_ALT_F4 || scan == SCAN_ALT_F6 ||
                              scan == SCAN_ALT_F10 || (scan == SCAN_F9 && existed);
            replaces_document = scan == SCAN_ALT_F10 || (scan == SCAN_F9 && existed);
            may_change_current_line = scan == SCAN_DELETE;
            // Undo and redo take back or make again any change.
            may_remove_text = may_remove_text || scan == SCAN_ALT_U || scan == SCAN_ALT_E;
            run_keys();
            if (prompt && cancel <= 2) {
                ++counts.cancels;
                ASSERT_EQ(std::memcmp(&lines_before, &g_lines, sizeof g_lines), 0);
                ASSERT_TRUE(edit_fields() == edit_before);
                ASSERT_EQ(fs::exists(file), existed);
                ASSERT_TRUE(read_bytes(file) == file_before);
                ASSERT_FALSE(fs::exists(".src"));
            } else if (scan == SCAN_F10) {
                ++counts.saves;
                if (!existed || yes) {
                    ASSERT_TRUE(read_bytes(file) == doc) << file;
                }
            } else if (scan == SCAN_F9) {
                ++counts.loads;
                if (name == std::string("big")) ++counts.big_loads;
                if (existed) {
                    ASSERT_EQ(g_edit.current_line, 1);
                    ASSERT_GE(g_edit.last_line, 1);
                } else {
                    // A name that cannot be opened discards nothing.
                    ASSERT_EQ(std::memcmp(&lines_before, &g_lines, sizeof g_lines), 0);
                    ASSERT_TRUE(edit_fields() == edit_before);
                }
            } else if (scan == SCAN_F7) {
                ++counts.compiles;
                ASSERT_TRUE(read_bytes(CODE_FILE) == g_recording.sent);
            } else if (scan == SCAN_ALT_F2) {
                ++counts.replays;
                if (code_file_there) {
                    ASSERT_TRUE(g_recording.sent == code_file);
                } else {
                    ASSERT_TRUE(g_recording.sent.empty());
                }
            } else if (scan == SCAN_END) {
                ++counts.estimates;
            }
        } else if (r < 990) {
            // Movement in runs, to reach the far lines of a loaded page.
            const uint8_t scan = kBoundScans[9 + pick(rng, 7)];
            for (int n = 1 + pick(rng, 40); n > 0; --n) headless_push_scan(scan);
            run_keys();
        } else {
            headless_push_keys("\x1b");  // Escape ends the loop; the session goes on
            run_keys();
        }
        prints.note();
        check_state();
        ASSERT_TRUE(slot_zero() == slot0);
        // Undo and redo of a load or a new document bring another file back,
        // unchanged from what it holds.
        if (current_document_file() != file_at_start) replaces_document = true;
        if (unchanged_before && !document_changed() && !replaces_document) {
            for (int n = 1; n <= LAST_SLOT; ++n)
                ASSERT_EQ(std::memcmp(g_lines.slot[n], lines_before.slot[n], LINE_TEXT), 0)
                    << "line " << n << " changed without the document being marked changed";
        }
        if (may_change_current_line) {
            // Plain keys: every line but the one typed on as it was.
            for (int n = 0; n < MAX_LINES; ++n) {
                if (n != line_before) {
                    ASSERT_EQ(std::memcmp(g_lines.slot[n], lines_before.slot[n], LINE_WIDTH), 0) << "line " << n;
                }
            }
        } else if (!may_remove_text) {
            const std::vector<uint64_t> text_after = text_lines();
            ASSERT_TRUE(std::includes(text_after.begin(), text_after.end(), text_before.begin(), text_before.end()))
                << "a line of text went missing";
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
    undo_and_redo_everything(prints, check_state);
}

class RandomKeySession : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // tmpfs where there is one: saves and F7 sync their files.
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir_ = base / ("vtxed-session-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
};

TEST_F(RandomKeySession, WholeKeyTableWithFilesKeepsStateInsideTheStore) {
    SessionCounts counts;
    for (uint32_t seed : {7u, 1999u}) {
        reset_headless_editor();
        random_key_session(seed, 17500, counts);
        if (HasFatalFailure()) return;
    }
    std::printf("saves %d loads %d (large %d) cancelled %d F7 %d Alt-F2 %d End %d\n", counts.saves, counts.loads,
                counts.big_loads, counts.cancels, counts.compiles, counts.replays, counts.estimates);
    // Every file command ran often, the large file among the loads.
    EXPECT_GT(counts.saves, 300);
    EXPECT_GT(counts.loads, 300);
    EXPECT_GT(counts.big_loads, 20);
    EXPECT_GT(counts.cancels, 100);
    EXPECT_GT(counts.compiles, 300);
    EXPECT_GT(counts.replays, 300);
    EXPECT_GT(counts.estimates, 300);
}

}  // namespace
