// F7, Alt-F2 and End on a headless editor. Tests that touch "image.cod" run
// in a fresh temporary directory of their own.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "compiler/line_rules.h"
#include "compiler/page_count.h"
#include "console/cp437.h"
#include "console/file_write.h"
#include "editor/compile_line.h"
#include "editor/message_row.h"
#include "output/output_channel.h"
#include "output/page_commands.h"
#include "editor/screen_view.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::set<std::string> dir_entries() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

// The frame drawn from the state as it stands.
std::vector<uint8_t> screen_cells() {
    draw_screen();
    return std::vector<uint8_t>(g_console.cells, g_console.cells + SCREEN_BYTES);
}
// The screen with the message row left out: a failure says what failed there.
std::vector<uint8_t> screen_but_message_row() {
    std::vector<uint8_t> cells = screen_cells();
    cells.erase(cells.begin() + MESSAGE_ROW * SCREEN_COLS * 2, cells.begin() + (MESSAGE_ROW + 1) * SCREEN_COLS * 2);
    return cells;
}
// The 35 cells of a message on the message row, as UTF-8.
std::string message_text() {
    draw_screen();
    std::string pc;
    for (int c = MESSAGE_COL; c < MESSAGE_COL + 35; ++c) pc.push_back(static_cast<char>(char_at(MESSAGE_ROW, c)));
    return cp437_to_utf8(pc);
}

void expect_same_edit_state(const EditState& a, const EditState& b) {
    EXPECT_EQ(a.cursor_col, b.cursor_col);
    EXPECT_EQ(a.cursor_row, b.cursor_row);
    EXPECT_EQ(a.line_pos, b.line_pos);
    EXPECT_EQ(a.current_line, b.current_line);
    EXPECT_EQ(a.top_line, b.top_line);
    EXPECT_EQ(a.last_line, b.last_line);
    EXPECT_EQ(a.block_start, b.block_start);
    EXPECT_EQ(a.block_end, b.block_end);
}

std::FILE* open_dev_full(int fd) {
    close(fd);
    return std::fopen("/dev/full", "wb");
}

std::FILE* open_fails(int fd) {
    close(fd);
    return nullptr;
}

class PageCommandsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
    }
    void TearDown() override {
        set_code_stream_open(nullptr);
        reset_file_layer();
    }

    // Lines 1..n, with the cursor's blank line n + 1 as the document end, as
    // after typing each line and pressing Enter.
    static void set_page(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) set_line(static_cast<int>(i) + 1, lines[i]);
        g_edit.last_line = static_cast<int16_t>(lines.size() + 1);
    }

    // A text line of n x's, with or without its closing quote.
    static std::string quoted(int n, bool closed) {
        std::string line(1, '"');
        line.append(static_cast<size_t>(n), 'x');
        if (closed) line.push_back('"');
        return line;
    }

    // Text lines sending exactly `codes` codes in all.
    static std::vector<std::string> page_of(int codes) {
        std::vector<std::string> lines;
        for (; codes >= 24; codes -= 24) lines.push_back(quoted(24, false));
        if (codes > 0) lines.push_back(quoted(codes, true));
        return lines;
    }

    // Puts the cursor on line 15, shown on row 12, at position 5.
    static void place_cursor_on_line_15() {
        place_edit_cursor(52, 12, 10);  // line 15, position 5
    }

    TempCwd cwd_{"vtxed-page"};
};

const std::vector<std::string> kPage = {
    "EFFACE", "(", "CR", "\"ab\"", ")02", "FIL 01 01 02 03 B", "#784512", "POS 05 10",
};
const Bytes kPageCodes = {
    0x0C,                                                    // EFFACE
    0x1B, 0x41, 'a', 'b',                                    // the body, compiled once...
    0x1B, 0x41, 'a', 'b', 0x1B, 0x41, 'a', 'b',              // ...and replayed twice
    0x1F, 0x41, 0x41, 0x1B, 0x54, 0x20, 0x12, 0x42,          // FIL row 1
    0x1F, 0x42, 0x41, 0x1B, 0x54, 0x20, 0x12, 0x42,          // FIL row 2
    0x5F,                                                    // mosaic
    0x1F, 0x45, 0x4A,                                        // POS
};

