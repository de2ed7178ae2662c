/*
 * Drives the screen cache through its public calls and checks three things after them: the return
 * code, the number of images held and the bytes in g_console.cells. A test writes small files into
 * a scratch directory, loads them by name into slots of the global g_screen_cache, then shows or
 * frees them by that name. The cache and the console are process-wide, so the fixture resets both
 * before each test. Filling the screen with a neutral cell before a call lets a test tell a real
 * show from one that did nothing.
 */
#include "screenlib/screen_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/text_console.h"
#include "screenlib/screen_library.h"
#include "screenlib_test_dir.h"

namespace {

// Byte i is seed + 7*i modulo 256, so seed 10 gives 10, 17, 24 and so on. Two different seeds
// differ at every index, so a comparison can't match the wrong image by chance.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// Returns a copy, so a snapshot taken before a call stays as it was when the call changes the
// screen.
std::vector<uint8_t> screen_bytes() { return {g_console.cells, g_console.cells + SCREEN_BYTES}; }

// The screen filled with one recognisable cell, so "shown" and "unchanged" differ.
void fill_screen(uint8_t ch, uint8_t attr) {
    // A cell is two bytes, character at the even offset and attribute at the odd one, hence the
    // step of 2.
    for (int i = 0; i < SCREEN_BYTES; i += 2) {
        g_console.cells[i] = ch;
        g_console.cells[i + 1] = attr;
    }
}

class ScreenCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_screen_library();
        console_reset();
        fill_screen('.', 0x07);
    }
    void TearDown() override { reset_screen_library(); }
    // Built before SetUp and destroyed after TearDown, so bare names such as "img" resolve inside
    // the scratch directory for the whole test.
    ScratchDir scratch;
};

TEST_F(ScreenCacheTest, ImageIsTheFirst4000BytesOfTheFileAndZeroBeyondIt) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{3999}, size_t{4000}, size_t{4100}}) {
        SCOPED_TRACE(size);
        // Without this reset the second pass would add another "img" in a higher slot, and
        // show_screen would answer with the image of the previous size.
        reset_screen_library();
        const std::vector<uint8_t> file = pattern(size, 3);
        write_file("img", file);
        EXPECT_EQ(load_screen("img"), 1);
        EXPECT_EQ(count_screens(), 1);
        EXPECT_EQ(show_screen("img"), 1);
        std::vector<uint8_t> want(SCREEN_BYTES, 0);
        // The copy stops at the shorter of file and screen: a 3999-byte file leaves the last byte
        // 0, and a 4100-byte file loses its last 100 bytes.
        std::copy_n(file.begin(), std::min<size_t>(size, SCREEN_BYTES), want.begin());
        EXPECT_EQ(screen_bytes(), want);
    }
}

TEST_F(ScreenCacheTest, ShowDoesNotMoveTheCursorAndKeepsTheImage) {
    write_file("img", pattern(SCREEN_BYTES, 1));
    ASSERT_EQ(load_screen("img"), 1);
    set_cursor(12, 7);
    EXPECT_EQ(show_screen("img"), 1);
    // Overwrites the screen so that the second show has to bring the image back from the cache,
    // which proves that showing does not use it up.
    fill_screen('x', 0x1F);
    EXPECT_EQ(show_screen("img"), 1);
    EXPECT_EQ(screen_bytes(), pattern(SCREEN_BYTES, 1));
    EXPECT_EQ(g_console.cursor_col, 12);
    EXPECT_EQ(g_console.cursor_row, 7);
    EXPECT_EQ(count_screens(), 1);
}

TEST_F(ScreenCacheTest, SameNameTwiceHoldsTwoImagesAndTheLowerSlotAnswers) {
    write_file("twice", pattern(SCREEN_BYTES, 10));
    ASSERT_EQ(load_screen("twice"), 1);
    // Rewriting the file does not touch the image already held; the second load reads the new
    // bytes into a slot of its own.
    write_file("twice", pattern(SCREEN_BYTES, 20));
    ASSERT_EQ(load_screen("twice"), 1);
    EXPECT_EQ(count_screens(), 2);

    EXPECT_EQ(show_screen("twice"), 1);
    EXPECT_EQ(screen_bytes(), pattern(SCREEN_BYTES, 10));
    // One free drops one image, the lowest of that name. The other stays in slot 1 rather than
    // moving down, and answers from there.
    EXPECT_EQ(free_screen("twice"), 1);
    EXPECT_EQ(g_screen_cache.slots[0].used, 0);
    EXPECT_EQ(g_screen_cache.slots[1].used, 1);
    EXPECT_EQ(show_screen("twice"), 1);
    EXPECT_EQ(screen_bytes(), pattern(SCREEN_BYTES, 20));
    EXPECT_EQ(free_screen("twice"), 1);
    EXPECT_EQ(free_screen("twice"), 0);
    EXPECT_EQ(count_screens(), 0);
}

