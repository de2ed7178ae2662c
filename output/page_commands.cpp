#include "output/page_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/line_diagnosis.h"
#include "compiler/line_rules.h"
#include "compiler/page_count.h"
#include "console/error_reason.h"
#include "console/file_write.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "output/line_params.h"
#include "output/output_channel.h"
#include "output/send_sink.h"

PageView g_page_view{};

namespace {
std::FILE* fdopen_for_writing(int fd) {
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) close(fd);
    return f;
}

CodeStreamOpen g_stream_open = fdopen_for_writing;

// A pass runs: the status row says Escape stops it until the command ends.
void show_sending() { g_page_view.sending = true; }
void note_unmatched_pass() { g_page_view.events.push_back(PageEvent{true, {}}); }
void show_failure(const std::string& text) { g_page_view.events.push_back(PageEvent{false, text}); }

// The temporary code file of the F7 pass in progress, empty when none: a
// program ended by a signal in the middle of the pass removes it.
// It has no name at all while the file system allows that, so a kill leaves
// nothing behind; elsewhere its name carries the process id, and the next F7
// in that directory removes one whose process is gone.
constexpr char TEMP_PREFIX[] = "image.cod.tmp-";
char g_pending_temp[PATH_MAX + 64] = "";

// Notes the pending file's name, once it has one, for the signal path.
void note_pending_name(const PendingFile& p) {
    if (!p.named) return;
    std::memcpy(g_pending_temp, p.temp.c_str(), p.temp.size() + 1);
}


// End blanks what its last estimate wrote before it writes its new text, so a
// shorter result never shows the tail of a longer one. Saving, loading and
// the new document still blank only the four cells of the seconds field.
void blank_seconds(int count) {
    for (int i = 0; i < count && i < SECONDS_ROOM; ++i) g_page_view.seconds[i] = ' ';
}
// What the counts before a send read of the editor's document: each count
// reads again only the lines changed since the last.
LineSummaries g_count_kept{};

// The seconds field and whatever End's last estimate wrote past it, blank.
void blank_estimate() {
    blank_seconds(std::max(g_page_view.estimate_width, SECONDS_WIDTH));
    g_page_view.estimate_width = 0;
}

// The mode the new code file gets: that of the file it replaces, as when an
// existing file is emptied in place, else the usual 0666 less the umask.
mode_t code_file_mode(const struct stat* old) {
    if (old != nullptr) return old->st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes the stream's bytes durable before the rename. A descriptor that
// cannot be synchronised (EINVAL: not a disk file) has nothing to lose.
bool sync_stream(std::FILE* f) { return fsync(fileno(f)) == 0 || errno == EINVAL; }

// What the sink's report of an unmatched line needs during a pass.
struct PassContext {
    const PagePass* pass;
    int page_line;
    int unmatched;
};

void note_unmatched(void* ctx, int line) {
    auto* pc = static_cast<PassContext*>(ctx);
    ++pc->unmatched;
    if (pc->pass->unmatched != nullptr) pc->pass->unmatched(pc->pass->ctx, line, pc->page_line);
}

// F7's refusal: one beep and what failed on the message row.
void code_file_not_written(int err) {
    beep();
    show_failure(std::string(" image.cod : ") + error_reason(err));
}

// The codes of a pass whose code file is rewritten in place.
struct InPlaceCodes {
    bool used = false;
    char* bytes = nullptr;  // open_memstream's buffer
    size_t size = 0;
};

bool finish_in_place(std::FILE* f, InPlaceCodes& codes, const std::string& target) {
    const bool kept = std::ferror(f) == 0;
    const bool closed = std::fclose(f) == 0;
    g_output.capture_file = nullptr;
    ReplaceReport report;
    if (!kept || !closed)
        report.error = ENOMEM;
    else
        replace_file(target.c_str(), codes.bytes, codes.size, &report);
    std::free(codes.bytes);
    codes.bytes = nullptr;
    if (report.error == 0) return true;
    if (report.failure != ReplaceFailure::IN_PLACE || report.backup.empty()) {
        code_file_not_written(report.error);
        return false;
    }
    // The backup copy kept by a failed rewrite in place is named.
    beep();
    show_failure(kept_backup_message(report.error, report.backup));
    return false;
}
}  // namespace

PagePassResult run_page_pass(const PagePass& pass) {
    PassContext pc{&pass, 0, 0};
    const SendSink send{note_unmatched, &pc};
    const LineCompiler lc{&g_lines, &g_repeat, sending_sink(send)};
    PagePassResult result{};
    const uint64_t codes_before = codes_sent_total();
    // The line number is stepped in an int so that no bound can make it wrap.
    for (int n = pass.first; n <= pass.last; ++n) {
        if (pass.stop != nullptr && pass.stop(pass.ctx)) {
            result.stopped = true;
            break;
        }
        pc.page_line = n;
        if (pass.suspect != nullptr) {
            const LineCheck check = check_store_line(g_lines, n, g_repeat);
            if (check.warning != LineWarning::none) {
                pass.suspect(pass.ctx, n, check);
                ++result.suspect;
            }
        }
        compile_store_line(n, lc);
        ++result.lines;
    }
    result.codes = codes_sent_total() - codes_before;
    result.unmatched = pc.unmatched;
    return result;
}