TEST_F(PageCommandsTest, F7WritesTheBytesSentAndAltF2ReplaysThem) {
    set_page(kPage);
    dispatch_scan(SCAN_F7);
    EXPECT_EQ(sent(), kPageCodes);
    EXPECT_EQ(read_file(CODE_FILE), kPageCodes);
    EXPECT_EQ(dir_entries(), std::set<std::string>{CODE_FILE});  // no temporary file left
    EXPECT_FALSE(g_output.capture_active);
    EXPECT_EQ(g_output.capture_file, nullptr);
    EXPECT_EQ(headless_beeps(), 0);

    g_recording.sent.clear();
    place_cursor_on_line_15();
    const EditState before = g_edit;
    const int16_t count = g_output.byte_count;
    const auto screen = screen_cells();
    dispatch_scan(SCAN_ALT_F2);
    EXPECT_EQ(sent(), kPageCodes);
    EXPECT_EQ(g_output.byte_count, count + static_cast<int>(kPageCodes.size()));
    EXPECT_EQ(read_file(CODE_FILE), kPageCodes);  // nothing written back
    EXPECT_EQ(g_output.capture_file, nullptr);
    expect_same_edit_state(g_edit, before);
    EXPECT_EQ(screen_cells(), screen);  // no redraw
}

// F7 says what it wrote on the message row: the codes and the seconds they
// take at 1200 baud, to the nearest second (1078 codes: 8.98 s, said 9 s).
TEST_F(PageCommandsTest, F7SaysWhatItWrote) {
    struct Case {
        std::vector<std::string> page;
        const char* said;
    } cases[] = {
        {{"CR"}, " image.cod : 2 codes, 0 s"},
        {{"CURSON"}, " image.cod : 1 code, 0 s"},
        // 5 x 192 + 4 x 24 + 22 codes.
        {{"FIL 01 01 24 40 B", "FIL 01 01 24 40 R", "FIL 01 01 24 40 V", "FIL 01 01 24 40 J", "FIL 01 01 24 40 M",
          quoted(24, false), quoted(24, false), quoted(24, false), quoted(24, false), quoted(22, true)},
         " image.cod : 1078 codes, 9 s"},
        {{"FIL 01 01 24 40 B", "FIL 01 01 24 40 R", "FIL 01 01 24 40 V", "FIL 01 01 24 40 J", "FIL 01 01 24 40 M",
          "REP 10"},
         " image.cod : 962 codes, 8 s"},
        {{}, " image.cod : 0 codes, 0 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        reset_headless_editor();
        blank_document();
        set_page(c.page);
        dispatch_scan(SCAN_F7);
        std::string said = message_text();
        said.erase(said.find_last_not_of(' ') + 1);
        EXPECT_EQ(said, c.said);
        EXPECT_TRUE(failure_message_shown());
        EXPECT_EQ(headless_beeps(), 0);
    }
}

// F7's seconds follow COM1's speed: the 1078 codes above are 36 s at 300
// baud, 2 s at 4800 (2.25 s), 1 s at 9600 (1.12 s).
TEST_F(PageCommandsTest, F7sSecondsFollowTheLineSpeed) {
    const std::vector<std::string> page = {"FIL 01 01 24 40 B", "FIL 01 01 24 40 R", "FIL 01 01 24 40 V",
                                           "FIL 01 01 24 40 J", "FIL 01 01 24 40 M", quoted(24, false),
                                           quoted(24, false), quoted(24, false), quoted(24, false), quoted(22, true)};
    const struct {
        int baud;
        const char* said;
    } speeds[] = {{300, " image.cod : 1078 codes, 36 s"}, {1200, " image.cod : 1078 codes, 9 s"},
                  {4800, " image.cod : 1078 codes, 2 s"}, {9600, " image.cod : 1078 codes, 1 s"}};
    for (const auto& s : speeds) {
        SCOPED_TRACE(s.baud);
        reset_headless_editor();
        blank_document();
        set_page(page);
        set_line_baud(s.baud);
        dispatch_scan(SCAN_F7);
        std::string said = message_text();
        said.erase(said.find_last_not_of(' ') + 1);
        EXPECT_EQ(said, s.said);
    }
}

TEST_F(PageCommandsTest, AltF2SendsEveryByteOfTheFileAsItIs) {
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
    all.insert(all.end(), {0x0D, 0x0A, 0x1A, 0x00});
    write_file(CODE_FILE, all);
    dispatch_scan(SCAN_ALT_F2);
    EXPECT_EQ(sent(), all);
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(PageCommandsTest, F7ReplacesTheCodeFileKeepingItsMode) {
    write_file(CODE_FILE, {'O', 'L', 'D', 'E', 'R'});
    ASSERT_EQ(chmod(CODE_FILE, 0640), 0);
    set_page({"CR"});
    dispatch_scan(SCAN_F7);
    EXPECT_EQ(read_file(CODE_FILE), Bytes({0x1B, 0x41}));
    struct stat st{};
    ASSERT_EQ(stat(CODE_FILE, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A code file that is a symbolic link: the file it leads to receives the
// codes, keeping its mode, and the link stays as it was.
TEST_F(PageCommandsTest, F7WritesThroughASymbolicLink) {
    ASSERT_TRUE(fs::create_directory("sub"));
    struct Case {
        const char* what;
        std::string link_target;  // what image.cod points to
        std::string replaced;     // the file that gets the codes
    } cases[] = {
        {"link", "real.cod", "real.cod"},
        {"link into a directory", "sub/real.cod", "sub/real.cod"},
        {"absolute link", (fs::current_path() / "real.cod").string(), "real.cod"},
        {"chain of links", "sub/link.cod", "sub/real.cod"},
        {"dangling link", "sub/new.cod", "sub/new.cod"},
    };
    ASSERT_EQ(symlink("real.cod", "sub/link.cod"), 0);  // relative to sub/
    set_page({"CR"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("real.cod", {'O', 'L', 'D'});
        write_file("sub/real.cod", {'O', 'L', 'D'});
        ASSERT_EQ(chmod("real.cod", 0640), 0);
        ASSERT_EQ(chmod("sub/real.cod", 0640), 0);
        fs::remove("sub/new.cod");
        fs::remove(CODE_FILE);
        ASSERT_EQ(symlink(c.link_target.c_str(), CODE_FILE), 0);
        dispatch_scan(SCAN_F7);
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_TRUE(fs::is_symlink(CODE_FILE));
        EXPECT_EQ(fs::read_symlink(CODE_FILE).string(), c.link_target);
        EXPECT_EQ(read_file(c.replaced), Bytes({0x1B, 0x41}));
        if (c.replaced != "sub/new.cod") {
            struct stat st{};
            ASSERT_EQ(stat(c.replaced.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
    // No temporary file left anywhere.
    EXPECT_EQ(dir_entries(), (std::set<std::string>{CODE_FILE, "real.cod", "sub"}));
    std::set<std::string> in_sub;
    for (const auto& e : fs::directory_iterator("sub")) in_sub.insert(e.path().filename().string());
    EXPECT_EQ(in_sub, (std::set<std::string>{"link.cod", "real.cod", "new.cod"}));
}

TEST_F(PageCommandsTest, NewDocument) {
    write_file(CODE_FILE, {'O', 'L', 'D'});
    place_cursor_on_line_15();
    g_edit.last_line = 0;
    dispatch_scan(SCAN_F7);
    EXPECT_TRUE(read_file(CODE_FILE).empty());
    EXPECT_TRUE(fs::exists(CODE_FILE));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(g_edit.current_line, 1);
    EXPECT_EQ(g_edit.cursor_row, 7);

    dispatch_scan(SCAN_END);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(screen_text(5, 35, 3), "0 s");
    EXPECT_EQ(headless_beeps(), 0);
}

// After N lines entered with Enter the line under the cursor is blank, so F7
// (lines 1..N) and End (lines 1..N+1) send the same codes. Text typed on the
// document's last line without Enter is counted by End and left out by F7.
TEST_F(PageCommandsTest, LastLineIsCompiledByEndOnly) {
    headless_push_keys("CN\r");
    headless_push_scan(SCAN_F7);
    headless_push_scan(SCAN_END);
    command_loop();
    const Bytes cn = {0x1B, 0x40};
    EXPECT_EQ(read_file(CODE_FILE), cn);
    EXPECT_EQ(sent(), Bytes({0x1B, 0x40, 0x1B, 0x40, 0x1B, 0x40}));  // Enter, F7, End

    reset_headless_editor();
    blank_document();
    g_recording.sent.clear();
    headless_push_keys("CN\r\"abc\"");
    headless_push_scan(SCAN_F7);
    headless_push_scan(SCAN_END);
    command_loop();
    EXPECT_EQ(g_edit.last_line, 2);
    EXPECT_EQ(read_file(CODE_FILE), cn);
    EXPECT_EQ(sent(), Bytes({0x1B, 0x40, 0x1B, 0x40, 0x1B, 0x40, 'a', 'b', 'c'}));
    EXPECT_EQ(g_output.byte_count, 5);  // End's own pass
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(PageCommandsTest, CursorAfterF7AndAfterEnd) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back(std::string("\"line ").append(std::to_string(i)).append("\""));
    set_page(lines);

    place_cursor_on_line_15();
    const EditState before = g_edit;
    dispatch_scan(SCAN_END);
    draw_screen();
    expect_same_edit_state(g_edit, before);
    EXPECT_EQ(g_console.cursor_col, 52);
    EXPECT_EQ(g_console.cursor_row, 12);
    EXPECT_EQ(screen_text(7, 47, 25), line_text(10));  // the window shows the same lines
    EXPECT_EQ(screen_text(21, 47, 25), line_text(24));

    headless_push_scan(SCAN_F7);
    command_loop();
    EXPECT_EQ(g_edit.current_line, 1);
    EXPECT_EQ(g_edit.top_line, 1);
    EXPECT_EQ(g_edit.cursor_row, 7);
    EXPECT_EQ(g_edit.cursor_col, 47);
    EXPECT_EQ(g_edit.line_pos, 0);
    EXPECT_EQ(g_edit.last_line, 31);
    EXPECT_EQ(g_console.cursor_col, 47);  // placed by the command loop
    EXPECT_EQ(g_console.cursor_row, 7);
    EXPECT_EQ(screen_text(7, 47, 25), line_text(1));
}

// The seconds shown, one page after another in one run: each result blanks
// what the one before wrote, and a reset session remembers none (the first
// End leaves the dots beyond its own text). Pages beyond 32,767 codes show their true time
// while byte_count wraps as a 16-bit count; a single repeat line sending more
// than 65,535 codes counts right too.
TEST_F(PageCommandsTest, EndShowsTheSeconds) {
    const std::string fil99 = "FIL 01 01 99 40 B";  // 99 rows of 8 codes
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        long codes;
        const char* field;  // row 5 from column 35, 7 cells
    };
    const std::vector<Case> cases = {
        {"0 codes", {}, 0, "0 s...."},
        {"119 codes", page_of(119), 119, "0 s...."},
        {"120 codes", page_of(120), 120, "1 s...."},
        {"239 codes", page_of(239), 239, "1 s...."},
        {"240 codes", page_of(240), 240, "2 s...."},
        {"100 seconds", page_of(12000), 12000, "100 s.."},
        {"shorter after longer", page_of(11999), 11999, "99 s .."},
        {"100 FIL lines", std::vector<std::string>(100, fil99), 79200, "660 s.."},
        {"one repeat line", {"(", fil99, ")99"}, 79200, "660 s.."},
        {"short again", page_of(120), 120, "1 s  .."},
    };
    for (int c = 30; c < 50; ++c) {
        put_char_at(5, c, '.');
        put_attr_at(5, c, 0x07);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        blank_document();
        set_page(c.lines);
        g_recording.sent.clear();
        dispatch_scan(SCAN_END);
        EXPECT_EQ(static_cast<long>(g_recording.sent.size()), c.codes);
        EXPECT_EQ(g_output.byte_count, static_cast<int16_t>(c.codes));
        EXPECT_EQ(screen_text(5, 35, 7), c.field);
        for (int col = 35; col <= 38; ++col) EXPECT_EQ(attr_at(5, col), ATTR_TEXT);
        EXPECT_EQ(attr_at(5, 39), 0x07);
        EXPECT_EQ(headless_beeps(), 0);
    }
}

// A new session forgets how wide the last estimate was: its first End blanks
// only what it writes itself, like the first End of the program.
TEST_F(PageCommandsTest, ResetSessionForgetsTheLastEstimate) {
    set_page(page_of(12000));
    dispatch_scan(SCAN_END);
    EXPECT_EQ(screen_text(5, 35, 5), "100 s");
    reset_headless_editor();
    for (int c = 35; c < 42; ++c) put_char_at(5, c, '.');
    dispatch_scan(SCAN_END);
    EXPECT_EQ(screen_text(5, 35, 7), "0 s....");
}

TEST_F(PageCommandsTest, EndPaintsTheTimingIndicator) {
    for (int r = 2; r <= 8; ++r)
        for (int c = 8; c <= 23; ++c) {
            put_char_at(r, c, 'x');
            put_attr_at(r, c, 0x07);
        }
    set_page({"CR"});
    dispatch_scan(SCAN_END);
    draw_screen();
    for (int r = 2; r <= 8; ++r)
        for (int c = 8; c <= 23; ++c) {
            const bool inside = r >= 4 && r <= 6 && c >= 11 && c <= 20;
            const bool text = (r == 4 && c >= 12 && c <= 14) || (r == 5 && c == 15);
            const uint8_t want = !inside ? 0x07 : text ? ATTR_TEXT : ATTR_TIMING;
            EXPECT_EQ(attr_at(r, c), want) << "row " << r << " col " << c;
            EXPECT_EQ(char_at(r, c), 'x');
        }
}

TEST_F(PageCommandsTest, AltF2WithoutAUsableCodeFile) {
    place_cursor_on_line_15();
    const EditState before = g_edit;
    const auto screen = screen_but_message_row();
    dispatch_scan(SCAN_ALT_F2);  // no code file
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(message_text(), " image.cod introuvable             ");
    EXPECT_EQ(g_output.capture_file, nullptr);

    ASSERT_TRUE(fs::create_directory(CODE_FILE));
    dispatch_scan(SCAN_ALT_F2);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(headless_beeps(), 2);
    EXPECT_EQ(message_text(), " image.cod illisible : un dossier  ");

    // A FIFO is refused at once instead of waiting for a writer.
    fs::remove(CODE_FILE);
    ASSERT_EQ(mkfifo(CODE_FILE, 0600), 0);
    alarm(10);  // a replay that waited on the FIFO would end the test here
    dispatch_scan(SCAN_ALT_F2);
    alarm(0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(headless_beeps(), 3);
    EXPECT_EQ(message_text(), "image.cod illisible : non ordinaire");
    EXPECT_EQ(g_output.byte_count, 0);
    EXPECT_EQ(g_output.capture_file, nullptr);
    expect_same_edit_state(g_edit, before);
    EXPECT_EQ(screen_but_message_row(), screen);
}

// A code file that cannot be written to the end keeps the previous one: one
// beep after the pass, no temporary file left, and the terminal still gets
// the whole page. Small pages fail at the flush, large ones during the pass.
// The whole message row from the message's column, as UTF-8, trailing spaces cut.
std::string message_line() {
    draw_screen();
    std::string pc;
    for (int c = MESSAGE_COL; c < SCREEN_COLS; ++c) pc.push_back(static_cast<char>(char_at(MESSAGE_ROW, c)));
    std::string text = cp437_to_utf8(pc);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A page whose pass passes a limit is refused by F7, End and Enter before
// anything is compiled, sent or written: one beep, the limit and the line on
// the message row, the code file as it was, no temporary file, the repeat
// state untouched and End's seconds field blank. At the limit itself the
// whole page goes out. The limits are lowered to reach both sides quickly.
TEST_F(PageCommandsTest, APagePastTheLimitsIsNotSent) {
    struct Restore {
        ~Restore() { g_page_limits = PageLimits{}; }
    } restore;
    // Lines 2-3 (10 codes) met once, then ten passes of them: 110 codes and
    // 24 line compilations by line 4.
    const std::vector<std::string> page = {"(", "CR", "\"abcdefgh\"", ")10"};
    struct Case {
        const char* what;
        void (*run)();
        PageLimits at_limit;
        bool lines;  // the line limit is the one passed
        uint64_t codes;
        int line;  // where the limit is passed
    };
    const Case cases[] = {
        {"F7", [] { dispatch_scan(SCAN_F7); }, {110, 1000}, false, 110, 4},
        {"F7", [] { dispatch_scan(SCAN_F7); }, {1000, 24}, true, 110, 4},
        // End also compiles the blank line 5.
        {"End", [] { dispatch_scan(SCAN_END); }, {110, 1000}, false, 110, 4},
        {"End", [] { dispatch_scan(SCAN_END); }, {1000, 25}, true, 110, 5},
        // Enter on line 4 after line 1: the ten passes alone.
        {"Enter", [] {
             show_edit_line(4, 0);
             compile_line();
         }, {100, 1000}, false, 100, 4},
    };
    const Bytes old = {'O', 'L', 'D'};
    for (const Case& c : cases) {
        for (const bool over : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (c.lines ? " lines" : " codes") + (over ? " over" : " at the limit"));
            reset_headless_editor();
            blank_document();
            write_file(CODE_FILE, old);
            set_page(page);
            g_repeat = RepeatState{2, 0, 0, 0};
            for (int col = 0; col < 4; ++col) put_char_at(SECONDS_ROW, SECONDS_COL + col, '9');
            g_page_limits = c.at_limit;
            (c.lines ? g_page_limits.lines : g_page_limits.codes) -= over ? 1 : 0;
            c.run();
            draw_screen();
            const std::string seconds = {static_cast<char>(char_at(SECONDS_ROW, SECONDS_COL)),
                                         static_cast<char>(char_at(SECONDS_ROW, SECONDS_COL + 3))};
            if (over) {
                EXPECT_TRUE(sent().empty());
                EXPECT_EQ(headless_beeps(), 1);
                // Longer than 35 cells: the message gives up its leading space.
                const std::string where = " à la ligne " + std::to_string(c.line) + " : rien envoyé";
                const std::string want = c.lines ? "Plus de " + std::to_string(g_page_limits.lines) + " lignes compilées" + where
                                                 : "Plus de " + std::to_string(g_page_limits.codes) + " codes" + where;
                EXPECT_EQ(message_line(), want);
                EXPECT_EQ(g_repeat.loop_start_line, 2);
                EXPECT_EQ(g_repeat.pass_count, 0);
                EXPECT_EQ(seconds, std::string(c.what) == "End" ? "  " : "99");
            } else {
                EXPECT_EQ(sent().size(), c.codes);
                EXPECT_EQ(headless_beeps(), 0);
                // F7 says what it wrote.
                EXPECT_EQ(message_line(), std::string(c.what) == "F7" ? " image.cod : " + std::to_string(c.codes) +
                                                                          " codes, " +
                                                                          std::to_string((c.codes + 60) / 120) + " s"
                                                                    : "");
            }
            EXPECT_EQ(read_file(CODE_FILE), std::string(c.what) == "F7" && !over ? sent() : old);
            EXPECT_EQ(dir_entries(), std::set<std::string>{CODE_FILE});
        }
    }
}

TEST_F(PageCommandsTest, FailedWriteKeepsThePreviousCodeFile) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    const Bytes old = {'O', 'L', 'D'};
    // Both kinds of temporary file: unnamed until complete, and named from
    // the start where the file system has no unnamed ones.
    for (const bool unnamed : {true, false})
    for (const int codes : {30, 20000}) {
        SCOPED_TRACE(std::to_string(codes) + (unnamed ? " codes, unnamed" : " codes, named"));
        reset_headless_editor();
        blank_document();
        reset_file_layer();
        if (!unnamed) g_file_layer.open_anonymous = [](const char*, mode_t) { errno = EOPNOTSUPP; return -1; };
        write_file(CODE_FILE, old);
        set_page(page_of(codes));
        set_code_stream_open(open_dev_full);
        dispatch_scan(SCAN_F7);
        EXPECT_EQ(static_cast<int>(sent().size()), codes);
        EXPECT_EQ(read_file(CODE_FILE), old);
        EXPECT_EQ(dir_entries(), std::set<std::string>{CODE_FILE});
        EXPECT_EQ(headless_beeps(), 1);
        EXPECT_FALSE(g_output.capture_active);
        EXPECT_EQ(g_output.capture_file, nullptr);
        EXPECT_EQ(g_edit.current_line, 1);
    }
}

// The unnamed code file cannot be given a name once complete: the previous
// code file stays and nothing is left.
TEST_F(PageCommandsTest, UnnamedCodeFileThatCannotBeLinkedKeepsThePreviousOne) {
    write_file(CODE_FILE, {'O', 'L', 'D'});
    set_page(kPage);
    g_file_layer.link_anonymous = [](int, const char*) { errno = EMLINK; return -1; };
    dispatch_scan(SCAN_F7);
    EXPECT_EQ(sent(), kPageCodes);
    EXPECT_EQ(read_file(CODE_FILE), (Bytes{'O', 'L', 'D'}));
    EXPECT_EQ(dir_entries(), std::set<std::string>{CODE_FILE});
    EXPECT_EQ(headless_beeps(), 1);
}

// F7 removes the temporary code files that a process killed half-way left,
// and only those.
TEST_F(PageCommandsTest, F7RemovesTemporaryFilesWhoseProcessHasEnded) {
    const std::string gone = std::to_string(ended_process());
    const std::string running = std::to_string(getppid());
    const std::string self = std::to_string(getpid());
    struct Entry {
        std::string name;
        bool kept;
    } entries[] = {
        {"image.cod.tmp-" + gone + "-a1B2c3", false},
        {"image.cod.tmp-" + running + "-a1B2c3", true},  // its process still runs
        {"image.cod.tmp-" + self + "-a1B2c3", true},
        {"image.cod.tmp-" + gone + "-a1B2", true},       // not a name F7 makes
        {"image.cod.tmp-x" + gone + "-a1B2c3", true},
        {"image.cod.tmp" + gone + "-a1B2c3", true},
        {".vtxed-" + gone + "-a1B2c3", true},           // a save's, left to the next save
    };
    for (const Entry& e : entries) write_file(e.name, {'x'});
    ASSERT_TRUE(fs::create_directory("image.cod.tmp-" + gone + "-dirdir"));  // not a file
    set_page(kPage);
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        reset_file_layer();
        if (!unnamed) g_file_layer.open_anonymous = [](const char*, mode_t) { errno = EOPNOTSUPP; return -1; };
        dispatch_scan(SCAN_F7);
        EXPECT_EQ(read_file(CODE_FILE), kPageCodes);
        std::set<std::string> expected{CODE_FILE, "image.cod.tmp-" + gone + "-dirdir"};
        for (const Entry& e : entries)
            if (e.kept) expected.insert(e.name);
        EXPECT_EQ(dir_entries(), expected);
    }
    EXPECT_EQ(headless_beeps(), 0);
}

// A code file that cannot be opened: one beep, nothing compiled or sent,
// nothing else changed.
TEST_F(PageCommandsTest, F7WhenTheCodeFileCannotBeOpened) {
    set_page(kPage);
    place_cursor_on_line_15();
    const EditState before = g_edit;
    const auto screen = screen_but_message_row();

    set_code_stream_open(open_fails);
    dispatch_scan(SCAN_F7);
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(message_text().substr(0, 13), " image.cod : ");
    EXPECT_TRUE(dir_entries().empty());
    set_code_stream_open(nullptr);

    ASSERT_TRUE(fs::create_directory(CODE_FILE));  // cannot be emptied
    dispatch_scan(SCAN_F7);
    EXPECT_EQ(headless_beeps(), 2);
    EXPECT_EQ(message_text(), " image.cod : un dossier            ");
    EXPECT_TRUE(fs::is_directory(CODE_FILE));
    EXPECT_EQ(dir_entries(), std::set<std::string>{CODE_FILE});

    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(g_output.capture_active);
    EXPECT_EQ(g_output.capture_file, nullptr);
    expect_same_edit_state(g_edit, before);
    EXPECT_EQ(screen_but_message_row(), screen);
}

// The rule a source line belongs to: its marker, or its first word.
std::string rule_of(const std::string& line) {
    if (std::string("()#\"").find(line[0]) != std::string::npos) return line.substr(0, 1);
    return line.substr(0, line.find(' '));
}

// The example pages are source files of 25-character records that compile
// without a beep and use every rule between them.
TEST(ExamplePages, CompileWithoutBeepsAndUseEveryRule) {
    const fs::path dir = fs::path(__FILE__).parent_path().parent_path() / "examples";
    ASSERT_TRUE(dir.is_absolute()) << dir;
    std::set<std::string> used;
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".src") continue;
        SCOPED_TRACE(e.path().filename().string());
        ++files;
        const Bytes data = read_file(e.path());
        ASSERT_EQ(data.size() % LINE_TEXT, 0u);
        const int n = static_cast<int>(data.size() / LINE_TEXT);
        ASSERT_GT(n, 0);
        ASSERT_LE(n, LAST_SLOT);
        EditorTest::reset_headless_editor();
        blank_document();
        for (int i = 0; i < n; ++i) {
            std::memcpy(line_slot(i + 1), &data[static_cast<size_t>(i) * LINE_TEXT], LINE_TEXT);
            const std::string line(reinterpret_cast<const char*>(line_slot(i + 1)), LINE_TEXT);
            used.insert(rule_of(line));
        }
        g_edit.last_line = static_cast<int16_t>(n);
        dispatch_scan(SCAN_END);
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_FALSE(g_recording.sent.empty());
    }
    EXPECT_GE(files, 5);
    for (const char* rule : {"POS", "REP", "FIL", "(", ")", "#", "\"", "DOUBLET", "HORH", "VERG", "VERD", "HORB", "DGRAPH"})
        EXPECT_TRUE(used.count(rule)) << rule;
}
}  // namespace

// The page pass on its own: which lines it compiles, what it reports of the
// lines that match no rule, and where a stop check ends it.
namespace {
struct PassLog {
    std::vector<std::pair<int, int>> unmatched;  // (line, page_line)
    int stop_after = -1;                         // lines allowed before the stop check says stop
    int checks = 0;
};

void log_unmatched(void* ctx, int line, int page_line) {
    static_cast<PassLog*>(ctx)->unmatched.emplace_back(line, page_line);
}

bool stop_when_due(void* ctx) {
    auto* log = static_cast<PassLog*>(ctx);
    return log->stop_after >= 0 && log->checks++ >= log->stop_after;
}

class PagePassTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
    }
    static PagePassResult run(int first, int last, PassLog& log) {
        return run_page_pass(PagePass{first, last, log_unmatched, stop_when_due, &log});
    }
};

TEST_F(PagePassTest, ReportsEachUnmatchedLineWithThePageLine) {
    const struct {
        const char* name;
        std::vector<std::string> lines;  // lines 1..n
        int last;
        std::vector<std::pair<int, int>> unmatched;
        Bytes codes;
    } cases[] = {
        {"clean page", {"CR", "\"ab\"", " comment"}, 3, {}, {0x1B, 0x41, 'a', 'b'}},
        {"two bad lines", {"CR", "cr", "CV", "XYZ"}, 4, {{2, 2}, {4, 4}}, {0x1B, 0x41, 0x1B, 0x42}},
        // A repeat replays the bad line: reported again, from the end marker.
        {"bad line in a repeat", {"(", "bad", "CR", ")02"}, 4, {{2, 2}, {2, 4}, {2, 4}},
         {0x1B, 0x41, 0x1B, 0x41, 0x1B, 0x41}},
        // An end marker without a start marker replays from slot 0, which holds
        // zero bytes.
        {"end marker alone", {"CR", ")01"}, 2, {{0, 2}}, {0x1B, 0x41, 0x1B, 0x41}},
        {"last bounds the pass", {"CR", "bad"}, 1, {}, {0x1B, 0x41}},
        {"empty pass", {"bad"}, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_headless_editor();
        blank_document();
        for (size_t i = 0; i < c.lines.size(); ++i) set_line(static_cast<int>(i + 1), c.lines[i]);
        PassLog log;
        const PagePassResult r = run(1, c.last, log);
        EXPECT_EQ(log.unmatched, c.unmatched);
        EXPECT_EQ(r.unmatched, static_cast<int>(c.unmatched.size()));
        EXPECT_EQ(sent(), c.codes);
        EXPECT_EQ(r.codes, c.codes.size());
        EXPECT_EQ(r.lines, std::max(c.last, 0));
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(headless_beeps(), 3 * static_cast<int>(c.unmatched.size()));
    }
}

TEST_F(PagePassTest, StopCheckEndsThePassBeforeALine) {
    for (int allowed : {0, 1, 2, 3}) {
        SCOPED_TRACE(allowed);
        reset_headless_editor();
        blank_document();
        set_line(1, "CR");
        set_line(2, "POS 01 01");
        set_line(3, "\"x\"");
        PassLog log;
        log.stop_after = allowed;
        const PagePassResult r = run(1, 3, log);
        const Bytes all = {0x1B, 0x41, 0x1F, 0x41, 0x41, 'x'};
        const size_t cut[] = {0, 2, 5, 6};
        EXPECT_EQ(sent(), Bytes(all.begin(), all.begin() + static_cast<long>(cut[allowed])));
        EXPECT_EQ(r.lines, allowed);
        EXPECT_EQ(r.stopped, allowed < 3);
    }
}

// After the pass no hook is left behind: Enter's beeps reach nobody's log.
TEST_F(PagePassTest, HookRemovedAfterThePass) {
    set_line(1, "bad");
    PassLog log;
    run(1, 1, log);
    ASSERT_EQ(log.unmatched.size(), 1u);
    show_edit_line(1, 0);
    compile_line();
    EXPECT_EQ(log.unmatched.size(), 1u);
    EXPECT_EQ(headless_beeps(), 6);
}
}  // namespace

// Escape during F7 or Alt-F2 stops the send at the next code: F7 leaves the
// previous code file as it was and no temporary file; the replay sends no more.
TEST_F(PageCommandsTest, EscapeStopsF7AndAltF2) {
    const Bytes old = {'O', 'L', 'D'};
    write_file(CODE_FILE, old);
    set_page(page_of(100));
    headless_escape_during_send(30);
    dispatch_scan(SCAN_F7);
    EXPECT_TRUE(send_stopped());
    EXPECT_EQ(sent().size(), 30u);
    EXPECT_EQ(read_file(CODE_FILE), old);
    EXPECT_EQ(dir_entries(), std::set<std::string>{CODE_FILE});
    EXPECT_FALSE(g_output.capture_active);
    EXPECT_EQ(g_output.capture_file, nullptr);
    EXPECT_EQ(headless_beeps(), 0);
    EXPECT_EQ(g_edit.current_line, 1);

    // The stop lasts until the command loop clears it before the next command.
    clear_send_stop();
    write_file(CODE_FILE, Bytes(50, 'x'));
    headless_escape_during_send(20);
    dispatch_scan(SCAN_ALT_F2);
    EXPECT_EQ(sent().size(), 50u);
    EXPECT_EQ(g_output.capture_file, nullptr);
    EXPECT_EQ(headless_beeps(), 0);
}
