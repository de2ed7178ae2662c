// The text console: cells, rectangles, cursor, keys, bell and the two text
// operations, on the headless backend.
#include "console/text_console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/headless_console.h"

namespace {

// Checks the text console against its own cell memory, with scripted keys in place of a keyboard.
// The fixture puts a known pattern in the cells, and the tests write through the console calls,
// then look at the cells, the cursor and the count of beeps. Cell calls count rows and columns
// from 0, while rectangles count from 1 and include both edges. The last tests replace the
// headless backend with small ones of their own, whose reads and frames go through globals that
// each test sets before its first read.
std::vector<uint8_t> screen_bytes() { return {g_console.cells, g_console.cells + SCREEN_BYTES}; }

class TextConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        console_reset();
        headless_console_install();
        // The row number added in makes rows differ: byte 160, the start of row 1, gets 1760 + 1 =
        // 1761, kept as 225, where byte 0 gets 0. A copy that is off by a byte or a row therefore
        // shows up.
        for (int i = 0; i < SCREEN_BYTES; ++i) g_console.cells[i] = static_cast<uint8_t>(i * 11 + i / 160);
    }
    // Runs after the test body, so a backend that a test declared as a local variable is not left
    // installed for the next test.
    void TearDown() override { console_set_backend(nullptr); }
};

// The cell at (24, 79) lies at 24 * 160 + 79 * 2 = 3998 and its attribute at 3999, the last byte
// of the screen.
TEST_F(TextConsoleTest, CellWritesTakeRowThenColumn) {
    put_char_at(24, 79, 'z');
    put_attr_at(24, 79, 0x4E);
    EXPECT_EQ(g_console.cells[24 * 160 + 79 * 2], 'z');
    EXPECT_EQ(g_console.cells[24 * 160 + 79 * 2 + 1], 0x4E);
    put_char_at(2, 5, 'r');
    EXPECT_EQ(g_console.cells[2 * 160 + 5 * 2], 'r');
    const std::vector<uint8_t> before = screen_bytes();
    // Row and column have to be checked one by one: (0, 80) would give offset 160, which is inside
    // the screen but belongs to the first cell of row 1.
    for (const auto& [row, col] : {std::pair{25, 0}, std::pair{0, 80}, std::pair{-1, 0}, std::pair{0, -1}}) {
        put_char_at(row, col, 'x');
        put_attr_at(row, col, 0x70);
    }
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(TextConsoleTest, WholeScreenRectangleIs4000Bytes) {
    // The two extra bytes hold a marker that a save of 80 * 25 * 2 = 4000 bytes must leave alone.
    std::vector<uint8_t> buffer(SCREEN_BYTES + 2, 0xA5);
    ASSERT_TRUE(save_rect(1, 1, 80, 25, buffer.data()));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + SCREEN_BYTES, g_console.cells));
    EXPECT_EQ(buffer[SCREEN_BYTES], 0xA5);  // nothing written past the rectangle's bytes

    std::vector<uint8_t> image(SCREEN_BYTES);
    // A different pattern from the fixture's, so that the restore has to change the screen to
    // pass.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 3);
    EXPECT_TRUE(restore_rect(1, 1, 80, 25, image.data()));
    EXPECT_EQ(screen_bytes(), image);
}

