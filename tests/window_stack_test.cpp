/*
 * Exercises opening and closing of text windows that are read from files and drawn over an 80x25
 * screen of character and attribute byte pairs. The tests drive the open and close calls, then
 * compare g_console and g_window_stack with snapshots taken beforehand. Opening saves the covered
 * background and pushes an entry, while closing pops the latest entry and puts its background
 * back. Both globals outlive a single test, so the fixture resets them and repaints the screen
 * each time.
 */
#include "screenlib/window_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text_console.h"
#include "screenlib/screen_library.h"
#include "screenlib_test_dir.h"

namespace {

// Returns a copy, so a snapshot keeps its contents while later calls redraw the console. The two
// pointers in the braces select the iterator-range constructor, not a two-element list.
std::vector<uint8_t> screen_bytes() { return {g_console.cells, g_console.cells + SCREEN_BYTES}; }

// A screen where every cell differs from its neighbours, so a misplaced
// restore shows.
void fill_distinct_screen() {
    // The next cell to the right differs by 26 and the cell below by 33 modulo 256 (160 * 13 + 1 =
    // 2081). Without the i / 160 term the row step would be 32.
    for (int i = 0; i < SCREEN_BYTES; ++i) g_console.cells[i] = static_cast<uint8_t>(i * 13 + i / 160);
}

class WindowStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_screen_library();
        console_reset();
        // Painted last, so that whatever the resets do to the cells cannot replace the pattern.
        fill_distinct_screen();
    }
    // A test may end with windows still open, as the twenty-window one does, so the library is
    // reset after each test as well as before it.
    void TearDown() override { reset_screen_library(); }
    ScratchDir scratch;
};

TEST_F(WindowStackTest, AnOpenWindowCoversItsRectangleOnly) {
    write_file("w", solid_window(3, 2, 5, 4, 'W', 0x4F));
    const std::vector<uint8_t> before = screen_bytes();
    ASSERT_EQ(open_window("w"), WINDOW_OK);
    EXPECT_EQ(g_window_stack.depth, 1);
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            // Window coordinates are 1-based and inclusive, in the order left, top, right, bottom.
            // Thus 3, 2, 5, 4 becomes columns 2 to 4 and rows 1 to 3 here.
            const bool inside = r >= 1 && r <= 3 && c >= 2 && c <= 4;
            // Rows take 160 bytes, with the character first and its attribute next: row 1, column
            // 2 is at bytes 164 and 165.
            const size_t at = static_cast<size_t>(r * 160 + c * 2);
            EXPECT_EQ(char_at(r, c), inside ? 'W' : before[at]) << r << "," << c;
            EXPECT_EQ(attr_at(r, c), inside ? 0x4F : before[at + 1]) << r << "," << c;
        }
    EXPECT_EQ(close_window(), WINDOW_OK);
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(WindowStackTest, TwentyOpenAndTheTwentyFirstIsRefusedWithoutTouchingAFile) {
    write_file("w", solid_window(1, 1, 2, 2, 'x', 0x07));
    for (int i = 0; i < MAX_WINDOWS; ++i) ASSERT_EQ(open_window("w"), WINDOW_OK) << i;
    // This file exists and has just been opened twenty times, so only the depth limit can cause
    // the refusal.
    EXPECT_EQ(open_window("w"), WINDOW_STACK_FULL);
    EXPECT_EQ(open_window("no-such-file"), WINDOW_STACK_FULL);  // refused before any file is opened
    EXPECT_EQ(g_window_stack.depth, MAX_WINDOWS);
    EXPECT_EQ(close_window(), WINDOW_OK);
    // One close must free exactly one slot, and the freed slot must be usable again.
    EXPECT_EQ(open_window("w"), WINDOW_OK);
    EXPECT_EQ(g_window_stack.depth, MAX_WINDOWS);
}

// Each window covers part of the earlier ones: w1 and w2 share columns 20 to 40 of rows 6 to 12,
// and w3 crosses both. The background saved for w3 therefore contains pieces of w1 and w2, and
// only closing from the top down gives the original screen.
TEST_F(WindowStackTest, OverlappingWindowsGiveTheScreenBackByteForByte) {
    write_file("w1", solid_window(1, 1, 40, 12, '1', 0x11));
    write_file("w2", solid_window(20, 6, 60, 20, '2', 0x22));
    write_file("w3", solid_window(10, 10, 80, 25, '3', 0x33));
    for (bool one_by_one : {true, false}) {
        SCOPED_TRACE(one_by_one ? "close_window" : "close_all_windows");
        fill_distinct_screen();
        // Element k holds the screen as it looked with k windows open, so states[0] is the bare
        // pattern.
        std::vector<std::vector<uint8_t>> states{screen_bytes()};
        for (const char* name : {"w1", "w2", "w3"}) {
            ASSERT_EQ(open_window(name), WINDOW_OK);
            states.push_back(screen_bytes());
        }
        EXPECT_EQ(g_window_stack.depth, 3);
        if (one_by_one) {
            // The first close removes w3 and must show states[2], where w1 and w2 are still open.
            for (int k = 2; k >= 0; --k) {
                EXPECT_EQ(close_window(), WINDOW_OK);
                EXPECT_EQ(screen_bytes(), states[static_cast<size_t>(k)]) << "after closing window " << k + 1;
            }
        } else {
            EXPECT_EQ(close_all_windows(), WINDOW_OK);
            EXPECT_EQ(screen_bytes(), states[0]);
        }
        EXPECT_EQ(g_window_stack.depth, 0);
        // Covers the slots that were not used too: once the stack is empty, no entry may keep a
        // background pointer.
        for (const WindowEntry& e : g_window_stack.entries) EXPECT_EQ(e.background, nullptr);
    }
}

