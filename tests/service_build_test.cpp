// vtxsrc service check and service build: statuses and messages by file and
// line, each page built as `vtxsrc compile` compiles it, packed pages that
// draw the same, the links as JSON, the summary, nothing written on a fault.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "editor/line_store.h"
#include "support/temp_cwd.h"
#include "support/vtxsrc_run.h"
#include "videotex/vtx_pack.h"
#include "vtxsrc/vtxsrc.h"

namespace {
namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, not as an error. Callers comparing two
// contents must therefore first make sure that the expected one isn't empty, or a missing file
// would match an empty page.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held, which lets a test rewrite svc/service.txt between two runs. The
// folder has to exist already, and a failed write isn't reported here.
void write_file(const fs::path& p, const std::string& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
}

using Outcome = VtxsrcOutcome;

Outcome vtxsrc(std::vector<std::string> args) { return run_vtxsrc(std::move(args)); }
std::string records(const std::vector<std::string>& lines) { return source_records(lines); }

const fs::path EXAMPLE = fs::path(VTXED_SOURCE_DIR) / "examples" / "service";
// Must list the pages of the example service by name. The tests below also spell out "5 pages", so
// adding a page to the example means changing both.
const char* const EXAMPLE_PAGES[] = {"accueil", "menu", "soir", "demain", "guide"};

// The tests write to bare relative names such as out, svc and bad, and several expect such a
// folder not to exist afterwards. That holds only if nothing is left over from another test in the
// working directory, hence the fixture's own one.
class ServiceBuild : public ::testing::Test {
protected:
    TempCwd cwd_{"service"};
};

TEST_F(ServiceBuild, TheExampleChecksCleanAndEachPageIsWhatCompileGives) {
    const Outcome check = vtxsrc({"service", "check", EXAMPLE.string()});
    EXPECT_EQ(check.status, VTXSRC_OK) << check.err;
    EXPECT_NE(check.out.find("5 pages, start page accueil, no problem"), std::string::npos) << check.out;

    const Outcome b = vtxsrc({"service", "build", EXAMPLE.string(), "-o", "out"});
    ASSERT_EQ(b.status, VTXSRC_OK) << b.err;
    for (const char* name : EXAMPLE_PAGES) {
        SCOPED_TRACE(name);
        const Outcome c = vtxsrc({"compile", (EXAMPLE / (std::string(name) + ".src")).string()});
        ASSERT_EQ(c.status, VTXSRC_OK);
        ASSERT_FALSE(c.out.empty());
        // Byte for byte: the file the build writes against what compile puts on its standard
        // output. The check above that c.out isn't empty keeps a missing .vdt from passing as
        // equal.
        EXPECT_EQ(read_file(fs::path("out") / (std::string(name) + ".vdt")), c.out);
        // The summary gives each page's codes.
        EXPECT_NE(b.out.find(std::string(name) + ".vdt"), std::string::npos) << b.out;
        EXPECT_NE(b.out.find(std::to_string(c.out.size()) + " codes"), std::string::npos) << b.out;
    }
    EXPECT_NE(b.out.find("out: 5 pages"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("slowest step:"), std::string::npos) << b.out;
    // The JSON is searched as plain text, so the spacing and key order inside these fragments
    // count as much as the values.
    const std::string json = read_file("out/service.json");
    EXPECT_NE(json.find("\"start\": \"accueil\""), std::string::npos);
    EXPECT_NE(json.find("{\"key\": \"envoi\", \"choice\": \"1\", \"page\": \"soir\"}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"key\": \"suite\", \"choice\": null, \"page\": \"demain\"}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"zone\": {\"row\": 22, \"col\": 16, \"length\": 2}"), std::string::npos) << json;
}

// --baud N: the summary's seconds and the slowest step at N; service.json
// keeps its seconds at 1200 baud whatever the summary's speed.
TEST_F(ServiceBuild, TheSummaryCountsAtTheLinesSpeed) {
    // The expected total comes from compiling the pages one by one, so the build's summary is
    // measured against a figure it didn't produce itself.
    size_t total = 0;
    for (const char* name : EXAMPLE_PAGES)
        total += vtxsrc({"compile", (EXAMPLE / (std::string(name) + ".src")).string()}).out.size();
    ASSERT_GT(total, 0u);
    const Outcome base = vtxsrc({"service", "build", EXAMPLE.string(), "-o", "at1200"});
    ASSERT_EQ(base.status, VTXSRC_OK) << base.err;
    const std::string json_1200 = read_file("at1200/service.json");
    // The slowest step's page, as the summary at 1200 baud names it ("... to PAGE, X s").
    const size_t to = base.out.rfind(" to ");
    ASSERT_NE(to, std::string::npos) << base.out;
    // Cuts the page name out of the last line. If " to " starts at 40 and the last ", " at 48, the
    // name is the 4 characters from 44 on, as in "menu".
    const std::string slowest = base.out.substr(to + 4, base.out.rfind(", ") - to - 4);
    // A step costs the codes of the page it leads to. A change of speed scales all steps alike, so
    // the page found at 1200 baud stays the slowest one in the cases below.
    const size_t slowest_codes = vtxsrc({"compile", (EXAMPLE / (slowest + ".src")).string()}).out.size();
    ASSERT_GT(slowest_codes, 0u) << slowest;

    struct Case {
        const char* baud;
        int per_second;
    };
    // A character takes ten bits on the line, so the codes per second are the baud rate divided by
    // ten: 4800 baud gives 480.
    const Case cases[] = {{"300", 30}, {"1200", 120}, {"4800", 480}, {"9600", 960}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        // The final b keeps the 1200 case in at1200b, apart from the at1200 folder that supplied
        // the reference JSON.
        const std::string dir = std::string("at") + c.baud + "b";
        const Outcome b = vtxsrc({"service", "build", EXAMPLE.string(), "-o", dir, "--baud", c.baud});
        ASSERT_EQ(b.status, VTXSRC_OK) << b.err;
        char head[128];
        std::snprintf(head, sizeof head, "%s: 5 pages, %zu codes, %.1f s at %s baud\n", dir.c_str(), total,
                      static_cast<double>(total) / c.per_second, c.baud);
        // Searching backwards from position 0 can match only at the very start, so this demands
        // that the summary opens with the line.
        EXPECT_EQ(b.out.rfind(head, 0), 0u) << b.out;
        // Each page's line: its codes and their seconds at this speed.
        const std::string menu = vtxsrc({"compile", (EXAMPLE / "menu.src").string()}).out;
        char row[96];
        // Both numbers are right-aligned in six columns. A menu of 960 codes would show 8.0 s at
        // 1200 baud and 32.0 s at 300.
        std::snprintf(row, sizeof row, "%6zu codes %6.1f s\n", menu.size(),
                      static_cast<double>(menu.size()) / c.per_second);
        // The name column is 20 wide: menu.vdt takes 8, leaving 12 spaces of padding, and one more
        // space separates it from the numbers.
        EXPECT_NE(b.out.find(std::string("menu.vdt") + std::string(20 - 8, ' ') + " " + row), std::string::npos)
            << b.out;
        char tail[64];
        std::snprintf(tail, sizeof tail, " to %s, %.1f s\n", slowest.c_str(),
                      static_cast<double>(slowest_codes) / c.per_second);
        // The slowest step has to be the end of the output, newline included; nothing may be
        // printed after it.
        EXPECT_EQ(b.out.substr(b.out.size() - std::strlen(tail)), tail) << b.out;
        // Equality of the whole file also means that the output folder's name can't appear in it,
        // since that differs from case to case.
        EXPECT_EQ(read_file(dir + "/service.json"), json_1200);
    }
    // A speed outside the list is bad use, not a failed build, and must leave no output folder
    // behind.
    const Outcome bad = vtxsrc({"service", "build", EXAMPLE.string(), "-o", "x", "--baud", "2400"});
    EXPECT_EQ(bad.status, VTXSRC_BAD_USE);
    EXPECT_NE(bad.err.find("--baud takes 300, 1200, 4800 or 9600"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists("x"));
}

TEST_F(ServiceBuild, PackedPagesDrawWhatTheCompiledOnesDraw) {
    const Outcome b = vtxsrc({"service", "build", EXAMPLE.string(), "-o", "packed", "--pack"});
    ASSERT_EQ(b.status, VTXSRC_OK) << b.err;
    EXPECT_NE(b.out.find("(packed)"), std::string::npos);
    for (const char* name : EXAMPLE_PAGES) {
        SCOPED_TRACE(name);
        const std::string compiled = vtxsrc({"compile", (EXAMPLE / (std::string(name) + ".src")).string()}).out;
        const std::string packed = read_file(fs::path("packed") / (std::string(name) + ".vdt"));
        ASSERT_FALSE(packed.empty());
        // Equal size is allowed, because a page may offer the packer nothing to shorten.
        EXPECT_LE(packed.size(), compiled.size());
        // The bytes may differ; what has to agree is the result of drawing them. The proof carries
        // its reason in why for the failure message.
        const VtxPackProof proof = vtx_pack_same(reinterpret_cast<const uint8_t*>(compiled.data()), compiled.size(),
                                                 reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
        EXPECT_TRUE(proof) << proof.why;
        // With --pack the JSON counts the codes of the packed file, not those of the compiled
        // page.
        EXPECT_NE(read_file("packed/service.json").find("\"codes\": " + std::to_string(packed.size())),
                  std::string::npos);
    }
}

// A packer that draws another page is caught by the build's own proof.
VtxPacked faulty_pack(const uint8_t* in, size_t n, VtxPackMode) {
    VtxPacked out{std::vector<uint8_t>(in, in + n), {}};
    // The packer vouches for its own result here, so the build can't rely on this flag and has to
    // compare the pages to notice the fault.
    out.report.own_rewrite_ok = true;
    // One extra printable code after an otherwise exact copy is enough to leave the screen in
    // another state.
    out.codes.push_back('X');
    return out;
}

TEST_F(ServiceBuild, APackThatDrawsAnotherPageWritesNothing) {
    const VtxsrcPackFn saved = g_vtxsrc_pack;
    g_vtxsrc_pack = faulty_pack;
    const Outcome b = vtxsrc({"service", "build", EXAMPLE.string(), "-o", "bad", "--pack"});
    // Put back before the expectations are evaluated: the hook is global, and a faulty packer left
    // in place would break later --pack builds in the same process.
    g_vtxsrc_pack = saved;
    EXPECT_EQ(b.status, VTXSRC_FAILED);
    EXPECT_NE(b.err.find("leave another state"), std::string::npos) << b.err;
    EXPECT_FALSE(fs::exists("bad"));
}

TEST_F(ServiceBuild, TheLinksFileFollowsItsSchema) {
    fs::create_directory("svc");
    write_file("svc/a.src", records({"EFFACE", "\"A\""}));
    write_file("svc/b.src", records({"\"B\"", "CR"}));
    // Covers the forms the JSON must tell apart: Envoi with a typed choice and without one, a page
    // with a zone and one without, quotes that need escaping, and UTF-8 bytes that pass through
    // unchanged.
    write_file("svc/service.txt",
               "DEPART a\nMESSAGE Non \"valable\"\nPAGE a\nZONE 24 2 3\nENVOI OUI b\nENVOI a\n"
               "PAGE b\nSOMMAIRE a\nMESSAGE Caf\xC3\xA9\n");
    // Both folders are given with a trailing slash; the summary checked at the end still names the
    // output plainly as out.
    const Outcome b = vtxsrc({"service", "build", "svc/", "-o", "out/"});
    ASSERT_EQ(b.status, VTXSRC_OK) << b.err;
    const size_t na = read_file("out/a.vdt").size(), nb = read_file("out/b.vdt").size();
    EXPECT_EQ(na, 2u);  // EFFACE and the text: FF, A
    char sa[16], sb[16];
    // Seconds are codes over 120, the rate at 1200 baud, with two decimals: the 2 codes of page a
    // give 0.0167, written 0.02.
    std::snprintf(sa, sizeof sa, "%.2f", static_cast<double>(na) / 120.0);
    std::snprintf(sb, sizeof sb, "%.2f", static_cast<double>(nb) / 120.0);
    const std::string expected =
        "{\"format\": \"vtxed-service\", \"version\": 1,\n"
        " \"start\": \"a\",\n"
        " \"pages\": [\n"
        "  {\"name\": \"a\", \"file\": \"a.vdt\", \"codes\": " + std::to_string(na) + ", \"seconds\": " + sa + ",\n"
        "   \"zone\": {\"row\": 24, \"col\": 2, \"length\": 3}, \"message\": \"Non \\\"valable\\\"\",\n"
        "   \"links\": [\n"
        "    {\"key\": \"envoi\", \"choice\": \"OUI\", \"page\": \"b\"},\n"
        "    {\"key\": \"envoi\", \"choice\": null, \"page\": \"a\"}\n"
        "   ]},\n"
        "  {\"name\": \"b\", \"file\": \"b.vdt\", \"codes\": " + std::to_string(nb) + ", \"seconds\": " + sb + ",\n"
        "   \"zone\": null, \"message\": \"Caf\xC3\xA9\",\n"
        "   \"links\": [\n"
        "    {\"key\": \"sommaire\", \"choice\": null, \"page\": \"a\"}\n"
        "   ]}\n"
        " ]}\n";
    // Compares the complete text, so a changed space, line break, key order or link order fails
    // the test. Links stand in the order of the description.
    EXPECT_EQ(read_file("out/service.json"), expected);
    EXPECT_NE(b.out.find("out: 2 pages, " + std::to_string(na + nb) + " codes"), std::string::npos) << b.out;
}

TEST_F(ServiceBuild, FaultsAreNamedByFileAndLineAndBuildNothing) {
    fs::create_directory("svc");
    write_file("svc/a.src", records({"EFFACE", "POS 24 05", "\"xx\""}));
    write_file("svc/lost.src", records({"EFFACE"}));
    write_file("svc/odd.src", records({"EFFACE", "NOTAWORD"}));
    write_file("svc/service.txt", "DEPART a\nPAGE a\nZONE 24 5 2\nSUITE nowhere\nGUIDE odd\n");
    const Outcome c = vtxsrc({"service", "check", "svc"});
    EXPECT_EQ(c.status, VTXSRC_FAILED);
    EXPECT_NE(c.err.find("svc/service.txt:3: the input zone of a covers what the page shows at row 24, column 5"),
              std::string::npos) << c.err;
    EXPECT_NE(c.err.find("svc/service.txt:3: a has an input zone and no Envoi"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("svc/service.txt:4: Suite on a leads to nowhere, a page that does not exist"),
              std::string::npos) << c.err;
    EXPECT_NE(c.err.find("svc/lost.src: nothing leads to lost.src"), std::string::npos) << c.err;
    // A line no rule matches is a warning, not a fault of the service.
    EXPECT_NE(c.err.find("svc/odd.src: warning: 1 line(s) match no rule"), std::string::npos) << c.err;
    // Two for the zone, one for nowhere and one for lost.src. The warning about odd.src isn't
    // counted.
    EXPECT_NE(c.err.find("vtxsrc: svc: 4 problems"), std::string::npos) << c.err;
    EXPECT_TRUE(c.out.empty());

    // The build meets the same faults on the unchanged folder and must stop before it creates out.
    const Outcome b = vtxsrc({"service", "build", "svc", "-o", "out"});
    EXPECT_EQ(b.status, VTXSRC_FAILED);
    EXPECT_NE(b.err.find("nothing written"), std::string::npos);
    EXPECT_FALSE(fs::exists("out"));

    // A description that does not parse names its lines; one that is missing says so.
    write_file("svc/service.txt", "DEPART a\nPAGE a\nSUIVANT b\n");
    const Outcome p = vtxsrc({"service", "check", "svc"});
    EXPECT_EQ(p.status, VTXSRC_FAILED);
    EXPECT_NE(p.err.find("svc/service.txt:3: unknown keyword SUIVANT"), std::string::npos) << p.err;
    fs::remove("svc/service.txt");
    const Outcome m = vtxsrc({"service", "check", "svc"});
    EXPECT_EQ(m.status, VTXSRC_FAILED);
    EXPECT_NE(m.err.find("svc/service.txt: cannot open it"), std::string::npos) << m.err;
    const Outcome d = vtxsrc({"service", "check", "no-such-folder"});
    EXPECT_EQ(d.status, VTXSRC_FAILED);
}

TEST_F(ServiceBuild, BadUse) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The folders a and b are never created, yet these cases expect bad use and not the failure a
    // missing folder gives: the arguments are judged first. An output of "-" gets the same answer
    // as no -o, and --pack is refused outside service build.
    const Case cases[] = {
        {{"service"}, "service takes check DIR or build DIR -o OUT"},
        {{"service", "frobnicate", "x"}, "service takes check"},
        {{"service", "check"}, "service check needs a folder"},
        {{"service", "check", "a", "b"}, "unexpected argument 'b'"},
        {{"service", "check", "a", "--pack"}, "takes no option --pack"},
        {{"service", "build", "a"}, "-o OUT names it"},
        {{"service", "build", "a", "-o", "-"}, "-o OUT names it"},
        {{"compile", "a", "--pack"}, "takes no option --pack"},
    };
    for (const Case& c : cases) {
        const Outcome o = vtxsrc(c.args);
        EXPECT_EQ(o.status, VTXSRC_BAD_USE) << c.args[0];
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    // Help is a success even without the folder and -o that a build requires, and it goes to
    // standard output rather than to the errors.
    const Outcome help = vtxsrc({"service", "build", "--help"});
    EXPECT_EQ(help.status, VTXSRC_OK);
    EXPECT_NE(help.out.find("usage: vtxsrc service build DIR -o OUT [--pack]"), std::string::npos);
    EXPECT_NE(vtxsrc({"--help"}).out.find("vtxsrc service check DIR"), std::string::npos);
}

}  // namespace
