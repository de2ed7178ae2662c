// The rescue file written when the program is ended from outside, and the
// places it falls back to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "console/file_write.h"
#include "editor/rescue.h"
#include "support/editor_fixture.h"

namespace fs = std::filesystem;

namespace {

// The name is relative, so it resolves against the current directory, which SetUp moves into the
// test tree. It depends only on the process id, so every call in one test run expects the same
// base name.
std::string pid_name() { return "vtxed-rescue-" + std::to_string(::getpid()) + ".src"; }
// The k-th name tried where the first is taken.
std::string pid_name(int k) { return "vtxed-rescue-" + std::to_string(::getpid()) + "-" + std::to_string(k) + ".src"; }

// Each test runs in its own temporary tree, with the current directory, HOME and TMPDIR pointing
// to separate subdirectories, so one place can be made unusable while the others stay empty and
// checkable. All three are process-wide settings, so TearDown has to put them back for the tests
// that follow.
class RescueTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/vtxed-rescue-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = fs::current_path();
        fs::create_directory(dir_ / "cwd");
        fs::create_directory(dir_ / "home");
        fs::create_directory(dir_ / "tmp");
        fs::current_path(dir_ / "cwd");
        // Both variables are saved before they are changed; the other order would make TearDown
        // restore the test paths.
        save_env("HOME", old_home_);
        save_env("TMPDIR", old_tmpdir_);
        setenv("HOME", (dir_ / "home").c_str(), 1);
        setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        // A test may have replaced the write hook, and a failing hook must not reach the next
        // test.
        reset_file_layer();
        restore_env("HOME", old_home_);
        restore_env("TMPDIR", old_tmpdir_);
        // The process leaves the tree before it is deleted, so it does not end up in a removed
        // directory.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static void save_env(const char* name, std::optional<std::string>& out) {
        // The value is copied because a later setenv may invalidate the pointer. An unset variable
        // leaves the optional empty, which restore_env turns back into unset, while a variable set
        // to the empty string stays set.
        if (const char* v = std::getenv(name)) out = v;
    }
    static void restore_env(const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    }
    // The current directory goes away under the process: nothing can be
    // created there any more (whatever the privileges).
    void remove_cwd() { fs::remove_all(dir_ / "cwd"); }
    // A recreated directory is a new one even under the old name, so the process has to enter it
    // again. If the directory still exists, create_directory does nothing.
    void restore_cwd() {
        fs::create_directory(dir_ / "cwd");
        fs::current_path(dir_ / "cwd");
    }
    static std::string read_file(const fs::path& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What rescue_report writes.
    static std::string report() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // The whole report is written before anything is read, so it must fit in the pipe's
        // buffer. The write end is then closed, or the read loop below would wait for more data
        // instead of seeing the end.
        rescue_report(fds[1]);
        ::close(fds[1]);
        std::string out;
        char buf[512];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        return out;
    }
    fs::path dir_, old_;
    std::optional<std::string> old_home_, old_tmpdir_;
};

TEST_F(RescueTest, BlankDocumentWritesNothingAndSaysNothing) {
    // An empty name alone does not mean failure: here the report is empty too, whereas a page that
    // could not be saved gives an explanation.
    EXPECT_EQ(write_rescue_file(), "");
    EXPECT_TRUE(fs::is_empty(dir_ / "cwd"));
    EXPECT_TRUE(fs::is_empty(dir_ / "home"));
    EXPECT_EQ(report(), "");
}

TEST_F(RescueTest, WritesRecordsUpToTheLastNonBlankLine) {
    set_line(1, "EFFACE");
    set_line(3, "\"Bonjour\"");
    g_edit.last_line = 0;  // typed without Enter: still kept
    line_slot(3)[27] = 'Z';  // positions 25..29 are never part of a record
    const std::string name = write_rescue_file();
    EXPECT_EQ(name, pid_name());
    const std::string data = read_file(name);
    ASSERT_EQ(data.size(), 75u);
    EXPECT_EQ(data.substr(0, 25), line_text(1));
    EXPECT_EQ(data.substr(25, 25), std::string(25, ' '));
    EXPECT_EQ(data.substr(50, 25), line_text(3));
    EXPECT_EQ(report(), "vtxed : la page est gardée dans le fichier de secours " + pid_name() + "\n");
}

