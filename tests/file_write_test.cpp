// Every program writes its files one way: the same target (a link, a FIFO, a
// directory, a read-only directory, a full disk) meets the same rule in F10,
// F7, vtxsrc -o, vtxview --png and the screen dump.
#include "console/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "vtxsrc/vtxsrc.h"
#include "console/cp437.h"
#include "console/screen_dump.h"
#include "editor/commands.h"
#include "output/page_commands.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"
#include "support/vtxsrc_run.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_picture.h"

namespace {
namespace fs = std::filesystem;

// Opening by name follows a link, so this reads the file a link leads to. A file that cannot be
// opened reads as an empty string, like an empty file.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates or creates the file, and the temporary stream closes it at the end of the statement,
// so the bytes are there for the code that runs next.
void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Names relative to the current directory, links included. A directory behind a link is not
// entered, so a dangling or looping link is just one more entry.
std::set<std::string> entries() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator("."))
        out.insert(e.path().lexically_relative(".").string());
    return out;
}

const std::string OLD = "OLD CONTENT";
const std::string LINE = "\"NEW";  // the page: one text line

// One program's way of writing its file.
struct Writer {
    const char* what;
    const char* name;  // the file it writes
    bool (*write)();   // true when it reports success
    bool (*looks_written)(const std::string& content);
    bool writes_devices = false;  // a character device is written as it is
};

// Scripts the keys F10 reads: the name with Enter, then "O" when the name already leads to
// something. stat follows links, so a dangling link or a link loop gets no "O". A beep counts as
// failure.
bool f10() {
    struct stat st{};
    headless_clear_beeps();
    headless_push_keys(std::string("page.src\r") + (stat("page.src", &st) == 0 ? "O" : ""));
    save_source_file();
    return headless_beeps() == 0;
}

bool f7() {
    headless_clear_beeps();
    // EditorTest::sent() must hold this compile alone, because looks_written later compares the
    // whole of it with the file.
    g_recording.sent.clear();
    compile_page_to_file();
    return headless_beeps() == 0;
}

// Needs in.txt in the current directory, so the test writes that first. The tmpfile streams take
// the messages and have no name in the directory that entries() lists.
bool vtxsrc_records() {
    const char* argv[] = {"vtxsrc", "records", "in.txt", "-o", "out.src"};
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = vtxsrc_run(5, argv, out, err);
    std::fclose(out);
    std::fclose(err);
    return status == VTXSRC_OK;
}

bool vtxview_png() {
    VtxDecoder d;
    vtx_reset(d);
    VtxPictureOptions opt;
    opt.scale = 1;
    VtxPicture pic;
    vtx_render_picture(d.screen, opt, pic);
    std::string error;
    return vtx_write_png("pic.png", pic, error);
}

// The variable is set for this one call and removed again, so a later editor start in the same
// process does not see it.
bool screen_dump() {
    setenv("VTXED_SCREEN_DUMP", "dump", 1);
    std::string error;
    const bool ok = screen_dump_start(error);
    unsetenv("VTXED_SCREEN_DUMP");
    return ok;
}

// LINE has 4 characters, the quote and NEW, so 21 spaces fill it to a 25-byte record. F10 and
// vtxsrc must both produce exactly these bytes.
std::string record() { return LINE + std::string(25 - LINE.size(), ' '); }

const Writer WRITERS[] = {
    {"vtxed F10", "page.src", f10, [](const std::string& c) { return c == record(); }},
    // F7 writes what it sends.
    {"vtxed F7", "image.cod", f7,
     [](const std::string& c) {
         // Reads the recording left by the latest f7(), so the check has to run before anything
         // else sends or clears codes.
         const std::vector<uint8_t> codes = EditorTest::sent();
         return !c.empty() && c == std::string(codes.begin(), codes.end());
     }},
    {"vtxsrc -o", "out.src", vtxsrc_records, [](const std::string& c) { return c == record(); }, true},
#if defined(VTXED_HAVE_PNG)
    {"vtxview --png", "pic.png", vtxview_png, [](const std::string& c) { return c.rfind("\x89PNG", 0) == 0; }, true},
#endif
    {"vtxed's screen dump", "dump", screen_dump,
     [](const std::string& c) { return c == std::string(reinterpret_cast<const char*>(g_console.cells), SCREEN_BYTES); }},
};

