// vtxsrc: its arguments and exit statuses, compile against the editor's F7,
// the reports of the lines that match no rule, list and records and their
// round trip, and that a failure writes nothing.
#include "vtxsrc/vtxsrc.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "support/editor_fixture.h"
#include "support/photo_fixture.h"
#include "support/temp_cwd.h"
#include "support/vtxsrc_run.h"
#include "videotex/vtx_pack_plan.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

using Outcome = VtxsrcOutcome;

Outcome vtxsrc(std::vector<std::string> args) { return run_vtxsrc(std::move(args)); }
std::string records(const std::vector<std::string>& lines) { return source_records(lines); }

class VtxsrcTest : public ::testing::Test {
protected:
    TempCwd cwd_{"vtxsrc"};
};

TEST_F(VtxsrcTest, ArgumentsAndExitStatus) {
    write_file("page.src", records({"CR", "\"ok\""}));
    fs::create_directory("folder.src");
    write_file("-dash.src", records({"CR"}));
    ASSERT_EQ(mkfifo("line.src", 0600), 0);
    fs::create_directory("pages.d");
    write_file("pages.d/creperie.src", records({"CR"}));
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;  // a part of the message (empty: no message)
    } cases[] = {
        {{}, 2, "vtxsrc: no verb"},
        {{"bogus"}, 2, "unknown verb 'bogus'"},
        {{"compile"}, 2, "compile needs an input file"},
        {{"compile", "page", "other"}, 2, "unexpected argument 'other'"},
        {{"compile", "page", "-o"}, 2, "-o needs a file name"},
        {{"compile", "page", "-o", "a", "-o", "b"}, 2, "-o given twice"},
        {{"list", "page", "--strict"}, 2, "list takes no option --strict"},
        {{"records", "page.txt", "--stats"}, 2, "records takes no option --stats"},
        {{"compile", "page", "--bogus"}, 2, "usage: vtxsrc compile PAGE.src"},
        {{"compile", "-"}, 2, "compile reads a file, not standard input"},
        {{"compile", "missing"}, 1, "vtxsrc: cannot open missing.src: No such file or directory"},
        {{"list", "missing.txt"}, 1, "vtxsrc: cannot open missing.txt: No such file or directory"},
        {{"list", "folder.src"}, 1, "vtxsrc: cannot open folder.src"},
        {{"compile", "page", "-o", "no/such/dir/out.cod"}, 1, "vtxsrc: cannot write no/such/dir/out.cod"},
        {{"compile", "page", "-o", "out.cod"}, 0, ""},
        // "--" ends the options: a name may then start with a dash.
        {{"compile", "-dash"}, 2, "compile takes no option -dash"},
        {{"compile", "--", "-dash", "-o", "dash.cod"}, 2, "unexpected argument '-o'"},
        {{"compile", "-o", "dash.cod", "--", "-dash"}, 0, ""},
        {{"list", "--", "-dash.src"}, 0, ""},
        // A FIFO is neither read (it could wait for ever) nor replaced.
        {{"list", "line.src"}, 1, "vtxsrc: cannot open line.src: not a regular file"},
        {{"compile", "page", "-o", "line.src"}, 1, "vtxsrc: cannot write line.src: not a regular file"},
        {{"compile", "page", "-o", "folder.src"}, 1, "vtxsrc: cannot write folder.src: Is a directory"},
        // A character device is written as it is.
        {{"compile", "page", "-o", "/dev/null"}, 0, ""},
        {{"compile", "page", "-o", "/dev/full"}, 1, "vtxsrc: cannot write /dev/full: No space left on device"},
        // .src goes with a file name without a full stop, whatever the directories hold.
        {{"compile", "pages.d/creperie", "-o", "cre.cod"}, 0, ""},
        {{"list", "pages.d/creperie"}, 0, ""},
        {{"compile", "pages.d/none"}, 1, "vtxsrc: cannot open pages.d/none.src: No such file"},
        {{"compile", "pages.d/creperie.txt"}, 1, "vtxsrc: cannot open pages.d/creperie.txt: No such file"},
        // A name that ends in a slash names a directory, not a file ".src" in it.
        {{"compile", "pages.d/"}, 1, "vtxsrc: cannot open pages.d/: Is a directory"},
        {{"list", "page"}, 0, ""},
        {{"--help"}, 0, ""},
        {{"--version"}, 0, ""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Outcome r = vtxsrc(c.args);
        EXPECT_EQ(r.status, c.status);
        if (*c.err == '\0')
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // A verb's --help: its usage and help on standard output, status 0.
    for (const char* verb : {"compile", "list", "records", "import", "pack"}) {
        SCOPED_TRACE(verb);
        const Outcome h = vtxsrc({verb, "page", "--help"});
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.err, "");
        EXPECT_EQ(h.out.rfind(std::string("usage: vtxsrc ") + verb + " ", 0), 0u) << h.out;
    }
    EXPECT_EQ(vtxsrc({"list", "--", "--help"}).status, 1);  // after --, a name
    // "-o -" is standard output, as "-" is standard input, never a file named "-".
    const Outcome to_stdout = vtxsrc({"list", "page", "-o", "-"});
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.out, vtxsrc({"list", "page"}).out);
    EXPECT_FALSE(fs::exists("-"));
    const Outcome help = vtxsrc({"--help"});
    for (const char* verb : {"compile", "list", "records", "import", "pack"})
        EXPECT_NE(help.out.find(std::string("vtxsrc ") + verb + " "), std::string::npos) << verb;
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