// Each place that cannot take the file passes it on to the next one; the
// report names the file that was written.
TEST_F(RescueTest, FallsBackThroughTheCurrentDirectoryHomeAndTmpdir) {
    struct Case {
        const char* what;
        bool cwd_gone;         // the current directory takes no file
        const char* home;      // nullptr: unset; relative to the test directory
        const char* expected;  // directory (relative to the test directory) that gets the file
    };
    const Case cases[] = {
        {"current directory free", false, "home", "cwd"},
        {"current directory gone", true, "home", "home"},
        {"HOME missing", true, "nowhere", "tmp"},
        {"HOME a plain file", true, "plain", "tmp"},
        {"HOME unset", true, nullptr, "tmp"},
        {"HOME empty", true, "", "tmp"},
    };
    std::ofstream(dir_ / "plain") << "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore_cwd();
        for (const char* d : {"cwd", "home", "tmp"}) fs::remove(dir_ / d / pid_name());
        if (c.cwd_gone) remove_cwd();
        if (c.home == nullptr) unsetenv("HOME");
        else if (c.home[0] == '\0') setenv("HOME", "", 1);
        else setenv("HOME", (dir_ / c.home).c_str(), 1);
        set_line(2, "CR");
        const std::string name = write_rescue_file();
        const fs::path expected = std::string(c.expected) == "cwd" ? fs::path(pid_name()) : dir_ / c.expected / pid_name();
        EXPECT_EQ(name, expected.string());
        EXPECT_EQ(read_file(dir_ / c.expected / pid_name()).size(), 50u);
        EXPECT_EQ(report(), "vtxed : la page est gardée dans le fichier de secours " + expected.string() + "\n");
    }
    restore_cwd();
}

// A place whose name holds control characters (from $HOME) is named with
// them escaped, in the line that names the file and in the one that says
// why none could be written.
TEST_F(RescueTest, ReportShowsControlCharactersEscaped) {
    const fs::path hostile = dir_ / "h\x1b]0;x\x07\xc2\x9b";
    fs::create_directory(hostile);
    remove_cwd();
    setenv("HOME", hostile.c_str(), 1);
    set_line(1, "CR");
    const std::string name = write_rescue_file();
    EXPECT_EQ(name, (hostile / pid_name()).string());
    const std::string shown = (dir_ / "h\\e]0;x\\x07\\xc2\\x9b" / pid_name()).string();
    EXPECT_EQ(report(), "vtxed : la page est gardée dans le fichier de secours " + shown + "\n");
    restore_cwd();
}

// The report tells what became of a painter's drawing not yet kept: in the
// page at its lines, or left out and why.
TEST_F(RescueTest, ReportSaysWhatBecameOfThePaintersDrawing) {
    set_line(1, "CR");
    rescue_prepare();
    rescue_note_drawing(true, 2, 9, nullptr);
    ASSERT_EQ(std::string(rescue_write()), pid_name());
    EXPECT_EQ(report(), "vtxed : la page est gardée, avec le dessin du peintre en lignes 2 à 9, dans le fichier "
                        "de secours " + pid_name() + "\n");
    rescue_prepare();
    rescue_note_drawing(false, 0, 0, "Refusé : le dessin passe la ligne 999");
    ASSERT_EQ(std::string(rescue_write()), pid_name(2));
    EXPECT_EQ(report(), "vtxed : la page est gardée dans le fichier de secours " + pid_name(2) +
                            ", sans le dessin du peintre (Refusé : le dessin passe la ligne 999)\n");
    // A new preparation forgets the drawing.
    EXPECT_EQ(write_rescue_file(), pid_name(3));
    EXPECT_EQ(report(), "vtxed : la page est gardée dans le fichier de secours " + pid_name(3) + "\n");
}

