/*
 * Lists a folder's page files and turns their lines into the codes a page sends. compile_page_file
 * loads a file into the editor's global store and runs the real page pass, with a tap collecting
 * its output; compile_store_codes compiles a store given by the caller with its own repeat state.
 * Both count the pass first and give no codes when it passes the limits. shown_cells then decodes
 * such codes to find what is left on the screen.
 */
#include "editor/service/service_pages.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "compiler/page_count.h"
#include "console/file_write.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_store.h"
#include "editor/service/service_model.h"
#include "editor/source_file.h"
#include "output/output_channel.h"
#include "output/page_commands.h"
#include "videotex/vtx_model.h"

bool service_folder_pages(const std::string& dir, std::vector<std::string>& names, std::string& error) {
    names.clear();
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        error = "cannot read the folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    while (const dirent* e = readdir(d)) {
        const std::string file = e->d_name;
        // The size test drops a file named just `.src`. For `menu.src`, 8 characters less 4 leave
        // `menu`.
        if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".src") != 0) continue;
        const std::string name = file.substr(0, file.size() - 4);
        if (!service_page_name_ok(name)) continue;
        // stat follows symbolic links, so a link to a regular file counts as a page, while a
        // directory named `x.src` does not.
        struct stat st;
        if (stat((dir + "/" + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(d);
    // readdir gives no set order; sorting makes the list the same from run to run.
    std::sort(names.begin(), names.end());
    return true;
}

namespace {
// The one context both callbacks receive as a void pointer: the tap adds to `codes`, the pass
// counts in `unmatched`.
struct PassReport {
    std::vector<uint8_t>* codes;
    int unmatched = 0;
};

void keep_code(void* ctx, uint8_t byte) { static_cast<PassReport*>(ctx)->codes->push_back(byte); }
void count_unmatched(void* ctx, int, int) { ++static_cast<PassReport*>(ctx)->unmatched; }
}  // namespace

CompiledPage compile_page_file(const std::string& path) {
    CompiledPage out;
    // Cleared so that a refusal which sets no errno is reported as EINVAL and not with an older,
    // unrelated error.
    errno = 0;
    const int fd = open_regular_file(path.c_str());
    if (fd < 0) {
        out.error = std::string("cannot open ") + path + ": " + file_error_text(errno != 0 ? errno : EINVAL);
        return out;
    }
    // Opened only to test the file and word the error; the load below opens it again by its path.
    close(fd);
    reset_all_state();
    if (!read_source_into_store(path.c_str(), &out.dropped)) {
        out.error = "cannot read " + path;
        return out;
    }
    const PageCount count = count_page_pass(g_lines, g_repeat, 1, g_edit.last_line - 1);
    if (count.over != PageOver::none) {
        out.error = path + ":" + std::to_string(count.over_line) + ": the page passes the most a page may " +
                    (count.over == PageOver::codes ? "send" : "compile");
        return out;
    }
    PassReport report{&out.codes};
    // The tap holds a pointer to the local `report`, so it must be removed before this function
    // returns.
    output_set_tap(keep_code, &report);
    const PagePassResult pass =
        run_page_pass(PagePass{1, g_edit.last_line - 1, count_unmatched, nullptr, &report, nullptr});
    output_set_tap(nullptr, nullptr);
    out.unmatched = report.unmatched;
    out.suspect = pass.suspect;
    // Set last: each earlier return leaves `ok` false with `error` filled in.
    out.ok = true;
    return out;
}

namespace {
void collect_code(void* ctx, int, uint8_t code) { static_cast<std::vector<uint8_t>*>(ctx)->push_back(code); }
void ignore_unmatched(void*, int) {}
}  // namespace

std::vector<uint8_t> compile_store_codes(const LineStore& doc, int first, int last, bool* over) {
    std::vector<uint8_t> codes;
    RepeatState repeat{};
    const PageCount count = count_page_pass(doc, repeat, first, last);
    // An empty result alone cannot tell a page past the limits from lines that send nothing;
    // `over` can, and may be null.
    if (over != nullptr) *over = count.over != PageOver::none;
    if (count.over != PageOver::none) return codes;
    codes.reserve(static_cast<size_t>(count.codes));
    const LineCompiler lc{&doc, &repeat, CodeSink{collect_code, ignore_unmatched, nullptr, &codes}};
    // The lines share one repeat state, so they must be compiled in ascending order.
    for (int n = first; n <= last; ++n) compile_store_line(n, lc);
    return codes;
}

// Records have a fixed size, LINE_TEXT bytes, with no line ends looked for. A file of two records
// and 5 more bytes gives `last` = 3, the third line filled out with spaces; an empty file gives 0
// and true. If the file cannot be opened, `doc` and `last` are left as they were.
bool read_page_store(const std::string& path, LineStore& doc, int& last) {
    const int fd = open_regular_file(path.c_str());
    if (fd < 0) return false;
    doc = LineStore{};
    for (int n = 1; n <= LAST_SLOT; ++n) std::memset(doc.slot[n], ' ', LINE_WIDTH);
    last = 0;
    bool ok = true;
    for (int n = 1; n <= LAST_SLOT; ++n) {
        const ReadResult r = read_full(fd, doc.slot[n], LINE_TEXT);
        if (r.failed) ok = false;
        if (r.count > 0) last = n;
        if (r.count < static_cast<size_t>(LINE_TEXT)) {
            if (r.count > 0) std::memset(doc.slot[n] + r.count, ' ', LINE_TEXT - r.count);
            break;
        }
    }
    close(fd);
    return ok;
}

// Only the final screen counts: a character later overwritten by a space is not in the set.
CellSet shown_cells(const std::vector<uint8_t>& codes) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, codes.data(), codes.size());
    CellSet shown;
    for (int r = 0; r < VTX_ROWS; ++r) {
        VtxShown cells[VTX_COLS];
        vtx_resolve_row(d.screen, r, cells);
        for (int c = 0; c < VTX_COLS; ++c) {
            const VtxShown& s = cells[c];
            // Code 0x20 is a space as text and a mosaic with no block lit, so both are left out,
            // as are cells of any other kind.
            const bool lit = s.kind == VTX_MOSAIC ? s.code != 0x20 : s.kind == VTX_TEXT && s.code != 0x20;
            if (lit) shown.set(static_cast<size_t>(r * VTX_COLS + c));
        }
    }
    return shown;
}
