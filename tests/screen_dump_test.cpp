// The VTXED_SCREEN_DUMP copy: the whole cell buffer, written again only when
// the screen changed, and a failure after the start that leaves the caller
// going.
#include "console/screen_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/text_console.h"
#include "support/temp_cwd.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ino_t inode(const fs::path& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ScreenDump : public ::testing::Test {
protected:
    TempCwd cwd_{"vtxed-dump"};
    fs::path path_ = cwd_.dir / "dump";
    void SetUp() override {
        console_reset();
        setenv("VTXED_SCREEN_DUMP", path_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VTXED_SCREEN_DUMP");
        std::string error;
        screen_dump_start(error);  // no dump asked for any more
    }
};

TEST_F(ScreenDump, HoldsTheScreenAndIsReplacedOnlyWhenItChanged) {
    put_char_at(24, 79, 'Z');
    std::string error;
    ASSERT_TRUE(screen_dump_start(error)) << error;
    std::vector<uint8_t> want(g_console.cells, g_console.cells + SCREEN_BYTES);
    EXPECT_EQ(read_file(path_), want);

    const ino_t first = inode(path_);
    screen_dump_update();  // nothing changed: the same file
    EXPECT_EQ(inode(path_), first);

    put_attr_at(0, 0, 0x3E);
    screen_dump_update();
    want.assign(g_console.cells, g_console.cells + SCREEN_BYTES);
    EXPECT_EQ(read_file(path_), want);
    EXPECT_NE(inode(path_), first) << "replaced by a rename, never written in place";
    for (const fs::directory_entry& e : fs::directory_iterator(cwd_.dir))
        EXPECT_EQ(e.path().filename(), "dump") << "left behind: " << e.path();
}

TEST_F(ScreenDump, AFileThatCannotBeWrittenIsAnErrorAtTheStartOnly) {
    setenv("VTXED_SCREEN_DUMP", (cwd_.dir / "missing" / "dump").c_str(), 1);
    std::string error;
    EXPECT_FALSE(screen_dump_start(error));
    EXPECT_NE(error.find("missing/dump"), std::string::npos) << error;

    setenv("VTXED_SCREEN_DUMP", path_.c_str(), 1);
    ASSERT_TRUE(screen_dump_start(error)) << error;
    fs::remove(path_);
    fs::create_directory(path_);  // the rename now fails
    put_char_at(3, 3, 'x');
    screen_dump_update();
    EXPECT_TRUE(fs::is_directory(path_));
    fs::remove(path_);
    screen_dump_update();  // tried again: the screen changed since the last dump written
    std::vector<uint8_t> want(g_console.cells, g_console.cells + SCREEN_BYTES);
    EXPECT_EQ(read_file(path_), want);
}

}  // namespace
