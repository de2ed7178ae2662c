// What the lines of a page draw: the line that last changed each cell, and
// the cells the line under the cursor changes.
#include "compiler/line_cells.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/editor_fixture.h"

namespace {
// The cells line n changes, found the plain way: every code of lines 1..n
// decoded in turn, every pass of every repeat, up to the same million codes.
CellSet reference_cells(const LineStore& doc, int n) {
    struct Plain {
        VtxDecoder term;
        uint64_t codes = 0;
    } d;
    vtx_reset(d.term);
    RepeatState repeat{};
    const CodeSink sink{[](void* ctx, int, uint8_t c) {
                            auto* p = static_cast<Plain*>(ctx);
                            vtx_feed(p->term, c);
                            ++p->codes;
                        },
                        nullptr, [](void* ctx) { return static_cast<Plain*>(ctx)->codes >= 1'000'000; }, &d};
    const LineCompiler lc{&doc, &repeat, sink};
    auto look = [&](VtxShown out[VTX_ROWS][VTX_COLS]) {
        for (int r = 0; r < VTX_ROWS; ++r) vtx_resolve_row(d.term.screen, r, out[r]);
    };
    for (int l = 1; l < n && d.codes < 1'000'000; ++l) compile_store_line(l, lc);
    static VtxShown before[VTX_ROWS][VTX_COLS], after[VTX_ROWS][VTX_COLS];
    look(before);
    if (d.codes < 1'000'000) compile_store_line(n, lc);
    look(after);
    CellSet changed;
    for (int r = 0; r < VTX_ROWS; ++r)
        for (int c = 0; c < VTX_COLS; ++c)
            if (before[r][c] != after[r][c]) changed.set(static_cast<size_t>(r * VTX_COLS + c));
    return changed;
}

// The cells of line n decoded in slices of 1,000 codes, as many calls as it takes.
CellSet sliced_cells(const LineStore& doc, int n, CellsKept& kept) {
    for (int call = 0; call < 5000; ++call)
        if (const std::optional<CellSet> cells = line_changed_cells_within(doc, n, kept, 1000)) return *cells;
    ADD_FAILURE() << "line " << n << " not decoded in 5,000 slices";
    return {};
}

class LineCellsTest : public EditorTest {
protected:
    static void page(const std::vector<std::string>& lines) {
        blank_document();
        for (size_t i = 0; i < lines.size(); ++i) set_line(static_cast<int>(i) + 1, lines[i]);
    }
};

TEST_F(LineCellsTest, EachCellNamesTheLineThatLastChangedIt) {
    page({"POS 01 01", "\"AB\"", "POS 01 02", "\"C\"", "POS 03 05", "(", "\"X\"", ")02", "POS 01 01", "\"A\""});
    const CellLines m = page_cell_lines(g_lines, 1, 10);
    EXPECT_EQ(m.line[1][0], 2);  // A, written again as it was by line 10
    EXPECT_EQ(m.line[1][1], 4);  // C over B
    EXPECT_EQ(m.line[1][2], 0);
    // Line 7 and the two passes of its end marker: XXX, each X line 7's.
    EXPECT_EQ(m.line[3][4], 7);
    EXPECT_EQ(m.line[3][5], 7);
    EXPECT_EQ(m.line[3][6], 7);
    EXPECT_EQ(m.line[3][7], 0);
    int owned = 0;
    for (const auto& row : m.line)
        for (int16_t l : row) owned += l != 0;
    EXPECT_EQ(owned, 5);
    // The lines compiled are only those asked for.
    EXPECT_EQ(page_cell_lines(g_lines, 1, 3).line[1][1], 2);
}

// A zone attribute's delimiter changes the cells after it on its row: they
// show on another background.
TEST_F(LineCellsTest, ADelimiterChangesTheZoneAfterIt) {
    page({"POS 02 01", "\"abc\"", "POS 02 02", "FB", "VALIDE"});
    const CellLines m = page_cell_lines(g_lines, 1, 5);
    EXPECT_EQ(m.line[2][0], 2);
    EXPECT_EQ(m.line[2][1], 5);  // the delimiter over b
    EXPECT_EQ(m.line[2][2], 5);  // c, now on blue
    // The cleared cells after it are mosaic blanks, which carry their own
    // background: the zone does not reach them.
    EXPECT_EQ(m.line[2][3], 0);
}

TEST_F(LineCellsTest, CellsTheLineChangesOnThePageAboveIt) {
    page({"POS 01 01", "\"AB\"", "POS 01 01", "\"AX\"", "(", "\"Y\"", ")02"});
    auto cells = [](int n) {
        std::vector<int> out;
        const CellSet s = line_changed_cells(g_lines, n);
        for (size_t i = 0; i < s.size(); ++i)
            if (s.test(i)) out.push_back(static_cast<int>(i));
        return out;
    };
    EXPECT_EQ(cells(2), (std::vector<int>{40, 41}));  // row 01, columns 1 and 2
    EXPECT_EQ(cells(4), (std::vector<int>{41}));      // A was there already
    EXPECT_TRUE(cells(1).empty());                    // a positioning draws nothing
    // The end marker's two passes write two more Y after line 6's.
    EXPECT_EQ(cells(7), (std::vector<int>{43, 44}));
    EXPECT_EQ(g_repeat.loop_start_line, 0) << "the editor's repeat state is not used";
    EXPECT_TRUE(sent().empty());
}
// A line that downloads a glyph again changes every cell drawn from it: they
// show the new dots. Lines of text carry the download's bytes as they are.
TEST_F(LineCellsTest, ALineThatDownloadsAGlyphAgainChangesItsCells) {
    // The 14 data bytes of a glyph whose 10 rows are all `row`.
    auto glyph = [](uint8_t row) {
        std::string bits, out;
        for (int r = 0; r < 10; ++r)
            for (int b = 7; b >= 0; --b) bits += (row >> b) & 1 ? '1' : '0';
        bits += "0000";
        for (size_t i = 0; i < bits.size(); i += 6) out += static_cast<char>(0x40 + std::stoi(bits.substr(i, 6), nullptr, 2));
        return out;
    };
    const std::string start = "\x1f\x23" "A" "\x30";  // US 0x23: the glyph of code A follows
    page({"POS 01 01", "\"" + start + glyph(0xF0) + "\"", "\"\x1b\x28\x20\x42" "A\"",  // G'0 chosen, A drawn
          "\"" + start + glyph(0x0F) + "\"", "\"" + start + glyph(0x0F) + "\""});
    const CellLines m = page_cell_lines(g_lines, 1, 5);
    EXPECT_EQ(m.line[1][0], 4);  // other dots; line 5 downloads the same again
    auto cell_count = [](int n) { return line_changed_cells(g_lines, n).count(); };
    EXPECT_EQ(cell_count(3), 1u);
    EXPECT_EQ(cell_count(4), 1u);
    EXPECT_EQ(cell_count(5), 0u);
}

// The cells of the cursor's line found from the decoding kept by earlier
// calls are those a decoding from line 1 finds, whatever changed since: a
// line above the cursor, the cursor's line, a line below it, the markers of
// a repeat above, slot 0, lines moved by an insertion or a deletion, and the
// cursor moving up and down over a repeat that sends more codes than are
// decoded.
TEST_F(LineCellsTest, KeptDecodingGivesWhatADecodingFromLineOneGives) {
    CellsKept kept;
    struct Step {
        const char* what;
        int cursor;
        std::function<void()> edit;
    };
    auto shift_down = [] { std::memmove(g_lines.slot[4], g_lines.slot[3], static_cast<size_t>(LAST_SLOT - 3) * LINE_WIDTH); set_line(3, "POS 10 10"); };
    auto shift_up = [] { std::memmove(g_lines.slot[3], g_lines.slot[4], static_cast<size_t>(LAST_SLOT - 3) * LINE_WIDTH); };
    const Step steps[] = {
        {"first look", 150, [] {}},
        {"the same again", 150, [] {}},
        {"typed on the cursor's line", 150, [] { set_line(150, "\"Q\""); }},
        {"typed again", 150, [] { set_line(150, "\"QR\""); }},
        {"the line above the cursor", 150, [] { set_line(149, "\"abc\""); }},
        {"the line the cursor left, the cursor a line down", 151, [] { set_line(151, "\"T\""); set_line(150, "\"QRS\""); }},
        {"the line of a kept point", 150, [&] { set_line(kept.points.back().line, "POS 20 30"); }},
        {"the line after a kept point", 150, [&] { set_line(kept.points.back().line + 1, "POS 21 31"); }},
        {"a line above, below the repeat", 120, [] { set_line(100, "\"moved\""); }},
        {"the cursor up into the repeat", 6, [] {}},
        {"the cursor on its end marker", 8, [] {}},
        {"the end marker's count", 8, [] { set_line(8, ")03"); }},
        {"the cursor far down", 700, [] {}},
        {"a line below the cursor", 700, [] { set_line(800, "EFFACE"); }},
        {"a line above every point", 700, [] { set_line(1, "POS 02 02"); }},
        {"slot 0, replayed by an end marker without start", 300, [] { set_line(0, "\"ZERO\""); set_line(250, ")02"); }},
        {"positions 25-29 only", 300, [] { std::memcpy(g_lines.slot[200] + LINE_TEXT, "XXXXX", 5); }},
        {"lines moved down", 300, shift_down},
        {"lines moved up", 301, shift_up},
        {"the cursor at line 1", 1, [] {}},
        {"the cursor at the last line", LAST_SLOT, [] {}},
        {"repeats past the decoded codes, the cursor under them", 400,
         [] {
             for (int n : {340, 343, 346}) {
                 set_line(n, "(");
                 set_line(n + 1, "FIL 01 01 24 40 B");
                 set_line(n + 2, ")\xff\xff");  // 2,277 passes
             }
         }},
        {"typed under them", 400, [] { set_line(400, "\"W\""); }},
        {"the cursor on the last end marker", 348, [] {}},
        {"a comment typed after it", 348, [] { set_line(348, ")\xff\xff       note"); }},
        {"its count", 348, [] { set_line(348, ")\xfe\xff"); }},
        {"a small count, the cursor under it", 400, [] { set_line(348, ")02"); }},
        {"the cursor inside the last repeat", 347, [] {}},
        {"spaces after a keyword above the cursor", 347, [] { set_line(345, ")\xff\xff  "); }},
    };
    page({"POS 01 01", "\"AB\"", "(", "\"XYZ\"", "CR", "FIL 05 05 06 20 V", "#12", ")40", "\"after\""});
    // Lines whose cells hang on every line above: text where the cursor stands.
    for (int n = 10; n < LAST_SLOT; ++n) set_line(n, n % 3 == 0 ? "\"ab\"" : n % 3 == 1 ? "CRLF" : " ");
    CellsKept sliced;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.edit();
        const CellSet want = line_changed_cells(g_lines, s.cursor);
        EXPECT_EQ(line_changed_cells(g_lines, s.cursor, &kept), want);
        EXPECT_EQ(sliced_cells(g_lines, s.cursor, sliced), want);
        // Each line near the cursor, as the arrows reach them.
        for (int n : {s.cursor - 1, s.cursor + 1}) {
            if (n >= 1 && n <= LAST_SLOT) {
                EXPECT_EQ(line_changed_cells(g_lines, n, &kept), line_changed_cells(g_lines, n)) << n;
                EXPECT_EQ(sliced_cells(g_lines, n, sliced), line_changed_cells(g_lines, n)) << n;
            }
        }
    }
    EXPECT_LT(kept.points.size(), 200u) << "the points kept are bounded";
}

