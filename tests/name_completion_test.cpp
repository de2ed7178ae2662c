// Tab at the file-name prompt: completion from the current directory's files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/document_file.h"
#include "editor/commands.h"
#include "editor/name_completion.h"
#include "editor/source_file.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"

namespace {
namespace fs = std::filesystem;

TEST(NameCompletion, Table) {
    const std::vector<std::string> names = {"titre.src", "titre.bak", "cadre.src", "carte.src", "cadran.txt",
                                            "menu.txt",  "menu2.txt", ".cache",    "fil.src",
                                            "morvalis"};
    struct Case {
        const char* typed;
        const char* text;
        int matches;
    } cases[] = {
        {"ti", "titre.src", 1},   // the .src one first: titre.bak does not count
        {"c", "ca", 2},           // cadre.src and carte.src: their common part
        {"cad", "cadre.src", 1},  // cadran.txt is no .src
        {"cadra", "cadran.txt", 1},
        {"me", "menu", 2},        // no .src: every name counts
        {"x", "x", 0},
        {"", "", 4},              // the four .src names have nothing in common
        {".", ".cache", 1},       // names with a leading full stop only when typed so
        {"titre.src", "titre.src", 1},
        {"FIL", "FIL", 0},        // names are compared as they are
        {"mor", "mor", 0},        // morvalis: typed without a full stop it would read morvalis.src
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const NameCompletion got = complete_name(c.typed, names);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.matches, c.matches);
    }
}

class PromptCompletionTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
        write("titre.src", "CR                       ");
        write("titre.bak", "CV                       ");
        write("cadre.src", "CB                       ");
        write("carte.src", "CJ                       ");
        fs::create_directory("titres.src.d");  // a directory is not a file to complete
    }
    static void write(const char* name, const char* text) { std::ofstream(name, std::ios::binary) << text; }
    TempCwd cwd_{"vtxed-tab"};
};

TEST_F(PromptCompletionTest, TabCompletesAtTheLoadPrompt) {
    headless_push_keys("ti\t\r");
    load_source_file();
    EXPECT_STREQ(document_file_name(), "titre.src");
    EXPECT_EQ(line_text(1).substr(0, 2), "CR");
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(PromptCompletionTest, SeveralNamesCompleteTheirCommonPartAndBeep) {
    headless_push_keys("c\t");
    headless_push_keys("d\t\r");  // "ca", then "cad" completes to cadre.src
    load_source_file();
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_STREQ(document_file_name(), "cadre.src");
    EXPECT_EQ(line_text(1).substr(0, 2), "CB");
}

TEST_F(PromptCompletionTest, TheEchoShowsTheCompletedName) {
    headless_push_keys("ti\t");  // the script ends at the prompt
    char name[64] = {};
    set_cursor(35, 23);
    read_text_line(name, sizeof name, complete_name_at_prompt);
    EXPECT_STREQ(name, "titre.src");
    EXPECT_EQ(g_console.cursor_col, 44);
    EXPECT_EQ(screen_text(23, 35, 9), "titre.src");
    // A completion that would not fit the buffer is refused with a beep.
    headless_push_keys("ti\t");
    char small[5] = {};
    read_text_line(small, sizeof small, complete_name_at_prompt);
    EXPECT_STREQ(small, "ti");
    EXPECT_EQ(headless_beeps(), 1);
}
}  // namespace