namespace {
// The pass of F7 and End: the lines that match nothing go to g_unmatched
// and the suspect ones to g_suspect, for the status row; an Escape typed
// during the send (which stops send_code at the next code) also ends the
// pass before its next line.
PagePass editor_page_pass(int first, int last) {
    return PagePass{first, last, [](void*, int line, int) { note_unmatched_line(g_lines, line); },
                    [](void*) { return send_stopped(); }, nullptr,
                    [](void*, int line, const LineCheck&) { note_suspect_line(line); }};
}
}  // namespace

bool page_within_limits(int first, int last) {
    const PageCount count = count_page_pass(g_lines, g_repeat, first, last, g_page_limits, &g_count_kept);
    if (count.over == PageOver::none) return true;
    beep();
    char text[96];
    if (count.over == PageOver::codes)
        std::snprintf(text, sizeof text, " Plus de %llu codes à la ligne %d : rien envoyé",
                      static_cast<unsigned long long>(g_page_limits.codes), count.over_line);
    else
        std::snprintf(text, sizeof text, " Plus de %llu lignes compilées à la ligne %d : rien envoyé",
                      static_cast<unsigned long long>(g_page_limits.lines), count.over_line);
    show_failure(text);
    return false;
}

void reset_page_commands() {
    g_page_view = PageView{};
    g_count_kept = LineSummaries{};
}

void clear_seconds_field() {
    blank_seconds(SECONDS_WIDTH);
    g_page_view.seconds_attr = true;
}

void set_code_stream_open(CodeStreamOpen open) { g_stream_open = open != nullptr ? open : fdopen_for_writing; }

namespace {
// Where F7's codes go: the file they replace, and the temporary file (or,
// in a directory that takes no new file, the memory) holding them until the
// pass is over.
struct CodeFileWrite {
    std::string target;
    PendingFile pending;
    InPlaceCodes in_place;
};

// The stream F7's pass writes into, or nullptr once the refusal is said (one
// beep and the reason).
std::FILE* open_code_stream(CodeFileWrite& w) {
    if (!resolve_links(CODE_FILE, w.target)) {
        code_file_not_written(ELOOP);
        return nullptr;
    }
    struct stat old{};
    const bool exists = stat(w.target.c_str(), &old) == 0;
    if (exists ? !S_ISREG(old.st_mode) : errno != ENOENT) {
        code_file_not_written(exists ? (S_ISDIR(old.st_mode) ? EISDIR : EINVAL) : errno);
        return nullptr;
    }
    if (exists && access(w.target.c_str(), W_OK) != 0) {
        code_file_not_written(errno);
        return nullptr;
    }
    const std::string dir = directory_of(w.target);
    // PREFIX PID "-" XXXXXX must fit the name kept for the signal path.
    if (dir.size() + sizeof TEMP_PREFIX + 32 >= sizeof g_pending_temp) {
        code_file_not_written(ENAMETOOLONG);
        return nullptr;
    }
    remove_stale_temporaries(dir, TEMP_PREFIX);
    std::FILE* f = nullptr;
    if (!pending_open(w.pending, dir, TEMP_PREFIX, code_file_mode(exists ? &old : nullptr))) {
        // A directory that takes no new file: an existing code file is
        // rewritten in place once the pass is over, as F10 rewrites a source
        // file there; the codes wait in memory until then.
        if (exists && (w.pending.error == EACCES || w.pending.error == EPERM))
            f = open_memstream(&w.in_place.bytes, &w.in_place.size);
        if (f == nullptr) {
            code_file_not_written(w.pending.error);
            return nullptr;
        }
        w.in_place.used = true;
    } else {
        note_pending_name(w.pending);
        f = g_stream_open(w.pending.fd);
    }
    if (f == nullptr) {
        const int err = errno;
        discard_pending_code_file();
        code_file_not_written(err);
    }
    return f;
}

// After the pass: the codes replace the code file. A failure keeps the
// previous file, removes the temporary one and is said (one beep, the
// reason); a pass stopped by Escape leaves the previous file silently.
// True when the code file was written.
bool finish_code_stream(std::FILE* f, CodeFileWrite& w) {
    if (send_stopped()) {
        std::fclose(f);
        g_output.capture_file = nullptr;
        std::free(w.in_place.bytes);
        discard_pending_code_file();
        return false;
    }
    if (w.in_place.used) return finish_in_place(f, w.in_place, w.target);
    PendingFile& p = w.pending;
    bool written = std::ferror(f) == 0 && std::fflush(f) == 0 && sync_stream(f);
    // An unnamed file is linked while its descriptor is still open.
    written = written && pending_name(p);
    note_pending_name(p);
    int err = written ? 0 : (p.error != 0 ? p.error : errno);
    if (std::fclose(f) != 0 && written) {
        written = false;
        err = errno;
    }
    g_output.capture_file = nullptr;
    if (written && pending_commit(p, w.target.c_str())) {
        g_pending_temp[0] = '\0';
        return true;
    }
    if (written) err = p.error;
    discard_pending_code_file();
    code_file_not_written(err);
    return false;
}
}  // namespace

