// The rescue file written when the terminal goes away.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/rescue.h"
#include "support/editor_fixture.h"

namespace {

class RescueTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
        char tmpl[] = "/tmp/vtxed-rescue-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path dir_, old_;
};

TEST_F(RescueTest, BlankDocumentWritesNothing) {
    EXPECT_EQ(write_rescue_file(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(RescueTest, WritesRecordsUpToTheLastNonBlankLine) {
    set_line(1, "EFFACE");
    set_line(3, "\"Bonjour\"");
    g_edit.last_line = 0;  // typed without Enter: still kept
    line_slot(3)[27] = 'Z';  // positions 25..29 are never part of a record
    const std::string name = write_rescue_file();
    EXPECT_EQ(name, "vtxed-rescue-" + std::to_string(::getpid()) + ".src");
    const std::string data = read_file(name);
    ASSERT_EQ(data.size(), 75u);
    EXPECT_EQ(data.substr(0, 25), line_text(1));
    EXPECT_EQ(data.substr(25, 25), std::string(25, ' '));
    EXPECT_EQ(data.substr(50, 25), line_text(3));
}

TEST_F(RescueTest, NeverOverwritesAnExistingFile) {
    const std::string name = "vtxed-rescue-" + std::to_string(::getpid()) + ".src";
    std::ofstream(name) << "keep";
    set_line(1, "CR");
    EXPECT_EQ(write_rescue_file(), "");
    EXPECT_EQ(read_file(name), "keep");
}

}  // namespace