// Both ways of getting a temporary file fail with EACCES while plain opening still works. An
// existing file can then only be rewritten in place, and a new name has to be refused.
void directory_takes_no_file() {
    g_file_layer.open_anonymous = [](const char*, mode_t) { errno = EACCES; return -1; };
    g_file_layer.make_temp = [](char*) { errno = EACCES; return -1; };
}

// Takes over the descriptor it is given: that one is closed and a stream on /dev/full stands in
// for it. Stdio buffers, so ENOSPC may show only when the stream is flushed or closed.
std::FILE* open_dev_full(int fd) {
    ::close(fd);
    return std::fopen("/dev/full", "wb");
}

// Blocks two paths, the file layer's write and the stream opened through set_code_stream_open, so
// a writer using either one meets ENOSPC.
void disk_full() {
    g_file_layer.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    set_code_stream_open(open_dev_full);
}

// Where the bytes are expected, and what else must be as it was.
enum Expect {
    WRITTEN,      // at the name itself
    AT_TARGET,    // at the file the link leads to; the link stays
    REFUSED,      // nothing written; the name as it was
    DEVICE,       // written through the link by a writer of devices, else refused
    PIPE,         // as DEVICE, into the open pipe the link leads to
};

// An open pipe, reached through its descriptor's link in /proc as
// `-o /dev/stdout` reaches a pipeline's pipe.
int g_pipe[2] = {-1, -1};
void link_to_open_pipe(const std::string& name) {
    // O_NONBLOCK matters to drain_pipe(): this process still holds the write end, so a blocking
    // read on the emptied pipe would wait forever instead of returning -1.
    ASSERT_EQ(pipe2(g_pipe, O_NONBLOCK), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(g_pipe[1]), name);
}
// Empties the pipe, then closes both ends, so it must run once for each link_to_open_pipe() or the
// descriptors leak into the next case.
std::string drain_pipe() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    return out;
}

struct Case {
    const char* what;
    void (*arrange)(const std::string& name);
    Expect expect;
    // Installed after arrange and removed right after the write. Null when the target on disk is
    // all the case needs.
    void (*seam)() = nullptr;
};

class FileWriteTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
        set_line(1, LINE);
        g_edit.last_line = 2;  // F10 saves line 1; F7 compiles it
        reset_file_layer();
    }
    // The file layer and the stream opener are global. Resetting them here keeps a test that an
    // ASSERT ends early from passing its failures on to the next one.
    void TearDown() override {
        reset_file_layer();
        set_code_stream_open(nullptr);
    }
};

