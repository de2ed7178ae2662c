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

TEST_F(RescueTest, NeverOverwritesAnExistingFileAndTakesTheNextName) {
    const std::string pid = std::to_string(::getpid());
    const std::string first = "vtxed-rescue-" + pid + ".src";
    const std::string second = "vtxed-rescue-" + pid + "-2.src";
    const std::string third = "vtxed-rescue-" + pid + "-3.src";
    std::ofstream(first) << "keep";
    set_line(1, "CR");
    EXPECT_EQ(write_rescue_file(), second);
    set_line(1, "CB");
    EXPECT_EQ(write_rescue_file(), third);
    EXPECT_EQ(read_file(first), "keep");
    EXPECT_EQ(read_file(second), std::string("CR") + std::string(23, ' '));
    EXPECT_EQ(read_file(third), std::string("CB") + std::string(23, ' '));
}

TEST_F(RescueTest, EscapeKeepsOnlyAChangedDocument) {
    struct Case {
        const char* what;
        bool text, changed;
        bool written;
    } cases[] = {
        {"changed text", true, true, true},
        {"text unchanged since its load or save", true, false, false},
        {"changed to a blank page", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator(dir_)) std::filesystem::remove(e.path());
        blank_document();
        if (c.text) set_line(2, "EFFACE");
        g_edit.document_changed = c.changed;
        const std::string name = rescue_on_quit();
        EXPECT_EQ(!name.empty(), c.written);
        EXPECT_EQ(std::filesystem::is_empty(dir_), !c.written);
        if (c.written) {
            EXPECT_EQ(read_file(name), std::string(25, ' ') + "EFFACE" + std::string(19, ' '));
        }
    }
}

}  // namespace
