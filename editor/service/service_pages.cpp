#include "editor/service/service_pages.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "compiler/line_checks.h"
#include "compiler/page_count.h"
#include "console/file_write.h"
#include "editor/line_store.h"
#include "editor/service/service_model.h"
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
        if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".src") != 0) continue;
        const std::string name = file.substr(0, file.size() - 4);
        if (!service_page_name_ok(name)) continue;
        struct stat st;
        if (stat((dir + "/" + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

namespace {
struct PassReport {
    std::vector<uint8_t>* codes;
    int unmatched = 0;
};

void keep_code(void* ctx, int, uint8_t code) { static_cast<PassReport*>(ctx)->codes->push_back(code); }
void count_unmatched(void* ctx, int) { ++static_cast<PassReport*>(ctx)->unmatched; }
}  // namespace

CompiledPage compile_page_store(const LineStore& doc, int last, const std::string& label) {
    CompiledPage out;
    RepeatState repeat{};
    const PageCount count = count_page_pass(doc, repeat, 1, last);
    if (count.over != PageOver::none) {
        out.error = label + ":" + std::to_string(count.over_line) + ": the page passes the most a page may " +
                    (count.over == PageOver::codes ? "send" : "compile");
        return out;
    }
    out.codes.reserve(static_cast<size_t>(count.codes));
    PassReport report{&out.codes};
    const LineCompiler lc{&doc, &repeat, CodeSink{keep_code, count_unmatched, nullptr, &report}};
    for (int n = 1; n <= last; ++n) {
        if (check_store_line(doc, n, repeat).warning != LineWarning::none) ++out.suspect;
        compile_store_line(n, lc);
    }
    out.unmatched = report.unmatched;
    out.ok = true;
    return out;
}

CompiledPage compile_page_file(const std::string& path) {
    errno = 0;
    const int fd = open_regular_file(path.c_str());
    if (fd < 0) {
        CompiledPage out;
        out.error = std::string("cannot open ") + path + ": " + file_error_text(errno != 0 ? errno : EINVAL);
        return out;
    }
    close(fd);
    LineStore doc;
    int last = 0;
    bool dropped = false;
    if (!read_page_store(path, doc, last, &dropped)) {
        CompiledPage out;
        out.error = "cannot read " + path;
        return out;
    }
    // What F7 compiles of the page a load gives: every record, but line 999,
    // the document end of a file that fills the store.
    CompiledPage out = compile_page_store(doc, std::min(last, LAST_SLOT - 1), path);
    out.dropped = dropped;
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
    if (over != nullptr) *over = count.over != PageOver::none;
    if (count.over != PageOver::none) return codes;
    codes.reserve(static_cast<size_t>(count.codes));
    const LineCompiler lc{&doc, &repeat, CodeSink{collect_code, ignore_unmatched, nullptr, &codes}};
    for (int n = first; n <= last; ++n) compile_store_line(n, lc);
    return codes;
}

bool read_page_store(const std::string& path, LineStore& doc, int& last, bool* dropped) {
    if (dropped != nullptr) *dropped = false;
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
        if (n == LAST_SLOT && dropped != nullptr) {
            unsigned char probe = 0;
            *dropped = read_full(fd, &probe, 1).count > 0;
        }
    }
    close(fd);
    return ok;
}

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
            const bool lit = s.kind == VTX_MOSAIC ? s.code != 0x20 : s.kind == VTX_TEXT && s.code != 0x20;
            if (lit) shown.set(static_cast<size_t>(r * VTX_COLS + c));
        }
    }
    return shown;
}