TEST_F(ScreenCacheTest, AFreedSlotZeroIsFilledByTheNextLoad) {
    write_file("a", pattern(10, 1));
    write_file("b", pattern(10, 2));
    write_file("c", pattern(10, 3));
    ASSERT_EQ(load_screen("a"), 1);
    ASSERT_EQ(load_screen("b"), 1);
    ASSERT_EQ(free_screen("a"), 1);
    // The load takes the lowest free slot, 0, and not slot 2 after "b".
    ASSERT_EQ(load_screen("c"), 1);
    EXPECT_STREQ(g_screen_cache.slots[0].name, "c");
    EXPECT_STREQ(g_screen_cache.slots[1].name, "b");
    EXPECT_EQ(g_screen_cache.slots[2].used, 0);
    EXPECT_EQ(count_screens(), 2);
}

TEST_F(ScreenCacheTest, TenImagesHeldAndEveryFurtherLoadRefused) {
    // Nine loads leave one of the ten slots free for load_show_screen below.
    for (int i = 0; i < 9; ++i) {
        const std::string name = numbered("s%d", i);
        write_file(name, pattern(SCREEN_BYTES, static_cast<uint8_t>(i)));
        ASSERT_EQ(load_screen(name.c_str()), 1);
    }
    // The load that takes the last free slot still shows.
    write_file("last", pattern(SCREEN_BYTES, 99));
    EXPECT_EQ(load_show_screen("last"), 1);
    EXPECT_EQ(screen_bytes(), pattern(SCREEN_BYTES, 99));
    EXPECT_EQ(count_screens(), MAX_SCREENS);

    fill_screen('.', 0x07);
    const std::vector<uint8_t> before = screen_bytes();
    // Both load_show_screen and flash_screen need a free slot for their own load, so with a full
    // cache they fail even for a name already held.
    write_file("eleventh", pattern(SCREEN_BYTES, 50));
    EXPECT_EQ(load_screen("eleventh"), 0);
    EXPECT_EQ(load_show_screen("s3"), 0);  // held, yet not shown
    EXPECT_EQ(flash_screen("s3"), 0);
    EXPECT_EQ(count_screens(), MAX_SCREENS);
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(ScreenCacheTest, LoadShowOfAMissingFileShowsNothingEvenWhenTheNameIsHeld) {
    write_file("gone", pattern(SCREEN_BYTES, 5));
    ASSERT_EQ(load_screen("gone"), 1);
    // The held image outlives its file, but load_show_screen reads the file again and does not
    // fall back on the cache.
    std::filesystem::remove("gone");
    const std::vector<uint8_t> before = screen_bytes();
    EXPECT_EQ(load_show_screen("gone"), 0);
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(count_screens(), 1);
    EXPECT_EQ(load_screen("never-there"), 0);
    EXPECT_EQ(show_screen("never-there"), 0);
    EXPECT_EQ(free_screen("never-there"), 0);
    EXPECT_EQ(count_screens(), 1);
}

TEST_F(ScreenCacheTest, FlashShowsAndDropsTheLowerImageOfItsName) {
    write_file("f", pattern(SCREEN_BYTES, 1));
    EXPECT_EQ(flash_screen("f"), 1);
    EXPECT_EQ(screen_bytes(), pattern(SCREEN_BYTES, 1));
    EXPECT_EQ(count_screens(), 0);

    ASSERT_EQ(load_screen("f"), 1);             // slot 0: pattern 1
    write_file("f", pattern(SCREEN_BYTES, 2));  // the flash loads pattern 2 into slot 1
    fill_screen('.', 0x07);
    // Flash loads, then shows and frees by name, and a name resolves to the lowest slot. So
    // pattern 1 is shown and dropped from slot 0, while the freshly loaded pattern 2 stays behind
    // in slot 1.
    EXPECT_EQ(flash_screen("f"), 1);
    EXPECT_EQ(screen_bytes(), pattern(SCREEN_BYTES, 1));
    EXPECT_EQ(count_screens(), 1);
    EXPECT_EQ(show_screen("f"), 1);
    EXPECT_EQ(screen_bytes(), pattern(SCREEN_BYTES, 2));

    fill_screen('.', 0x07);
    const std::vector<uint8_t> before = screen_bytes();
    EXPECT_EQ(flash_screen("no-such-file"), 0);
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(count_screens(), 1);
}

TEST_F(ScreenCacheTest, NamesDifferingInCaseAreDifferentKeys) {
    write_file("PAGE", pattern(SCREEN_BYTES, 1));
    ASSERT_EQ(load_screen("PAGE"), 1);
    const std::vector<uint8_t> before = screen_bytes();
    EXPECT_EQ(show_screen("page"), 0);
    EXPECT_EQ(free_screen("Page"), 0);
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(count_screens(), 1);
    EXPECT_EQ(show_screen("PAGE"), 1);
}

TEST_F(ScreenCacheTest, ListReportsTheLastPositionThatFailed) {
    write_file("ok", pattern(4, 1));
    write_file("ok2", pattern(4, 2));
    // Positions count from 1. Entries 1 and 3 fail and the later one is returned; "ok" between
    // them is still loaded, so a failure does not stop the list.
    EXPECT_EQ(load_screen_list({"missing1", "ok", "missing3"}), 3);
    EXPECT_EQ(count_screens(), 1);
    EXPECT_EQ(load_screen_list({"missing1", "ok", "ok2"}), 1);
    EXPECT_EQ(load_screen_list({"ok", "ok2"}), 0);
    EXPECT_EQ(load_screen_list({}), 0);
    // 1 + 2 + 2 images from the three lists: repeated names take new slots.
    EXPECT_EQ(count_screens(), 5);
    // A failure counted at the top of the signed 8-bit range, without wrapping.
    std::vector<const char*> many(SCREEN_LIST_MAX, "missing");
    EXPECT_EQ(load_screen_list(static_cast<int>(many.size()), many.data()), SCREEN_LIST_MAX);
}

TEST_F(ScreenCacheTest, ListCountsOutsideTheRangeAreRefusedWhole) {
    write_file("ok", pattern(4, 1));
    // Every entry names a loadable file, so a count of 0 afterwards shows that the range is
    // checked before the first load.
    std::vector<const char*> too_many(SCREEN_LIST_MAX + 1, "ok");
    EXPECT_EQ(load_screen_list(static_cast<int>(too_many.size()), too_many.data()), -1);
    EXPECT_EQ(load_screen_list(-1, too_many.data()), -1);
    EXPECT_EQ(count_screens(), 0);
}

TEST_F(ScreenCacheTest, NamesLongerThan29CharactersAreRefused) {
    const std::string fits(SCREEN_NAME_MAX, 'n');
    const std::string too_long(SCREEN_NAME_MAX + 1, 'n');
    // Both files exist, so the refusals below come from the length of the name and not from a
    // missing file.
    write_file(fits, pattern(SCREEN_BYTES, 1));
    write_file(too_long, pattern(SCREEN_BYTES, 2));
    EXPECT_EQ(load_screen(too_long.c_str()), 0);
    EXPECT_EQ(screen_cache(too_long.c_str(), CACHE_LOAD), 0);
    EXPECT_EQ(load_show_screen(too_long.c_str()), 0);
    EXPECT_EQ(flash_screen(too_long.c_str()), 0);
    EXPECT_EQ(load_screen(nullptr), 0);
    EXPECT_EQ(count_screens(), 0);
    ASSERT_EQ(load_screen(fits.c_str()), 1);
    EXPECT_STREQ(g_screen_cache.slots[0].name, fits.c_str());
    // The held 29-character name is not reached through a longer one that starts with it.
    EXPECT_EQ(show_screen(too_long.c_str()), 0);
    EXPECT_EQ(free_screen(too_long.c_str()), 0);
    EXPECT_EQ(free_screen(fits.c_str()), 1);
}

TEST_F(ScreenCacheTest, FreeAllEmptiesEverySlotAndIgnoresTheName) {
    EXPECT_EQ(screen_cache(nullptr, CACHE_FREE_ALL), 1);  // empty cache: nothing changes
    EXPECT_EQ(screen_cache(nullptr, CACHE_COUNT), 0);
    write_file("a", pattern(4, 1));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(load_screen("a"), 1);
    EXPECT_EQ(free_all_screens(), 1);
    EXPECT_EQ(count_screens(), 0);
    for (const ScreenSlot& s : g_screen_cache.slots) {
        EXPECT_EQ(s.used, 0);
        EXPECT_EQ(s.image, nullptr);
    }
    EXPECT_EQ(show_screen("a"), 0);
    EXPECT_EQ(load_screen("a"), 1);
}

TEST_F(ScreenCacheTest, UnknownOperationCodesDoNothing) {
    write_file("a", pattern(4, 1));
    ASSERT_EQ(load_screen("a"), 1);
    const std::vector<uint8_t> before = screen_bytes();
    // "a" is held and the screen is neutral, so a code wrongly taken for a show, load or free
    // would change the screen or the count.
    for (int16_t op : {int16_t{-1}, int16_t{6}, int16_t{100}}) EXPECT_EQ(screen_cache("a", op), 0);
    EXPECT_EQ(count_screens(), 1);
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(ScreenCacheTest, LoadsThatFailLeaveTheCacheAndCloseTheFile) {
    write_file("a", pattern(SCREEN_BYTES, 1));
    std::filesystem::create_directory("adir");
    // The count includes the descriptor that the counting itself opens, so only the difference
    // between two calls means anything.
    const int fds = open_fd_count();
    set_screen_alloc_budget(0);
    EXPECT_EQ(load_screen("a"), 0);  // no memory for the image
    // Lifts the limit again; otherwise the directory load below would fail for lack of memory and
    // prove nothing about directories.
    set_screen_alloc_budget(-1);
    EXPECT_EQ(load_screen("adir"), 0);  // a directory is no image file
    EXPECT_EQ(count_screens(), 0);
    EXPECT_EQ(g_screen_cache.slots[0].used, 0);
    EXPECT_EQ(open_fd_count(), fds);
    // The same file now loads, so the earlier failure came from the allocation limit and left the
    // cache usable.
    EXPECT_EQ(load_screen("a"), 1);
    EXPECT_EQ(open_fd_count(), fds);
}

}  // namespace