// A repeat whose every pass changes the screen (text moving on) and sends
// about a million codes is decoded a slice at a time: unfinished after one
// slice, then what a decoding from line 1 gives, also when a slice of
// another line or a changed page cut an unfinished decoding.
// The slicer's thread blocks the signals the program handles, so their handlers run on the
// program's own thread as before (read from /proc: the mask of every other thread).
TEST_F(LineCellsTest, TheSlicersThreadTakesNoSignal) {
    page({"EFFACE", "(", "\"Texte qui avance\"", ")\xff\xff", "POS 05 05", "\"fin\""});
    CellsKept kept;
    EXPECT_FALSE(line_changed_cells_within(g_lines, 6, kept, 1000).has_value());
    int others = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == std::to_string(getpid())) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        unsigned long long blocked = 0;
        while (std::getline(status, line))
            if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE, SIGXFSZ})
            EXPECT_NE(blocked & (1ULL << (sig - 1)), 0u) << "signal " << sig << " of thread " << task.path();
        ++others;
    }
    EXPECT_GE(others, 1) << "the slicer runs on a thread of its own";
    EXPECT_EQ(sliced_cells(g_lines, 6, kept), reference_cells(g_lines, 6));
}

TEST_F(LineCellsTest, SlicedDecodingGivesWhatADecodingFromLineOneGives) {
    // 22,770 passes of a text that moves on: some 400,000 to 600,000 codes.
    page({"EFFACE", "(", "(", "\"Texte qui avance\"", ")\xff\xff", ")10", "POS 05 05", "\"fin\""});
    CellsKept kept;
    const CellSet want8 = reference_cells(g_lines, 8);
    ASSERT_TRUE(want8.any());
    // Cut inside the inner repeat's passes, past the codes between two kept points.
    for (int slice = 0; slice < 12; ++slice)
        EXPECT_FALSE(line_changed_cells_within(g_lines, 8, kept, 1000).has_value()) << "a slice decodes 1,000 codes";
    // Another line asked for in between: the first decoding is dropped.
    EXPECT_EQ(sliced_cells(g_lines, 6, kept), reference_cells(g_lines, 6));
    EXPECT_EQ(sliced_cells(g_lines, 8, kept), want8);
    EXPECT_EQ(line_changed_cells_within(g_lines, 8, kept, 1).value_or(CellSet{}), want8) << "known: no decoding";
    // A text right under a repeat cut and dropped: where it lands hangs on every pass.
    set_line(9, "\"TEXTE SOUS LA BOUCLE\"");
    set_line(7, "\"AB\"");
    set_line(4, "\"Texte qui avance loin\"");
    for (int slice = 0; slice < 12; ++slice) EXPECT_FALSE(line_changed_cells_within(g_lines, 9, kept, 1000).has_value());
    EXPECT_EQ(sliced_cells(g_lines, 7, kept), reference_cells(g_lines, 7));
    EXPECT_EQ(sliced_cells(g_lines, 9, kept), reference_cells(g_lines, 9));
    set_line(4, "\"Texte qui avance\"");
    set_line(7, "POS 05 05");
    set_line(9, "");
    // The page changed during a decoding, inside the repeat.
    set_line(4, "\"Texte qui avance encore\"");
    EXPECT_FALSE(line_changed_cells_within(g_lines, 8, kept, 1000).has_value());
    set_line(4, "\"Autre texte\"");
    EXPECT_EQ(sliced_cells(g_lines, 8, kept), reference_cells(g_lines, 8));
    EXPECT_EQ(line_changed_cells(g_lines, 3, &kept), reference_cells(g_lines, 3));
    // A whole call cut a decoding: the sliced one starts again.
    set_line(4, "\"Texte qui avance\"");
    EXPECT_FALSE(line_changed_cells_within(g_lines, 8, kept, 1000).has_value());
    EXPECT_EQ(line_changed_cells(g_lines, 6, &kept), reference_cells(g_lines, 6));
    EXPECT_EQ(sliced_cells(g_lines, 8, kept), want8);
}