TEST_F(WindowStackTest, ClosingAnEmptyStackDoesNothing) {
    const std::vector<uint8_t> before = screen_bytes();
    EXPECT_EQ(close_window(), WINDOW_OK);
    EXPECT_EQ(close_all_windows(), WINDOW_OK);
    // Closing takes no file name, so a null name is accepted with this operation.
    EXPECT_EQ(window_stack(nullptr, WINDOW_CLOSE), WINDOW_OK);
    EXPECT_EQ(window_stack(nullptr, 7), WINDOW_OK);  // unknown operation: nothing to do
    EXPECT_EQ(g_window_stack.depth, 0);
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(WindowStackTest, CellsTheFileDoesNotDeliverShowAsZero) {
    // A 10x1 window: 20 cell bytes. The cells must fit within the file's
    // length; what is missing of them stays character 0 on attribute 0.
    std::vector<uint8_t> cells;
    for (int i = 0; i < 10; ++i) {
        cells.push_back(static_cast<uint8_t>('a' + i));
        cells.push_back(0x70);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int cells_shown;
    };
    // Seven cells after a six-byte header make a 20-byte file. Ten cells need 20 bytes, so the
    // window still just passes the size check and is drawn with three blank cells.
    std::vector<uint8_t> fourteen(cells.begin(), cells.begin() + 14);
    std::vector<uint8_t> padded = cells;
    padded.resize(70000, 0xEE);  // longer than any length field can announce
    // The length field counts the six header bytes as well: 26 is 6 + 20 for ten cells, 16 is 6 +
    // 10 for five, and 6 leaves none.
    const std::vector<Case> cases = {
        {"well formed", window_bytes(1, 1, 10, 1, 26, cells), 10},
        {"length field announces 5 cells", window_bytes(1, 1, 10, 1, 16, cells), 5},
        {"length field of exactly 6", window_bytes(1, 1, 10, 1, 6, cells), 0},
        {"file ends after 7 cells", window_bytes(1, 1, 10, 1, 26, fourteen), 7},
        {"trailing bytes after the announced length", window_bytes(1, 1, 10, 1, 26, padded), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_distinct_screen();
        const std::vector<uint8_t> before = screen_bytes();
        write_file("w", c.file);
        ASSERT_EQ(open_window("w"), WINDOW_OK);
        for (int i = 0; i < 10; ++i) {
            // Cells beyond the delivered ones are still part of the window: they overwrite the
            // pattern with zeros and do not let it show through.
            const bool delivered = i < c.cells_shown;
            EXPECT_EQ(char_at(0, i), delivered ? 'a' + i : 0) << i;
            EXPECT_EQ(attr_at(0, i), delivered ? 0x70 : 0) << i;
        }
        // Byte 20 is the character at column 10, the first cell to the right of the window, which
        // must stay as it was.
        EXPECT_EQ(char_at(0, 10), before[20]);
        ASSERT_EQ(close_window(), WINDOW_OK);
        EXPECT_EQ(screen_bytes(), before);
    }
}

// Files that disagree with themselves or with the screen are neither drawn
// nor pushed, and report WINDOW_NO_FILE; an empty file reports WINDOW_NO_MEMORY.
TEST_F(WindowStackTest, UnusableFilesChangeNothingAndReportTheirResult) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int16_t result;
    };
    const std::vector<uint8_t> four_cells(8, 'c');
    // The four cases with a coordinate off the screen need at most 12 cell bytes and have a
    // matching length of 6 + 8 = 14, so position alone rules them out. The 255 case is likewise a
    // consistent 1x1 window, with length 6 + 2 = 8.
    const std::vector<Case> cases = {
        {"empty file", {}, WINDOW_NO_MEMORY},
        {"shorter than the header", {1, 1, 2}, WINDOW_NO_FILE},
        {"five bytes", {1, 1, 2, 2, 14}, WINDOW_NO_FILE},
        {"length field 0", window_bytes(1, 1, 2, 2, 0, four_cells), WINDOW_NO_FILE},
        {"length field 5", window_bytes(1, 1, 2, 2, 5, four_cells), WINDOW_NO_FILE},
        {"cells need more bytes than the file has", window_bytes(1, 1, 80, 25, 4006, four_cells), WINDOW_NO_FILE},
        {"left column 0", window_bytes(0, 1, 2, 2, 14, four_cells), WINDOW_NO_FILE},
        {"top row 0", window_bytes(1, 0, 2, 2, 14, four_cells), WINDOW_NO_FILE},
        {"right column 81", window_bytes(80, 1, 81, 2, 14, four_cells), WINDOW_NO_FILE},
        {"bottom row 26", window_bytes(1, 25, 2, 26, 14, four_cells), WINDOW_NO_FILE},
        {"left after right", window_bytes(3, 1, 2, 2, 14, four_cells), WINDOW_NO_FILE},
        {"top below bottom", window_bytes(1, 3, 2, 2, 14, four_cells), WINDOW_NO_FILE},
        {"all coordinates 255", window_bytes(255, 255, 255, 255, 8, four_cells), WINDOW_NO_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("bad", c.file);
        const std::vector<uint8_t> before = screen_bytes();
        // Counted before the call, so a descriptor left open on a refusal path shows up as a
        // difference.
        const int fds = open_fd_count();
        EXPECT_EQ(open_window("bad"), c.result);
        EXPECT_EQ(g_window_stack.depth, 0);
        EXPECT_EQ(g_window_stack.entries[0].background, nullptr);
        EXPECT_EQ(screen_bytes(), before);
        EXPECT_EQ(open_fd_count(), fds);
    }
}

TEST_F(WindowStackTest, FilesThatCannotBeOpenedOrNamedReportNoFile) {
    // POSIX lets a directory be opened for reading although reading from it fails, so it is a
    // different case from a missing name.
    std::filesystem::create_directory("adir");
    const std::string fits(WINDOW_NAME_MAX, 'w');
    const std::string too_long(WINDOW_NAME_MAX + 1, 'w');
    write_file(fits, solid_window(1, 1, 1, 1, 'f', 0x07));
    // The file is written under the overlong name so that the refusal comes from the name's length
    // and not from a missing file.
    write_file(too_long, solid_window(1, 1, 1, 1, 'l', 0x07));
    EXPECT_EQ(open_window("missing"), WINDOW_NO_FILE);
    EXPECT_EQ(open_window("adir"), WINDOW_NO_FILE);
    EXPECT_EQ(open_window(""), WINDOW_NO_FILE);
    EXPECT_EQ(open_window(nullptr), WINDOW_NO_FILE);
    EXPECT_EQ(open_window(too_long.c_str()), WINDOW_NO_FILE);
    EXPECT_EQ(window_stack(too_long.c_str(), WINDOW_OPEN), WINDOW_NO_FILE);
    EXPECT_EQ(g_window_stack.depth, 0);
    EXPECT_EQ(open_window(fits.c_str()), WINDOW_OK);
    EXPECT_EQ(char_at(0, 0), 'f');
}

TEST_F(WindowStackTest, NoMemoryForEitherBufferReleasesTheOtherAndClosesTheFile) {
    write_file("w", solid_window(1, 1, 4, 4, 'x', 0x07));
    const std::vector<uint8_t> before = screen_bytes();
    const int fds = open_fd_count();
    for (int budget : {0, 1}) {  // the cell buffer fails, then the background
        SCOPED_TRACE(budget);
        set_screen_alloc_budget(budget);
        EXPECT_EQ(open_window("w"), WINDOW_NO_MEMORY);
        EXPECT_EQ(g_window_stack.depth, 0);
        // The screen must be unchanged even when the second allocation fails, so nothing may be
        // drawn before both buffers are available.
        EXPECT_EQ(screen_bytes(), before);
        EXPECT_EQ(open_fd_count(), fds);
    }
    // Lifts the limit; the open that follows shows that the failed attempts left the stack usable.
    set_screen_alloc_budget(-1);
    EXPECT_EQ(open_window("w"), WINDOW_OK);
    EXPECT_EQ(open_fd_count(), fds);
}

TEST_F(WindowStackTest, AWholeScreenWindowAndItsFileAreReadAgainOnEachOpen) {
    write_file("full", solid_window(1, 1, 80, 25, 'A', 0x1E));
    // 80 * 25 cells of two bytes make 4000, plus the six header bytes.
    EXPECT_EQ(read_file("full").size(), 4006u);
    const std::vector<uint8_t> before = screen_bytes();
    ASSERT_EQ(open_window("full"), WINDOW_OK);
    EXPECT_EQ(char_at(24, 79), 'A');
    // Rewritten while the first window is still open: the second open must show 'B', so file
    // contents may not be cached by name. Closing it must show 'A' again, which by now exists only
    // in the saved background.
    write_file("full", solid_window(1, 1, 80, 25, 'B', 0x1E));
    ASSERT_EQ(open_window("full"), WINDOW_OK);
    EXPECT_EQ(char_at(0, 0), 'B');
    EXPECT_EQ(close_window(), WINDOW_OK);
    EXPECT_EQ(char_at(0, 0), 'A');
    EXPECT_EQ(close_window(), WINDOW_OK);
    EXPECT_EQ(screen_bytes(), before);
}

}  // namespace