TEST_F(TextConsoleTest, RectanglesAreOneBasedInclusiveRowByRow) {
    // Columns 3..5, rows 2..3 (1-based): cells (1,2)..(1,4) and (2,2)..(2,4).
    uint8_t buffer[12];
    // The order is left, top, right, bottom. Three columns by two rows at two bytes a cell fill
    // the 12 bytes exactly.
    ASSERT_TRUE(save_rect(3, 2, 5, 3, buffer));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // Rows are packed with no gap: the second row's first cell, r = 1 and c = 0, starts at
            // byte 6.
            EXPECT_EQ(buffer[(r * 3 + c) * 2], char_at(1 + r, 2 + c)) << r << "," << c;
            EXPECT_EQ(buffer[(r * 3 + c) * 2 + 1], attr_at(1 + r, 2 + c)) << r << "," << c;
        }
    const std::vector<uint8_t> before = screen_bytes();
    uint8_t window[12];
    // Even bytes are the characters 'a' to 'f', odd bytes the attribute. The first row takes 'a'
    // to 'c', so 'd' opens the second.
    for (int i = 0; i < 12; ++i) window[i] = static_cast<uint8_t>(i % 2 == 0 ? 'a' + i / 2 : 0x70);
    ASSERT_TRUE(restore_rect(3, 2, 5, 3, window));
    EXPECT_EQ(char_at(1, 2), 'a');
    EXPECT_EQ(char_at(1, 4), 'c');
    EXPECT_EQ(char_at(2, 2), 'd');
    EXPECT_EQ(attr_at(2, 4), 0x70);
    // The neighbours to the left of the rectangle and below it must keep their bytes.
    EXPECT_EQ(char_at(1, 1), before[1 * 160 + 1 * 2]);
    EXPECT_EQ(char_at(3, 2), before[3 * 160 + 2 * 2]);
    ASSERT_TRUE(restore_rect(3, 2, 5, 3, buffer));
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(TextConsoleTest, RectanglesOffTheScreenAreRefused) {
    struct Rect {
        int left, top, right, bottom;
    };
    // Each entry breaks a bound or the order of the edges: {1, 3, 80, 2} has its top below its
    // bottom, {5, 1, 4, 1} its left past its right.
    const Rect refused[] = {
        {1, 1, 81, 25}, {1, 3, 80, 2}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 26}, {5, 1, 4, 1}, {81, 1, 81, 1},
    };
    for (const Rect& r : refused) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        // Twice the screen's size, so that even the 81-column rectangle, 4050 bytes, would land
        // inside the buffer and be seen by the comparison.
        std::vector<uint8_t> buffer(SCREEN_BYTES * 2, 0xA5);
        EXPECT_FALSE(save_rect(r.left, r.top, r.right, r.bottom, buffer.data()));
        EXPECT_EQ(buffer, std::vector<uint8_t>(SCREEN_BYTES * 2, 0xA5));
    }
    // The smallest rectangle, a single cell in the far corner, is accepted: (80, 25) counted from
    // 1 is (24, 79) counted from 0.
    uint8_t one[2];
    EXPECT_TRUE(save_rect(80, 25, 80, 25, one));
    EXPECT_EQ(one[0], char_at(24, 79));
}

// The order is the reverse of put_char_at's, which takes the row first. Unequal values make a swap
// visible.
TEST_F(TextConsoleTest, SetCursorTakesColumnFirst) {
    set_cursor(1, 24);
    EXPECT_EQ(g_console.cursor_col, 1);
    EXPECT_EQ(g_console.cursor_row, 24);
    EXPECT_FALSE(g_console.block_cursor);
    set_block_cursor();
    EXPECT_TRUE(g_console.block_cursor);
}

// The trailing space is written like any other character, so the cursor ends at 10 + 4 = 14, on a
// cell that was not touched.
TEST_F(TextConsoleTest, PrintTextWritesCharactersOnlyAndLeavesTheCursorBehind) {
    const std::vector<uint8_t> before = screen_bytes();
    set_cursor(10, 23);
    print_text("Abc ");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(char_at(23, 10 + i), static_cast<uint8_t>("Abc "[i]));
        EXPECT_EQ(attr_at(23, 10 + i), before[23 * 160 + (10 + i) * 2 + 1]);
    }
    EXPECT_EQ(char_at(23, 14), before[23 * 160 + 14 * 2]);
    EXPECT_EQ(g_console.cursor_col, 14);
    EXPECT_EQ(g_console.cursor_row, 23);
}

// One extended key costs read_key's caller two reads; after a 0 the next value is a scan code, so
// 72 here is not the letter 'H'.
TEST_F(TextConsoleTest, ReadKeyGivesAnExtendedKeyAsZeroThenItsScanCode) {
    headless_push_keys("a");
    headless_push_scan(72);
    headless_push_keys("\x03");
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 72);
    EXPECT_EQ(read_key(), 3);  // Ctrl-C is a key like any other
}

TEST_F(TextConsoleTest, BeepShowsNothingAndKeepsTheCursor) {
    set_cursor(7, 9);
    const std::vector<uint8_t> before = screen_bytes();
    beep();
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(g_console.cursor_col, 7);
    EXPECT_EQ(g_console.cursor_row, 9);
}

