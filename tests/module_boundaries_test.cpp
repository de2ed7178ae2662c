// The include rules between folders, read from the sources themselves. The
// built-in terminal stands alone: videotex/ includes its own headers and
// console's text helpers only, never the editor, the output layer or the
// screen library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ModuleBoundaries, VideotexIncludesOnlyItselfAndConsoleTextHelpers) {
    const std::set<std::string> allowed_outside = {"console/term_render.h", "console/term_overlay.h",
                                                   "console/utf8.h"};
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
}

// The project headers the sources of `folder` include, as (file, header)
// pairs, and the number of sources read.
struct FolderIncludes {
    std::vector<std::pair<std::string, std::string>> includes;
    int files = 0;
};

FolderIncludes includes_of(const std::string& folder) {
    FolderIncludes out;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(VTXED_SOURCE_DIR) / folder)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++out.files;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include \"", 0) != 0) continue;
            out.includes.emplace_back(e.path().filename().string(), line.substr(10, line.find('"', 10) - 10));
        }
    }
    return out;
}

// What a folder may include besides its own headers: every header of the
// folders in `folders`, and the single headers in `headers`.
struct IncludeRule {
    const char* folder;
    std::set<std::string> folders;
    std::set<std::string> headers;
};

// The line compiler is a function of its line: of the editor it sees only the
// document, and it sends nothing itself (no output/, no screen library).
const IncludeRule INCLUDE_RULES[] = {
    {"compiler", {}, {"editor/line_store.h", "console/cp437.h", "console/utf8.h"}},
};

TEST(ModuleBoundaries, FoldersIncludeOnlyWhatTheirRuleAllows) {
    for (const IncludeRule& r : INCLUDE_RULES) {
        SCOPED_TRACE(r.folder);
        const FolderIncludes found = includes_of(r.folder);
        EXPECT_GT(found.files, 2) << "the sources of " << r.folder << " were not found";
        for (const auto& [file, header] : found.includes) {
            const std::string top = header.substr(0, header.find('/'));
            EXPECT_TRUE(top == r.folder || r.folders.count(top) > 0 || r.headers.count(header) > 0)
                << r.folder << "/" << file << " includes " << header;
        }
    }
}

}  // namespace