// Runs each writer against each target in a directory of its own: arrange the target, list the
// directory, install the seam, write, remove the seam, then check the reported result, the
// directory listing and the target itself.
TEST_F(FileWriteTest, EveryProgramMeetsATargetTheSameWay) {
    const Case cases[] = {
        {"a new file", [](const std::string&) {}, WRITTEN},
        {"an existing file", [](const std::string& n) { write_file(n, OLD); }, WRITTEN},
        {"a link to a file",
         [](const std::string& n) {
             write_file("real", OLD);
             fs::create_symlink("real", n);
         },
         AT_TARGET},
        {"a dangling link", [](const std::string& n) { fs::create_symlink("real", n); }, AT_TARGET},
        {"a link loop", [](const std::string& n) { fs::create_symlink(n, n); }, REFUSED},
        {"a link to a device", [](const std::string& n) { fs::create_symlink("/dev/null", n); }, DEVICE},
        {"a link to an open pipe", link_to_open_pipe, PIPE},
        {"a FIFO", [](const std::string& n) { ASSERT_EQ(mkfifo(n.c_str(), 0644), 0); }, REFUSED},
        {"a directory", [](const std::string& n) { fs::create_directory(n); }, REFUSED},
        {"a writable file in a read-only directory", [](const std::string& n) { write_file(n, OLD); }, WRITTEN,
         directory_takes_no_file},
        {"a new file in a read-only directory", [](const std::string&) {}, REFUSED, directory_takes_no_file},
        {"a full disk", [](const std::string& n) { write_file(n, OLD); }, REFUSED, disk_full},
    };
    for (const Writer& w : WRITERS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            TempCwd cwd("vtxed-file-write");
            write_file("in.txt", LINE + "\n");
            const std::string name = w.name;
            c.arrange(name);
            // Taken after arrange, so in.txt, the link and its target are already listed and the
            // write can add only what the case allows.
            const std::set<std::string> before = entries();
            struct stat old_st{};
            // lstat looks at the name itself. With stat, a dangling link or a link loop would
            // count as absent.
            const bool had = lstat(name.c_str(), &old_st) == 0;
            reset_file_layer();
            set_code_stream_open(nullptr);
            if (c.seam != nullptr) c.seam();
            // The FIFO has no reader, so a writer that simply opened it for writing would hang
            // here instead of reporting a refusal.
            const bool ok = w.write();
            reset_file_layer();
            set_code_stream_open(nullptr);

            const bool device = c.expect == DEVICE || c.expect == PIPE;
            // For a device or a pipe, success depends on the writer: vtxsrc must succeed on the
            // link to /dev/null and F10 must fail. In the other cases only REFUSED expects
            // failure.
            EXPECT_EQ(ok, device ? w.writes_devices : c.expect != REFUSED);
            std::set<std::string> after_expected = before;
            // Inserting a name the set already holds changes nothing, so this serves a new file
            // and an existing one alike. The same goes for "real", which a dangling link's write
            // creates.
            if (c.expect == WRITTEN) after_expected.insert(name);
            if (c.expect == AT_TARGET) after_expected.insert("real");
            EXPECT_EQ(entries(), after_expected) << "no temporary file is left";
            struct stat st{};
            const bool has = lstat(name.c_str(), &st) == 0;
            switch (c.expect) {
                case WRITTEN:
                    EXPECT_TRUE(S_ISREG(st.st_mode));
                    EXPECT_TRUE(w.looks_written(read_file(name)));
                    break;
                case AT_TARGET:
                    EXPECT_TRUE(S_ISLNK(st.st_mode));
                    EXPECT_TRUE(w.looks_written(read_file("real")));
                    break;
                case DEVICE:
                    // /dev/null keeps nothing to read back, so the check is that the link was not
                    // replaced by a file.
                    EXPECT_TRUE(S_ISLNK(st.st_mode));
                    break;
                case PIPE: {
                    EXPECT_TRUE(S_ISLNK(st.st_mode));
                    // Drained for refusing writers too: it closes the pipe, and it shows that they
                    // put nothing into it before giving up.
                    const std::string piped = drain_pipe();
                    if (w.writes_devices) {
                        EXPECT_TRUE(w.looks_written(piped));
                    } else {
                        EXPECT_EQ(piped, "");
                    }
                    break;
                }
                case REFUSED:
                    // A name that was absent must stay absent, as for a new file in a read-only
                    // directory. One that was there must keep its type, so a FIFO stays a FIFO and
                    // a looping link stays a link.
                    EXPECT_EQ(has, had);
                    if (!had) break;
                    EXPECT_EQ(st.st_mode & S_IFMT, old_st.st_mode & S_IFMT);
                    if (S_ISREG(st.st_mode)) {
                        // Among the refused cases only the full disk starts from a regular file,
                        // and it must keep its old bytes.
                        EXPECT_EQ(read_file(name), OLD);
                    }
                    if (S_ISDIR(st.st_mode)) {
                        EXPECT_TRUE(fs::is_empty(name));
                    }
                    break;
            }
            // F10 must have read exactly the keys f10() pushed. Refusing before the "O" was read,
            // or not asking for it, would leave a key behind for the next writer.
            EXPECT_EQ(headless_pending_keys(), 0);
        }
    }
}

