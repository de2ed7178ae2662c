// The include rules between folders, read from the sources themselves. The
// built-in terminal stands alone: videotex/ includes its own headers,
// console's text helpers (the terminal cell, UTF-8) and the file writer only,
// never the editor, the output layer, the screen library or the terminal
// backend.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ModuleBoundaries, VideotexIncludesOnlyItselfAndConsoleTextHelpers) {
    const std::set<std::string> allowed_outside = {"console/term_cell.h", "console/utf8.h",
                                                   "console/file_write.h", "console/shown_text.h"};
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

// - The line compiler is a function of its line: of the editor it sees only
//   the document's type (it is handed the document), and it sends nothing itself (no output/, no screen library).
//   The encoder of drawings proves its lines on the built-in terminal
//   (videotex/, which includes nothing of the compiler).
// - The output layer sees of the editor only the document and the edit state
//   the whole-page commands change; the editor lends them its rows. It reads
//   what the terminal sends back and answers as the built-in terminal
//   through videotex/.
// - The screen library knows nothing of the editor.
const IncludeRule INCLUDE_RULES[] = {
    {"compiler", {"videotex"}, {"editor/line_store_type.h", "console/cp437.h", "console/utf8.h"}},
    {"output", {"compiler", "console", "videotex"}, {"editor/line_store.h", "editor/edit_state.h"}},
    {"screenlib", {"console"}, {}},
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

// The names of global instances (g_...) a source uses.
std::set<std::string> globals_named(const fs::path& file) {
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    for (size_t at = text.find("g_"); at != std::string::npos; at = text.find("g_", at + 2)) {
        const bool starts = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
        if (!starts) continue;
        size_t end = at + 2;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
        names.insert(text.substr(at, end - at));
    }
    return names;
}

// The compiler reads no global of another folder (the editor's document is
// handed to it): every g_ name its sources use is declared in a header of its own.
TEST(ModuleBoundaries, CompilerNamesOnlyItsOwnGlobals) {
    const fs::path dir = fs::path(VTXED_SOURCE_DIR) / "compiler";
    std::set<std::string> own, used;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        const std::set<std::string> names = globals_named(e.path());
        used.insert(names.begin(), names.end());
        if (ext != ".h") continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("extern ", 0) != 0) continue;
            const size_t at = line.find(" g_");
            if (at != std::string::npos) own.insert(line.substr(at + 1, line.find_first_of(";[ ", at + 1) - at - 1));
        }
    }
    EXPECT_GT(own.size(), 2u) << "the compiler's own globals were not found in " << dir;
    for (const std::string& name : used) EXPECT_TRUE(own.count(name) > 0) << "compiler/ names " << name;
}

// editor/commands.h declares the editor's own commands only: each is defined
// in a source of editor/ (the whole-page commands and the help pager are
// declared where they are defined, in output/ and screenlib/).
TEST(ModuleBoundaries, EditorCommandsAreTheEditorsOwn) {
    const fs::path root(VTXED_SOURCE_DIR);
    std::string editor_sources;
    for (const fs::directory_entry& e : fs::directory_iterator(root / "editor")) {
        if (e.path().extension() != ".cpp") continue;
        std::ifstream in(e.path());
        editor_sources.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ifstream header(root / "editor" / "commands.h");
    std::string line;
    int declared = 0;
    while (std::getline(header, line)) {
        if (line.rfind("void ", 0) != 0) continue;
        const std::string name = line.substr(5, line.find('(') - 5);
        ++declared;
        EXPECT_NE(editor_sources.find("\nvoid " + name + "("), std::string::npos)
            << name << " is declared in editor/commands.h but not defined in editor/";
    }
    EXPECT_GT(declared, 10);
}

}  // namespace