// The codes are those F7 writes for the same file, loaded with F9 in a fresh editor.
TEST_F(VtxsrcTest, CompileWritesWhatF7Writes) {
    const std::vector<std::vector<std::string>> pages = {
        {"EFFACE", "POS 02 05", "CR", "\"Caf\x82 \x85 No\x89l\"", "FIL 03 01 04 40 B"},
        {"(", "CJ", "\"ab\"", ")03", "DGRAPH", "#784512", "REP 10", "FGRAPH"},
        {"cr", "XYZ", ")02", "HORM      trait"},
        {},
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        write_file("page.src", records(pages[i]));
        EditorTest::reset_headless_editor();
        program_start();
        headless_push_scan(SCAN_F9);
        headless_push_keys("page\r");
        headless_push_scan(SCAN_F7);
        command_loop();
        const Bytes f7 = read_file("image.cod");

        const Outcome r = vtxsrc({"compile", "page.src", "-o", "out.cod"});
        EXPECT_EQ(read_file("out.cod"), f7);
        const Outcome to_stdout = vtxsrc({"compile", "page"});
        EXPECT_EQ(Bytes(to_stdout.out.begin(), to_stdout.out.end()), f7);
        EXPECT_EQ(to_stdout.err, r.err);
        if (i < 2) {
            EXPECT_GT(f7.size(), 10u);
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(VtxsrcTest, CompileReportsTheLinesThatMatchNothing) {
    write_file("page.src", records({"CR", "cr", "(", "XYZ 12", "CV", ")02", "CRX", "  blank", ")01", "\"fin\""}));
    const std::string want =
        "page.src:2: [cr] keywords are upper case: cr is not CR\n"
        "page.src:4: [XYZ 12] unknown keyword XYZ\n"
        "page.src:7: [CRX] unknown keyword CRX (CR must be followed by spaces up to position 9)\n";
    Outcome r = vtxsrc({"compile", "page", "-o", "out.cod"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, want);  // line 4, replayed twice by line 6 and again by line 9, is named once
    EXPECT_TRUE(fs::exists("out.cod"));

    fs::remove("out.cod");
    r = vtxsrc({"compile", "page", "--strict", "-o", "out.cod"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, want + "vtxsrc: page.src: 3 problems with --strict, nothing written\n");
    EXPECT_FALSE(fs::exists("out.cod"));
    EXPECT_EQ(vtxsrc({"compile", "page", "--strict"}).out, "");

    // An end marker before any start marker replays from slot 0: the end
    // marker is the suspect line, slot 0 is not named.
    write_file("alone.src", records({"CR", ")01"}));
    r = vtxsrc({"compile", "alone", "--strict"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "alone.src:2: warning: [)01] end marker with no start marker compiled before it: each pass replays "
              "from line slot 0, which matches no rule\n"
              "vtxsrc: alone.src: 1 problem with --strict, nothing written\n");
}

// Suspect lines are warnings: the codes are written as the lines spell them,
// unless --strict, which fails on them as on lines not understood.
TEST_F(VtxsrcTest, CompileWarnsOfSuspectLines) {
    write_file("page.src", records({"POS 05 41", "CR", "REP 200", "FIL 01 01 01 40 X", "#9"}));
    const std::string want =
        "page.src:1: warning: [POS 05 41] column 41 is off the screen (01-40)\n"
        "page.src:3: warning: [REP 200] a third digit in column 7: the field is read as its first two digits\n"
        "page.src:4: warning: [FIL 01 01 01 40 X] colour letter 'X' is none of N R V J B M C L: no colour is sent\n"
        "page.src:5: warning: [#9] '9' in column 2 is no block digit (1 2 4 5 7 8) nor a space\n";
    Outcome r = vtxsrc({"compile", "page", "-o", "out.cod"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, want);
    const Bytes codes = {0x1F, 0x45, 0x69, 0x1B, 0x41, 0x12, 0x54, 0x1F, 0x41, 0x41, 0x1B, 0x20, 0x12, 0x67, 0x00};
    EXPECT_EQ(read_file("out.cod"), codes);
    fs::remove("out.cod");
    r = vtxsrc({"compile", "page", "--strict", "-o", "out.cod"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, want + "vtxsrc: page.src: 4 problems with --strict, nothing written\n");
    EXPECT_FALSE(fs::exists("out.cod"));
}

// --map: for each cell of the final screen the line that last changed it,
// instead of the codes; the reports stay on standard error.
TEST_F(VtxsrcTest, CompileMapNamesTheLineOfEachCell) {
    write_file("page.src", records({"POS 01 39", "\"AB\"", "POS 24 01", "\"Z\"", "XYZ", "CR"}));
    const Outcome r = vtxsrc({"compile", "page", "--map"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "page.src:5: [XYZ] unknown keyword XYZ\n");
    std::vector<std::string> rows;
    size_t at = 0;
    for (size_t nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) rows.push_back(r.out.substr(at, nl - at));
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[0], "{\"rows\": [");
    EXPECT_EQ(rows[26], "]}");
    std::string zeros;
    for (int c = 0; c < 40; ++c) zeros += c > 0 ? ", 0" : "0";
    EXPECT_EQ(rows[1], "  [" + zeros + "],");  // row 00
    EXPECT_EQ(rows[2], "  [" + zeros.substr(0, zeros.size() - 4) + "2, 2],");
    EXPECT_EQ(rows[25], "  [4" + zeros.substr(1) + "]");  // row 24
    // -o takes the map; --strict fails on the line not understood.
    EXPECT_EQ(vtxsrc({"compile", "page", "--map", "-o", "map.json"}).status, 0);
    EXPECT_EQ(read_file("map.json"), Bytes(r.out.begin(), r.out.end()));
    EXPECT_EQ(vtxsrc({"compile", "page", "--map", "--strict"}).status, 1);
    EXPECT_EQ(vtxsrc({"list", "page", "--map"}).status, 2);
}

TEST_F(VtxsrcTest, CompileStatsAndTheStoreLimit) {
    // 60 lines of "REP 10"-sized codes: 2 codes each, 120 codes in all.
    std::vector<std::string> lines(60, "REP 10");
    write_file("page.src", records(lines));
    Outcome r = vtxsrc({"compile", "page", "--stats", "-o", "out.cod"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "page.src: 120 codes, 1.0 s at 1200 baud (End shows 1 s)\n");
    EXPECT_EQ(read_file("out.cod").size(), 120u);

    // 1000 records: the editor keeps 999 and leaves the rest out; F7 leaves
    // out line 999, the line at the document end, too.
    std::vector<std::string> many(1000, "CR");
    write_file("big.src", records(many));
    r = vtxsrc({"compile", "big", "-o", "big.cod"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "big.src: more than 999 records: the editor loads lines 1-999 and leaves the rest out\n"
              "big.src:999: [CR] F7 leaves out the line at the document end\n");
    EXPECT_EQ(read_file("big.cod").size(), 998u * 2);
    EXPECT_EQ(vtxsrc({"compile", "big", "--strict", "-o", "big2.cod"}).status, 1);
    EXPECT_FALSE(fs::exists("big2.cod"));
    // 998 records: all of them compiled.
    many.resize(998);
    write_file("big.src", records(many));
    r = vtxsrc({"compile", "big", "--strict", "-o", "big.cod"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file("big.cod").size(), 998u * 2);
}

// A page whose codes pass the limit is refused before anything is compiled or
// written, with the line where it happens: the old output file stays byte for
// byte, no temporary file is left, standard output gets nothing. Just under
// the limit the codes are all written.
TEST_F(VtxsrcTest, CompileRefusesAPagePastTheCodeLimit) {
    // A FIL of rows 1 to 2277 sends 8 codes a row; an end marker of 2277
    // passes replays it: 41 million codes at line 3.
    write_file("bomb.src", records({"CR", "FIL 01 01 \xff\xff 40 R", ")\xff\xff", "CV"}));
    write_file("out.cod", "old codes");
    const Outcome r = vtxsrc({"compile", "bomb", "-o", "out.cod", "--stats"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("bomb.src:3: [)\xc2\xa0\xc2\xa0] the page passes 16777216 codes here", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos);
    EXPECT_EQ(read_file("out.cod"), Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'd', 'e', 's'}));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
    const Outcome to_stdout = vtxsrc({"compile", "bomb"});
    EXPECT_EQ(to_stdout.status, 1);
    EXPECT_EQ(to_stdout.out, "");

    // Repeats of lines that send nothing pass the limit of line compilations:
    // each end marker below 400 blank lines compiles them 2277 times, and
    // the fifth passes 4 Mi.
    std::vector<std::string> idle(400, " ");
    for (int n = 0; n < 10; ++n) idle.push_back(")\xff\xff");
    write_file("idle.src", records(idle));
    const Outcome lines = vtxsrc({"compile", "idle", "-o", "out.cod"});
    EXPECT_EQ(lines.status, 1);
    EXPECT_EQ(lines.err.rfind("idle.src:405: ", 0), 0u) << lines.err;
    EXPECT_NE(lines.err.find("line compilations here"), std::string::npos) << lines.err;
    EXPECT_EQ(read_file("out.cod").size(), 9u);

    // A FIL of 920 rows, replayed 2277 times with the line before it: just
    // under the limit.
    write_file("full.src", records({"CR", "FIL 01 01 \x8b: 40 R", ")\xff\xff", "CV"}));
    const Outcome full = vtxsrc({"compile", "full", "-o", "out.cod"});
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_EQ(read_file("out.cod").size(), 2u + 920u * 8u + 2277u * (2u + 920u * 8u) + 2u);
}

// Every byte, in every position of a record, comes back from list then records.
TEST_F(VtxsrcTest, ListThenRecordsGivesBackTheFile) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::mt19937 rng(437);
    std::vector<std::string> files = {all + std::string(275 - 256, 'x'), "", records({"", "CR", "   x"})};
    for (int k = 0; k < 30; ++k) {
        std::string f(static_cast<size_t>(rng() % 40 + 1) * LINE_TEXT, ' ');
        for (char& c : f) c = static_cast<char>(rng() % 3 == 0 ? ' ' : rng());
        files.push_back(f);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        write_file("page.src", files[i]);
        const Outcome list = vtxsrc({"list", "page"});
        ASSERT_EQ(list.status, 0);
        EXPECT_EQ(list.err, "");
        // One text line per record, no control character but the line ends.
        size_t lines = 0;
        for (char c : list.out) {
            lines += c == '\n';
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
        }
        EXPECT_EQ(lines, files[i].size() / LINE_TEXT);
        write_file("page.txt", list.out);
        ASSERT_EQ(vtxsrc({"records", "page.txt", "-o", "back.src"}).status, 0);
        EXPECT_EQ(read_file("back.src"), Bytes(files[i].begin(), files[i].end()));
    }
    // The listing of a small page, glyph by glyph.
    write_file("page.src", records({std::string("\"Caf\x82\x1b\x00", 7), "CR   ", "#78"}));
    EXPECT_EQ(vtxsrc({"list", "page.src"}).out, "\"Caf\xC3\xA9\xE2\x86\x90\xE2\x90\x80\nCR\n#78\n");
}

TEST_F(VtxsrcTest, RecordsRefusesBadTextAndWritesNothing) {
    const std::string ok_line = "CR\n";
    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += ok_line;
    const struct {
        const char* name;
        std::string text;
        const char* err;
    } cases[] = {
        {"long line", "CR\n" + std::string(26, 'x') + "\n", "page.txt:2: 26 characters, a record holds 25"},
        {"no glyph", "CR\n\"\xE2\x82\xAC\n", "page.txt:2: U+20AC '\xE2\x82\xAC' is not a code page 437 glyph"},
        {"tab", "\tCR\n", "page.txt:1: U+0009 is not a code page 437 glyph"},
        {"malformed", "CR\nCR\n\"\xC3(\n", "page.txt:3: malformed UTF-8"},
        {"overlong form", "\xC0\xA0\n", "page.txt:1: malformed UTF-8"},
        {"1000 lines", thousand, "page.txt:1000: more than 999 lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("page.txt", c.text);
        write_file("old.src", "old content");
        const Outcome r = vtxsrc({"records", "page.txt", "-o", "old.src"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(c.err) + " (nothing written)\n");
        EXPECT_EQ(read_file("old.src"), Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
        EXPECT_EQ(vtxsrc({"records", "page.txt"}).out, "");
    }
    // 999 lines, CRLF line ends and a last line without one are fine.
    write_file("page.txt", thousand.substr(ok_line.size()));
    EXPECT_EQ(vtxsrc({"records", "page.txt"}).out.size(), 999u * LINE_TEXT);
    write_file("page.txt", "CR\r\nPOS 01 01\r\n\"\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(vtxsrc({"records", "page.txt"}).out, records({"CR", "POS 01 01", "\"\x82t\x82"}));
}

// import writes the import's lines as records, and compile gives back the
// page's codes, up to a page of 998 lines, the most F7 compiles of a loaded
// page; a larger page fails and writes nothing.
TEST_F(VtxsrcTest, ImportThenCompileGivesBackThePage) {
    std::string most(998, '\x0C');  // 997 clear codes and a text line: 998 lines
    most.back() = 'x';
    const struct {
        const char* name;
        std::string page;
        size_t lines;
    } cases[] = {
        {"small", std::string("\x0C\x1F\x42\x45\x1B\x41" "Caf\x19\x42\x65 \"1\"\x0E\x5F\x12\x4A\x00", 21), 11},
        {"empty", "", 0},
        {"998 lines", most, 998},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("page.vdt", c.page);
        Outcome r = vtxsrc({"import", "page.vdt", "-o", "page.src"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const Bytes src = read_file("page.src");
        EXPECT_EQ(src.size(), c.lines * LINE_TEXT);
        const Outcome to_stdout = vtxsrc({"import", "page.vdt"});
        EXPECT_EQ(Bytes(to_stdout.out.begin(), to_stdout.out.end()), src);
        r = vtxsrc({"compile", "page.src", "--strict"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.page);
    }
    // A photo comes back byte for byte, all eight bits, in lines the editor
    // takes as they are.
    const std::vector<uint8_t> photo = small_photo();
    const std::string with_photo = "\x0C" "Photo " + std::string(photo.begin(), photo.end()) + "\x1B\x41" "fin";
    write_file("photo.vdt", with_photo);
    EXPECT_EQ(vtxsrc({"import", "photo.vdt", "-o", "photo.src"}).status, 0);
    const Outcome photo_back = vtxsrc({"compile", "photo.src", "--strict"});
    EXPECT_EQ(photo_back.status, 0) << photo_back.err;
    EXPECT_EQ(photo_back.out, with_photo);

    // A page that fits only packed says so on standard error.
    std::string mosaics(1000, '\x21');
    mosaics[0] = '\x0E';
    std::string clears(1000, '\x0C');
    for (const auto& [page, err] : {std::pair{mosaics, "m.vdt: 43 lines, the mosaics packed into text lines to fit in 998\n"},
                                    std::pair{clears, "m.vdt: 42 lines, every code packed into text lines to fit in 998\n"}}) {
        write_file("m.vdt", page);
        const Outcome o = vtxsrc({"import", "m.vdt", "-o", "m.src"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, err);
        EXPECT_EQ(vtxsrc({"compile", "m.src", "--strict"}).out, page);
    }

    // The name is taken as given: no .src is added to a code file's name.
    write_file("PAGE", "\x0C");
    EXPECT_EQ(vtxsrc({"import", "PAGE"}).out, records({"EFFACE"}));

    write_file("big.vdt", std::string(998 * 24 + 1, 'A'));
    write_file("old.src", "old");
    const Outcome r = vtxsrc({"import", "big.vdt", "-o", "old.src"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vtxsrc: big.vdt: the page needs 999 source lines, more than the 998 a page may have "
                     "(nothing written)\n");
    EXPECT_EQ(read_file("old.src"), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(vtxsrc({"import", "big.vdt"}).out, "");

    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } uses[] = {
        {{"import"}, 2, "import needs an input file"},
        {{"import", "page.vdt", "other"}, 2, "unexpected argument 'other'"},
        {{"import", "page.vdt", "--strict"}, 2, "import takes no option --strict"},
        {{"import", "missing.vdt"}, 1, "vtxsrc: cannot open missing.vdt: No such file or directory"},
        {{"import", "page.vdt", "-o", "no/such/dir/page.src"}, 1, "vtxsrc: cannot write no/such/dir/page.src"},
    };
    for (const auto& u : uses) {
        SCOPED_TRACE(u.args.back());
        const Outcome o = vtxsrc(u.args);
        EXPECT_EQ(o.status, u.status);
        EXPECT_NE(o.err.find(u.err), std::string::npos) << o.err;
    }
}

// list warns about what records cannot give back, and still lists it.
TEST_F(VtxsrcTest, ListWarnsAboutAShortLastRecord) {
    write_file("page.src", records({"CR"}) + "POS");
    const Outcome r = vtxsrc({"list", "page"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "CR\nPOS\n");
    EXPECT_EQ(r.err, "page.src: the last record holds 3 bytes of 25; listed as far as it goes\n");
}
}  // namespace

namespace {
// A faulty rewrite for the check to catch: the packer's result with its
// first drawn character changed.
VtxPacked broken_pack(const uint8_t* in, size_t n, VtxPackMode mode) {
    VtxPacked out = vtx_pack(in, n, mode);
    for (uint8_t& b : out.codes)
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<uint8_t>(b == 'Z' ? 'A' : b + 1);
            break;
        }
    return out;
}
// The packer with other rewrites through the seam of vtx_pack_with: the
// redraw one wrong (the check refuses it) or not made, or both.
VtxRewrite wrong_redraw(const uint8_t* in, size_t n, VtxPackMode mode) {
    if (mode == VTX_PACK_REDRAW) return VtxRewrite{{0x0C, 'Z'}, std::nullopt};
    return vtx_pack_rewrite(in, n, mode);
}
VtxRewrite wrong_all(const uint8_t*, size_t, VtxPackMode) { return VtxRewrite{{0x0C, 'Z'}, std::nullopt}; }
VtxRewrite no_redraw(const uint8_t* in, size_t n, VtxPackMode mode) {
    if (mode == VTX_PACK_REDRAW) return VtxRewrite{{}, "not made here"};
    return vtx_pack_rewrite(in, n, mode);
}
VtxRewrite none_made(const uint8_t*, size_t, VtxPackMode) { return VtxRewrite{{}, "not made here"}; }
template <VtxRewriteFn rewrite>
VtxPacked pack_through(const uint8_t* in, size_t n, VtxPackMode mode) {
    return vtx_pack_with(in, n, mode, rewrite);
}
}  // namespace

// The mode's own rewrite refused by the check fails, writing nothing, though
// the packer hands back the other mode's result or the input; one the packer
// could not make falls back to them, with a note.
TEST_F(VtxsrcTest, PackFailsWhenTheCheckRefusesTheModesRewrite) {
    const std::string page = "\x0c" "AAAAA\x1f\x41\x41" "A";
    write_file("page.vdt", page);
    const Bytes in(page.begin(), page.end());
    const Bytes kept = vtx_pack(in.data(), in.size(), VTX_PACK_KEEP_ORDER).codes;
    ASSERT_LT(kept.size(), in.size());
    const struct {
        VtxsrcPackFn pack;
        const char* mode;
        int status;
        const char* said;
        Bytes written;  // empty: the old file stays
    } cases[] = {
        {pack_through<wrong_redraw>, "--redraw", 1, "the redraw rewrite leaves another state (from power-on", {}},
        {pack_through<wrong_all>, "--keep-order", 1, "the keep-order rewrite leaves another state", {}},
        {pack_through<no_redraw>, "--redraw", 0,
         "the redraw rewrite could not be made (not made here); the other mode's is written", kept},
        {pack_through<none_made>, "--keep-order", 0,
         "the keep-order rewrite could not be made (not made here); the codes are written as they came", in},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        write_file("out.vdt", "old");
        g_vtxsrc_pack = c.pack;
        const Outcome r = vtxsrc({"pack", c.mode, "page.vdt", "-o", "out.vdt"});
        const Outcome to_stdout = vtxsrc({"pack", c.mode, "page.vdt"});
        g_vtxsrc_pack = vtx_pack;
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(read_file("out.vdt"), c.written.empty() ? Bytes({'o', 'l', 'd'}) : c.written);
        EXPECT_EQ(to_stdout.status, c.status);
        EXPECT_EQ(to_stdout.out, std::string(c.written.begin(), c.written.end()));
        EXPECT_EQ(r.err.find("nothing written") != std::string::npos, c.status != 0) << r.err;
    }
}

// pack --help states the largest input, and that is the one pack takes.
TEST_F(VtxsrcTest, PackTakesTheInputItsHelpStates) {
    const Outcome help = vtxsrc({"pack", "--help"});
    const size_t at = help.out.find("up to 16 MiB (16,777,216 codes)");
    ASSERT_NE(at, std::string::npos) << help.out;
    // NUL codes: the terminal ignores them, so the pack is quick.
    write_file("limit.vdt", std::string(16u << 20, '\0'));
    const Outcome taken = vtxsrc({"pack", "limit.vdt", "-o", "out.vdt"});
    EXPECT_EQ(taken.status, 0) << taken.err;
    EXPECT_EQ(read_file("out.vdt"), Bytes{});
    write_file("over.vdt", std::string((16u << 20) + 1, '\0'));
    const Outcome over = vtxsrc({"pack", "over.vdt", "-o", "out2.vdt"});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("larger than 16777216 bytes"), std::string::npos) << over.err;
    EXPECT_FALSE(fs::exists("out2.vdt"));
}

// pack: both modes, the report on standard error, the result decoded like the
// input, and its own check refusing a rewrite that draws another page.
TEST_F(VtxsrcTest, PackWritesFewerCodesForTheSameScreen) {
    // Colours sent again, positionings where the cursor stands, a run.
    const std::string page = "\x0c\x1f\x41\x41\x1b\x41Titre\x1b\x41\x1f\x42\x41\x1b\x41-----\x1f\x41\x41";
    write_file("page.vdt", page);
    for (const char* mode : {"--keep-order", "--redraw"}) {
        SCOPED_TRACE(mode);
        const Outcome r = vtxsrc({"pack", mode, "page.vdt", "-o", "out.vdt"});
        EXPECT_EQ(r.status, 0) << r.err;
        const Bytes out = read_file("out.vdt");
        EXPECT_LT(out.size(), page.size());
        const Bytes in(page.begin(), page.end());
        EXPECT_TRUE(vtx_pack_same(in.data(), in.size(), out.data(), out.size()));
        char want[160];
        std::snprintf(want, sizeof want, "page.vdt: %zu codes \u2192 %zu codes (\u2212%.1f %%), %.1f s saved at 1200 baud\n",
                      page.size(), out.size(), 100.0 * (1.0 - double(out.size()) / double(page.size())),
                      double(page.size() - out.size()) / 120.0);
        EXPECT_EQ(r.err, want);
    }
    // The default mode keeps the order; standard output when there is no -o.
    const Outcome plain = vtxsrc({"pack", "page.vdt"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(vtxsrc({"pack", "--keep-order", "page.vdt"}).out, plain.out);

    const Outcome both = vtxsrc({"pack", "--keep-order", "--redraw", "page.vdt"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("exclude each other"), std::string::npos);
    EXPECT_EQ(vtxsrc({"compile", "page", "--redraw"}).status, 2);

    write_file("out.vdt", "old");
    g_vtxsrc_pack = broken_pack;
    const Outcome refused = vtxsrc({"pack", "page.vdt", "-o", "out.vdt"});
    g_vtxsrc_pack = vtx_pack;
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("leave another state"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing written"), std::string::npos) << refused.err;
    EXPECT_EQ(read_file("out.vdt"), Bytes({'o', 'l', 'd'}));
}

namespace {
// A name holding ESC, BEL or a C1 control reaches standard error escaped, in
// every message that quotes it.
TEST_F(VtxsrcTest, NamesInMessagesShowControlCharactersEscaped) {
    const std::string hostile = "t\x1b]0;owned\x07\xc2\x9b" "2J";
    const std::string shown = "t\\e]0;owned\\x07\\xc2\\x9b2J";
    write_file(hostile + ".txt", "\"ok\n");
    write_file("page.src", records({"CR"}));
    const Outcome cases[] = {
        vtxsrc({"compile", hostile}),                                  // cannot open NAME.src
        vtxsrc({"list", hostile + ".src"}),                            // the same, another verb
        vtxsrc({"records", hostile + ".txt", "-o", hostile + "/x"}),   // cannot write NAME/x
        vtxsrc({"compile", "page", hostile}),                          // unexpected argument
        vtxsrc({hostile}),                                             // unknown verb
    };
    for (const Outcome& r : cases) {
        SCOPED_TRACE(r.err);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(shown), std::string::npos);
        EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos);
        EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos);
        EXPECT_EQ(r.err.back(), '\n');
    }
    // A newline in a name is escaped too: it cannot make a line that looks
    // like a report of its own.
    const std::string faking = "a\nb.src:3: [X] unknown keyword X";
    write_file(faking, records({"X"}));
    for (const Outcome& r : {vtxsrc({"compile", faking}), vtxsrc({"list", faking, "-o", faking + "/x"}),
                             vtxsrc({"pack", faking, "-o", faking + "/x"}), vtxsrc({"compile", "page", faking}),
                             vtxsrc({"service", "check", faking}), vtxsrc({"service", "build", faking, "-o", "out"})}) {
        SCOPED_TRACE(r.err);
        EXPECT_NE(r.err.find("a\\x0ab.src:3"), std::string::npos);
        EXPECT_EQ(r.err.find("\nb.src"), std::string::npos);
    }
    // Text and UTF-8 stay as they are.
    const Outcome plain = vtxsrc({"compile", "caf\xc3\xa9\\x"});
    EXPECT_NE(plain.err.find("caf\xc3\xa9\\x.src"), std::string::npos) << plain.err;
}

VtxPacked pack_out_of_memory(const uint8_t*, size_t, VtxPackMode) {
    throw std::bad_alloc();
}

VtxPacked pack_that_fails(const uint8_t*, size_t, VtxPackMode) {
    throw std::runtime_error("no room");
}

// A shortage of memory or any other exception: one message, status 1, and
// nothing written, neither the file nor standard output.
TEST_F(VtxsrcTest, ExceptionsEndTheRunWithOneMessage) {
    write_file("page.vdt", "\x0c\x1b\x41" "A");
    struct Case {
        VtxsrcPackFn pack;
        const char* said;
    } cases[] = {{pack_out_of_memory, "vtxsrc: out of memory\n"},
                 {pack_that_fails, "vtxsrc: internal error: no room\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        g_vtxsrc_pack = c.pack;
        const Outcome to_file = vtxsrc({"pack", "page.vdt", "-o", "out.vdt"});
        const Outcome to_stdout = vtxsrc({"pack", "page.vdt"});
        g_vtxsrc_pack = vtx_pack;
        EXPECT_EQ(to_file.status, 1);
        EXPECT_EQ(to_file.err, c.said);
        EXPECT_FALSE(fs::exists("out.vdt"));
        EXPECT_EQ(to_stdout.status, 1);
        EXPECT_EQ(to_stdout.out, "");
    }
}
}  // namespace
