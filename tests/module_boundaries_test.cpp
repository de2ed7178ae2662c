// The built-in terminal stands alone: videotex/ includes its own headers and
// console's text helpers only (the terminal cell and UTF-8), never the
// editor, the output layer, the screen library or the terminal backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ModuleBoundaries, VideotexIncludesOnlyItselfAndConsoleTextHelpers) {
    const std::set<std::string> allowed_outside = {"console/term_cell.h", "console/utf8.h"};
    const fs::path dir = fs::path(VTXED_SOURCE_DIR) / "videotex";
    int files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include \"", 0) != 0) continue;
            const std::string header = line.substr(10, line.find('"', 10) - 10);
            const bool own = header.rfind("videotex/", 0) == 0;
            EXPECT_TRUE(own || allowed_outside.count(header) > 0)
                << e.path().filename().string() << " includes " << header;
        }
    }
    EXPECT_GT(files, 10) << "the videotex sources were not found in " << dir;
    // Nothing else comes in through the helpers: they include no header of the project.
    for (const std::string& helper : allowed_outside) {
        std::ifstream in(fs::path(VTXED_SOURCE_DIR) / helper);
        EXPECT_TRUE(in.good()) << helper << " not found";
        std::string line;
        while (std::getline(in, line)) EXPECT_NE(line.rfind("#include \"", 0), 0u) << helper << ": " << line;
    }
}

}  // namespace