// A writer that throws half-way (memory running out in a compile) leaves the
// old file as it was and no temporary file, replaced or rewritten in place;
// the exception goes on to the caller.
TEST_F(FileWriteTest, AWriterThatThrowsLeavesTheOldFile) {
    // Four bytes go out before the throw, so there is partial output to undo. The context pointer
    // is null because the function ignores it.
    const FileContent throws{[](void*, int fd) -> bool {
                                 write_all(fd, "PART", 4);
                                 throw std::bad_alloc();
                             },
                             nullptr};
    const struct {
        const char* what;
        void (*seam)();
    } cases[] = {
        // A named temporary file, which a kill or a throw could leave behind.
        {"replaced", [] { g_file_layer.open_anonymous = [](const char*, mode_t) { errno = EOPNOTSUPP; return -1; }; }},
        {"rewritten in place", directory_takes_no_file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempCwd cwd("vtxed-file-write");
        write_file("out.cod", OLD);
        reset_file_layer();
        c.seam();
        EXPECT_THROW(replace_file_with("out.cod", throws), std::bad_alloc);
        reset_file_layer();
        // An exact comparison, so PART left over the start of the old content, or in place of it,
        // fails.
        EXPECT_EQ(read_file("out.cod"), OLD);
        // rfind with position 0 matches only at the start of the entry, which makes this a test
        // for the temporary file's prefix.
        for (const std::string& e : entries()) EXPECT_EQ(e.rfind(".vtxed-", 0), std::string::npos) << e;
    }
}

// A backup copy's name ties it to its file by folder and name: the key of
// the folder (FNV-1a 32 of its resolved absolute path, here of "/") is the
// same however the path names the folder, and differs for another folder.
TEST_F(FileWriteTest, BackupCopyNameTiesTheCopyToItsFolder) {
    EXPECT_EQ(backup_copy_name("/page.src", 42), "vtxed-backup-42-2a0c975e-page.src");
    EXPECT_EQ(backup_copy_name("/page.src", 42, 3), "vtxed-backup-42-3-2a0c975e-page.src");
    EXPECT_EQ(backup_copy_name("/", 42), "");

    TempCwd cwd("vtxed-backup-name");
    fs::create_directory("sub");
    fs::create_directory_symlink(".", "here");
    fs::create_symlink("sub/page.src", "pointer.src");
    const std::string here = backup_copy_name("page.src", 42);
    const std::string sub = backup_copy_name("sub/page.src", 42);
    EXPECT_NE(here, sub);
    struct Same {
        const char* target;
        const std::string& name;
    } same[] = {
        {"./page.src", here},
        {"sub/../page.src", here},
        {"here/page.src", here},  // a link to the folder
        {"pointer.src", sub},     // a link to a file of another folder: that file's copy
    };
    for (const Same& c : same) EXPECT_EQ(backup_copy_name(c.target, 42), c.name) << c.target;
    EXPECT_EQ(backup_copy_name((fs::current_path() / "page.src").string(), 42), here);
    // A folder that cannot be resolved: the form without a key.
    EXPECT_EQ(backup_copy_name("missing/page.src", 42), "vtxed-backup-42-page.src");
    // A long name keeps its end, and the whole name fits in a file name.
    const std::string long_name = std::string(250, 'n') + ".src";
    const std::string cut = backup_copy_name(long_name, 99999999, 10);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(cut.substr(cut.size() - 201), "-" + long_name.substr(long_name.size() - 200));
}

// The copies left of a file are those of its folder and name; a save
// removes those whose process is gone, never a running one's, another
// folder's or one without a folder's key (folderless_backups lists those).
TEST_F(FileWriteTest, LeftoverBackupsAreThoseOfTheFileItself) {
    TempCwd cwd("vtxed-leftover");
    fs::create_directory("home");
    fs::create_directory("sub");
    const std::string home = (fs::current_path() / "home").string() + "/";
    const char* saved_home = std::getenv("HOME");
    const std::string old_home = saved_home != nullptr ? saved_home : "";
    setenv("HOME", home.c_str(), 1);
    const pid_t gone = ended_process();
    const std::string g = std::to_string(gone);
    const std::string own = home + backup_copy_name("left.src", gone);
    const std::string numbered = home + backup_copy_name("left.src", gone, 2);
    const std::string running = home + backup_copy_name("left.src", getpid());
    const std::string sub = home + backup_copy_name("sub/left.src", gone);
    const std::string folderless = home + "vtxed-backup-" + g + "-left.src";
    const std::string folderless_numbered = home + "vtxed-backup-" + g + "-4-left.src";
    for (const std::string& f : {own, numbered, running, sub, folderless, folderless_numbered}) write_file(f, OLD);
    const auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(leftover_backups("left.src", false), sorted({own, numbered, running}));
    EXPECT_EQ(leftover_backups("left.src", true), sorted({own, numbered}));
    EXPECT_EQ(leftover_backups("sub/left.src", false), std::vector<std::string>{sub});
    EXPECT_EQ(folderless_backups("sub/left.src"), sorted({folderless, folderless_numbered}));
    EXPECT_EQ(leftover_backups("missing/left.src", false), std::vector<std::string>{});
    remove_leftover_backups("left.src");
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(fs::exists(numbered));
    for (const std::string& f : {running, sub, folderless, folderless_numbered}) EXPECT_TRUE(fs::exists(f)) << f;
    if (saved_home != nullptr)
        setenv("HOME", old_home.c_str(), 1);
    else
        unsetenv("HOME");
}

// A rewrite in place that fails after the backup copy is synced: the old
// content goes back, the copy stays, and vtxsrc and vtxview name it.
TEST_F(FileWriteTest, FailedRewriteInPlaceNamesTheBackupCopy) {
    TempCwd cwd("vtxed-file-write");
    fs::create_directory("home");
    const std::string home = (fs::current_path() / "home").string();
    const char* saved_home = std::getenv("HOME");
    const std::string old_home = saved_home != nullptr ? saved_home : "";
    setenv("HOME", home.c_str(), 1);
    write_file("in.txt", LINE + "\n");
    write_file("page.src", LINE + std::string(25 - LINE.size(), ' '));
    struct Run {
        const char* name;
        std::string (*write)();  // the message
        bool in_french = false;  // the editor's message row
    } runs[] = {
        {"image.cod",
         [] {
             compile_page_to_file();
             return cp437_to_utf8(EditorTest::screen_text(MESSAGE_ROW, 10, SCREEN_COLS - 10));
         },
         true},
        {"out.src",
         [] {
             const VtxsrcOutcome r = run_vtxsrc({"records", "in.txt", "-o", "out.src"});
             EXPECT_EQ(r.status, VTXSRC_FAILED);
             return r.err;
         }},
        {"out.cod",
         [] {
             const VtxsrcOutcome r = run_vtxsrc({"compile", "page.src", "-o", "out.cod"});
             EXPECT_EQ(r.status, VTXSRC_FAILED);
             return r.err;
         }},
#if defined(VTXED_HAVE_PNG)
        {"pic.png",
         [] {
             VtxDecoder d;
             vtx_reset(d);
             VtxPicture pic;
             vtx_render_picture(d.screen, VtxPictureOptions{}, pic);
             std::string error;
             EXPECT_FALSE(vtx_write_png("pic.png", pic, error));
             return error;
         }},
#endif
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        write_file(r.name, OLD);
        directory_takes_no_file();
        // The current directory takes no backup copy either: it goes to $HOME.
        g_file_layer.create = [](const char* path, int flags, mode_t mode) {
            if (path[0] != '/') {
                errno = EACCES;
                return -1;
            }
            return ::open(path, flags, mode);
        };
        static int syncs;
        syncs = 0;
        g_file_layer.sync = [](int fd) {
            ++syncs;
            return ::fsync(fd);
        };
        g_file_layer.write = [](int fd, const void* data, size_t size) -> ssize_t {
            if (syncs == 0) return ::write(fd, data, size);  // the backup copy
            g_file_layer.write = ::write;                     // the old content goes back
            errno = ENOSPC;
            return -1;
        };
        const std::string said = r.write();
        reset_file_layer();
        const std::string copy = backup_copy_name(r.name, getpid());
        const std::string backup = home + "/" + copy;
        EXPECT_EQ(read_file(r.name), OLD);
        EXPECT_EQ(read_file(backup), OLD);
        const std::string named = r.in_french ? "Disque plein, ancien contenu : ~/" + copy
                                              : "No space left on device; the old content is kept in " + backup;
        EXPECT_NE(said.find(named), std::string::npos) << said;
    }
    if (saved_home != nullptr)
        setenv("HOME", old_home.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