TEST_F(TextConsoleTest, ReadTextLineEchoesAndStoresTheLineWithoutItsEnd) {
    set_cursor(35, 23);
    headless_push_keys("ab\bcd\r");
    char buffer[16];
    // With no zero byte in the buffer beforehand, the string comparison passes only if the reader
    // ends the line itself.
    std::memset(buffer, '#', sizeof buffer);
    read_text_line(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "acd");
    // Backspace took 'b' off the screen as well as out of the buffer, so 'c' stands in column 36.
    EXPECT_EQ(char_at(23, 35), 'a');
    EXPECT_EQ(char_at(23, 36), 'c');
    EXPECT_EQ(char_at(23, 37), 'd');
    EXPECT_EQ(headless_pending_keys(), 0);
}

// Control characters are refused with a beep and neither stored nor shown;
// the PC's accented letters and symbols above 0x7F are kept as typed.
TEST_F(TextConsoleTest, ReadTextLineRefusesControlCharacters) {
    // Some key strings are split in two because a hex escape takes in every hex digit that
    // follows: "\x01b" would be one character, not Ctrl-A and 'b'.
    struct Case {
        const char* what;
        std::string keys;
        const char* stored;
        int beeps;
    } cases[] = {
        {"Ctrl-A", "a\x01" "b\r", "ab", 1},
        {"Tab", "a\tb\r", "ab", 1},
        {"Ctrl-J", "a\nb\r", "ab", 1},
        {"0x1F and DEL", "a\x1f\x7f" "b\r", "ab", 2},
        {"Ctrl-Z", "\x1a" "ab\r", "ab", 1},
        {"accented letter and box line", "Caf\x82\xb3\r", "Caf\x82\xb3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Beeps add up from case to case unless they are cleared.
        headless_clear_beeps();
        set_cursor(35, 23);
        // Blanks replace the previous case's text, so that the cell after the stored characters
        // can be checked for a trace of a refused one.
        for (int col = 35; col < 45; ++col) put_char_at(23, col, ' ');
        headless_push_keys(c.keys);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        read_text_line(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.stored);
        const size_t n = std::strlen(c.stored);
        // The cast keeps bytes such as 0x82 from turning negative where char is signed.
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(char_at(23, 35 + static_cast<int>(i)), static_cast<uint8_t>(c.stored[i]));
        EXPECT_EQ(char_at(23, 35 + static_cast<int>(n)), ' ');
        EXPECT_EQ(g_console.cursor_col, 35 + static_cast<int>(n));
        EXPECT_EQ(headless_beeps(), c.beeps);
    }
}

// No key is queued, so the input ends at the first read. Unlike Escape, which empties an offered
// text, this leaves the text in place, though both return false.
TEST_F(TextConsoleTest, ReadTextLineAtTheEndOfInputLeavesTheBufferAsItWas) {
    char buffer[8] = "keep";
    EXPECT_FALSE(read_text_line(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
}

// A text offered covers the prompt's placeholder; replaced, it gives the
// placeholder back, as a prompt that offered nothing shows it.
TEST_F(TextConsoleTest, AnOfferedTextReplacedGivesThePlaceholderBack) {
    // The eight dots are covered by the eight letters of "name.src". Typing 'a' drops the offer
    // and brings the dots back, so after "ab" six of them remain.
    set_cursor(35, 23);
    print_text("........");
    set_cursor(35, 23);
    headless_push_keys("ab");
    char buffer[16] = "name.src";
    read_text_line(buffer, sizeof buffer);
    std::string row;
    for (int c = 35; c < 45; ++c) row.push_back(static_cast<char>(char_at(23, c)));
    EXPECT_EQ(row.substr(0, 8), "ab......");
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(g_console.cursor_col, 37);
}

TEST_F(TextConsoleTest, ReadTextLineSaysHowItEnded) {
    // The flag is also true when the input ends after some characters: "ab" without Enter is
    // accepted as a line. Strings with a 0 inside are built with an explicit length, since the 0
    // would otherwise end them.
    struct Case {
        const char* what;
        std::string keys;
        bool ended_by_enter;
        const char* stored;
        int left_over;      // keys not read
        const char* offer = "";  // the buffer on entry: text offered
    } cases[] = {
        {"Enter", "ab\r", true, "ab", 0},
        {"Enter alone", "\rx", true, "", 1},
        {"Escape after some characters", "ab\x1bx", false, "", 1},
        {"Escape first", "\x1b", false, "", 0},
        {"end of input after some characters", "ab", true, "ab", 0},
        {"an extended key is dropped whole", std::string("a\0H", 3) + "\r", true, "a", 0},
        {"an offered text taken by Enter", "\r", true, "keep", 0, "keep"},
        {"an offered text replaced by a character", "xy\r", true, "xy", 0, "keep"},
        {"an offered text edited by Backspace", "\b\bel\r", true, "keel", 0, "keep"},
        {"an offered text kept past an extended key", std::string("\0H", 2) + "s\r", true, "s", 0, "keep"},
        {"an offered text and Escape", "\x1b", false, "", 0, "keep"},
        {"an offered text cut to the capacity", "\r", true, "offered", 0, "offered text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installing again drops unread keys: the 'x' left after "\rx" must not open the next
        // case's line.
        headless_console_install();
        headless_push_keys(c.keys);
        char buffer[8] = "";
        // At most 7 characters are copied, and the zeroed buffer supplies the end: "offered text"
        // goes in as "offered".
        std::strncpy(buffer, c.offer, sizeof buffer - 1);
        EXPECT_EQ(read_text_line(buffer, sizeof buffer), c.ended_by_enter);
        EXPECT_STREQ(buffer, c.stored);
        EXPECT_EQ(headless_pending_keys(), c.left_over);
    }
}

// Adding EXTENDED_KEY keeps scan code 32 apart from the space bar's 32. A 0 with nothing behind it
// gives EXTENDED_KEY alone, and input that has run out gives 27, the code of Escape.
TEST_F(TextConsoleTest, WholeKeyTakesBothBytesOfAnExtendedKey) {
    headless_push_keys("a");
    headless_push_scan(72);
    headless_push_keys(" ");
    headless_push_scan(32);  // an extended key whose scan code is the byte of the space bar
    headless_push_keys(std::string(1, '\0'));  // a 0 cut off by the end of input
    EXPECT_EQ(read_whole_key(), 'a');
    EXPECT_EQ(read_whole_key(), EXTENDED_KEY + 72);
    EXPECT_EQ(read_whole_key(), ' ');
    EXPECT_EQ(read_whole_key(), EXTENDED_KEY + 32);
    EXPECT_EQ(read_whole_key(), EXTENDED_KEY);
    EXPECT_EQ(headless_pending_keys(), 0);
    EXPECT_EQ(read_whole_key(), 27);
}

// A key wait that the line watch ended (the backend's LINE_READING) is
// handed to read_whole_key's caller; read_key, which takes only keys, waits on.
std::vector<int> g_reads;
// Hands out the scripted values one by one, then -1 for the end of input.
int scripted_read(void*) {
    if (g_reads.empty()) return -1;
    const int b = g_reads.front();
    g_reads.erase(g_reads.begin());
    return b;
}
const ConsoleBackend kScripted{scripted_read, nullptr, nullptr, nullptr, nullptr};

TEST_F(TextConsoleTest, ALineReadingEndsOnlyTheWholeKeyWait) {
    console_set_backend(&kScripted);
    // The first reading ends a whole-key wait; the pair before 'b' is skipped by the single
    // read_key call; 0 and 59 join into one extended key.
    g_reads = {LINE_READING, 'a', LINE_READING, LINE_READING, 'b', 0, 59};
    EXPECT_EQ(read_whole_key(), LINE_READING);
    EXPECT_EQ(read_whole_key(), 'a');
    EXPECT_EQ(read_key(), 'b');
    EXPECT_EQ(read_whole_key(), EXTENDED_KEY + 59);
    EXPECT_EQ(read_whole_key(), 27);
    headless_console_install();
}

// Each key read presents a frame that says a key read follows (the frame
// that carries the screen dump); a frame shown on its own says it does not.
std::vector<bool> g_frames;
int g_keys_left = 0;
void note_frame(void*, bool before_key) { g_frames.push_back(before_key); }
// Gives 'k' while keys remain, then -1.
int one_key(void*) { return g_keys_left-- > 0 ? 'k' : -1; }

TEST_F(TextConsoleTest, EveryKeyReadPresentsAFrameBeforeTheKey) {
    const ConsoleBackend backend{one_key, note_frame, nullptr, nullptr, nullptr};
    console_set_backend(&backend);
    // The list is a global, so what an earlier run recorded must go before counting.
    g_frames.clear();
    g_keys_left = 2;
    console_present();
    EXPECT_EQ(read_key(), 'k');
    EXPECT_EQ(read_whole_key(), 'k');
    EXPECT_EQ(read_key(), 27);  // the end of input
    // The lone console_present gives the false, the three reads a true each, even the last one,
    // which found no key.
    EXPECT_EQ(g_frames, (std::vector<bool>{false, true, true, true}));
}

}  // namespace