// F7. The codes go into a temporary file beside the code file, which replaces
// "image.cod" only once every byte has been written, flushed and closed
// without error; a failure there keeps the previous code file, removes the
// temporary one and gives one beep at the end of the pass, while the terminal
// has still received the whole page. A code file that could not be emptied in
// place (a directory, a file without write permission) counts as one that
// cannot be opened, as does a temporary file that cannot be created (but in
// a directory that takes no new file, where an existing code file is
// rewritten in place at the end of the pass): one beep, nothing compiled or
// sent, nothing else changed. A code file that is a
// symbolic link stays one: the file it leads to is the one replaced, and the
// temporary file lies beside that file.
void compile_page_to_file() {
    // Lines 1 to last_line - 1, as the pass below.
    if (!page_within_limits(1, g_edit.last_line - 1)) return;
    CodeFileWrite w;
    std::FILE* const f = open_code_stream(w);
    if (f == nullptr) return;

    show_sending();
    reset_unmatched_lines();
    g_output.capture_file = f;
    g_output.capture_active = true;
    // Lines 1 to last_line - 1: the line under the cursor at the document end
    // is left out.
    const PagePassResult pass = run_page_pass(editor_page_pass(1, g_edit.last_line - 1));
    note_unmatched_pass();

    place_edit_cursor(WINDOW_LEFT, WINDOW_TOP, 1);

    g_output.capture_active = false;
    // What was written, on the message row until the next key: the codes
    // and the seconds they take, to the nearest second, and the count of the
    // lines not understood and suspect, at every size of the window.
    if (finish_code_stream(f, w)) {
        const std::string problems = problem_count_text(g_unmatched.count, g_suspect.count);
        show_failure(" image.cod : " + std::to_string(pass.codes) + (pass.codes == 1 ? " code, " : " codes, ") +
                     std::to_string((pass.codes + line_codes_per_second() / 2) / line_codes_per_second()) + " s" +
                     (problems.empty() ? "" : " \xC2\xB7 " + problems));
    }
}

void discard_pending_code_file() {
    if (g_pending_temp[0] == '\0') return;
    unlink(g_pending_temp);
    g_pending_temp[0] = '\0';
}

// Alt-F2. A code file that cannot be opened (missing, unreadable, or not a
// regular file: a directory, a FIFO, a device) gives one beep, a message, and
// nothing is sent; a read error ends the replay as the end of the file does.
void replay_code_file() {
    const int fd = open_regular_file(CODE_FILE);
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (f == nullptr) {
        const int err = errno;
        if (fd >= 0) close(fd);
        beep();
        show_failure(err == ENOENT ? " image.cod introuvable" : std::string(" image.cod illisible : ") + error_reason(err));
        return;
    }
    show_sending();
    unsigned char byte = 0;
    while (!send_stopped() && std::fread(&byte, 1, 1, f) == 1) send_code(byte);
    std::fclose(f);
}

// End. byte_count is reset and keeps counting in 16 bits as everywhere, but
// the estimate comes from the channel's 64-bit count of the same codes, so a
// page of more than 32,767 codes shows its true number of seconds; within that
// range both give the same result.
void estimate_time() {
    // A page past the limits is not sent: the field shows no estimate.
    if (!page_within_limits(1, g_edit.last_line)) {
        blank_estimate();
        return;
    }
    g_page_view.timing = TIMING_RUNNING;
    g_output.byte_count = 0;

    show_sending();
    reset_unmatched_lines();
    // Lines 1 to last_line inclusive.
    const PagePassResult pass = run_page_pass(editor_page_pass(1, g_edit.last_line));
    note_unmatched_pass();
    g_page_view.timing = TIMING_DONE;

    char text[32];
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(pass.codes / line_codes_per_second()));
    blank_seconds(g_page_view.estimate_width);
    // A pass stopped by Escape estimates nothing: the field stays blank.
    if (send_stopped()) {
        blank_estimate();
    } else {
        const int width = static_cast<int>(std::strlen(text));
        for (int i = 0; i < width && i < SECONDS_ROOM; ++i) g_page_view.seconds[i] = text[i];
        g_page_view.estimate_width = width;
    }
    // A text of five characters or more runs on past the field; only the
    // field's four cells take ATTR_TEXT.
    g_page_view.seconds_attr = true;
}