TEST_F(RescueTest, ATakenNameIsNeverWrittenOverAndTheNextOneIsTaken) {
    std::ofstream(pid_name()) << "keep";
    set_line(1, "CR");
    EXPECT_EQ(write_rescue_file(), pid_name(2));
    EXPECT_EQ(report(), "vtxed : la page est gardée dans le fichier de secours " + pid_name(2) + "\n");
    set_line(1, "CB");
    EXPECT_EQ(write_rescue_file(), pid_name(3));
    EXPECT_EQ(read_file(pid_name()), "keep");
    EXPECT_EQ(read_file(pid_name(2)), std::string("CR") + std::string(23, ' '));
    EXPECT_EQ(read_file(pid_name(3)), std::string("CB") + std::string(23, ' '));
    EXPECT_TRUE(fs::is_empty(dir_ / "home"));

    // Every name taken: the place is passed over.
    for (unsigned long k = 4; k <= RESCUE_NAME_TRIES; ++k) std::ofstream(pid_name(static_cast<int>(k))) << "keep";
    EXPECT_EQ(write_rescue_file(), (dir_ / "home" / pid_name()).string());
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
        fs::remove(pid_name());
        blank_document();
        if (c.text) set_line(2, "EFFACE");
        // The flag is set last, so the case decides its value whatever the calls above did to it.
        g_edit.document_changed = c.changed;
        const std::string name = rescue_on_quit();
        EXPECT_EQ(!name.empty(), c.written);
        EXPECT_EQ(fs::is_empty(dir_ / "cwd"), !c.written);
        if (c.written) {
            EXPECT_EQ(read_file(name), std::string(25, ' ') + "EFFACE" + std::string(19, ' '));
        }
    }
}

TEST_F(RescueTest, FailedWriteRemovesThePartialFileAndTriesTheNextPlace) {
    set_line(1, "EFFACE");
    set_line(2, "CR");
    // The counter runs on across places: calls 1 and 2 belong to the current directory, and the
    // later ones go through to the real write for HOME.
    g_file_layer.write = [](int fd, const void* data, size_t size) -> ssize_t {
        static int calls = 0;
        if (++calls == 2) {  // the second record in the current directory
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    };
    const std::string name = write_rescue_file();
    EXPECT_EQ(name, (dir_ / "home" / pid_name()).string());
    EXPECT_TRUE(fs::is_empty(dir_ / "cwd"));
    EXPECT_EQ(read_file(name).size(), 50u);
}

TEST_F(RescueTest, NoPlaceTakesItAndTheReportSaysWhyForEach) {
    // /tmp has every name taken; the others fail outright.
    std::vector<fs::path> in_tmp = {fs::path("/tmp") / pid_name()};
    for (unsigned long k = 2; k <= RESCUE_NAME_TRIES; ++k) in_tmp.push_back(fs::path("/tmp") / pid_name(static_cast<int>(k)));
    for (const fs::path& p : in_tmp)
        if (fs::exists(p)) GTEST_SKIP() << p << " exists already";
    remove_cwd();
    setenv("HOME", (dir_ / "nowhere").c_str(), 1);
    setenv("TMPDIR", (dir_ / "plain").c_str(), 1);
    std::ofstream(dir_ / "plain") << "x";
    for (const fs::path& p : in_tmp) std::ofstream(p) << "other";
    set_line(1, "CR");
    const std::string name = write_rescue_file();
    const std::string said = report();
    for (const fs::path& p : in_tmp) fs::remove(p);
    restore_cwd();
    EXPECT_EQ(name, "");
    EXPECT_EQ(said, "vtxed : la page est perdue : aucun fichier de secours n'a pu s'écrire (" + pid_name() +
                        " : introuvable ; " + (dir_ / "nowhere" / pid_name()).string() +
                        " : introuvable ; " + (dir_ / "plain" / pid_name()).string() +
                        " : chemin absent ; " + in_tmp.back().string() + " : existe déjà)\n");
}

}  // namespace