// A repeat whose passes change nothing more after the first is not decoded
// pass by pass, and gives what decoding every pass gives: over random pages
// of repeats, nested ones and ones that move, scroll or ring on each pass.
TEST_F(LineCellsTest, RepeatsOfPassesAlikeGiveWhatEveryPassGives) {
    static const char* const kLines[] = {"(", "(", ")05", ")\xff\xff", ")02", "FIL 01 01 24 40 B", "FIL 03 03 04 09 R",
                                         "\"AB\"", "CRLF", "POS 05 05", "HOME", "#12", "EFFACE", "\"\x07\"", "BAS"};
    std::mt19937 rng(1200);
    CellsKept kept, sliced;
    for (int page = 0; page < 40; ++page) {
        blank_document();
        const int lines = 6 + static_cast<int>(rng() % 10);
        for (int n = 1; n <= lines; ++n) set_line(n, kLines[rng() % std::size(kLines)]);
        for (int n = 1; n <= lines + 1; ++n) {
            const CellSet want = reference_cells(g_lines, n);
            EXPECT_EQ(line_changed_cells(g_lines, n), want) << "page " << page << " line " << n;
            EXPECT_EQ(line_changed_cells(g_lines, n, &kept), want) << "page " << page << " line " << n;
            EXPECT_EQ(sliced_cells(g_lines, n, sliced), want) << "page " << page << " line " << n;
        }
    }
}
}  // namespace
