/*
 * Checks a folder of service pages, or builds it into an output folder holding one code file per
 * page and a service.json of links. Both verbs start with the same reading step, which prints the
 * folder's warnings and faults and ends the verb if there is a fault. The build then prepares the
 * page codes and the JSON in memory before it looks at the output folder, so a page that fails its
 * packing proof stops the build with the disk untouched. The summary is printed only after the
 * last file is in place.
 */
#include "vtxsrc/vtxsrc_service.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/file_write.h"
#include "console/shown_text.h"
#include "editor/service/service_build.h"
#include "editor/service/service_folder.h"
#include "vtxsrc/vtxsrc.h"

namespace {
// Names and quoted lines with their control characters escaped, newlines
// included: a name cannot fake a message line of its own.
std::string shown(const std::string& text) { return escape_controls(text); }

void print_messages(const std::vector<FolderMessage>& list, const char* kind, std::FILE* err) {
    for (const FolderMessage& m : list) {
        // Without a positive line number the message names the file alone: `a.src:12: text`
        // against `a.src: text`.
        if (m.line > 0)
            std::fprintf(err, "%s:%d: %s%s\n", shown(m.file).c_str(), m.line, kind, shown(m.text).c_str());
        else
            std::fprintf(err, "%s: %s%s\n", shown(m.file).c_str(), kind, shown(m.text).c_str());
    }
}

// The folder read and checked, its messages printed; false on a fault.
bool read_checked(const char* dir, ServiceFolder& f, std::FILE* err) {
    // Trailing slashes go, so `pages//` reads as `pages`; the size test keeps a lone `/` from
    // becoming an empty path.
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    f = read_service_folder(d);
    print_messages(f.warnings, "warning: ", err);
    print_messages(f.faults, "", err);
    // Only faults decide the result; a folder with nothing but warnings still passes.
    if (!f.faults.empty()) {
        std::fprintf(err, "vtxsrc: %s: %zu problem%s\n", shown(d).c_str(), f.faults.size(), f.faults.size() == 1 ? "" : "s");
        return false;
    }
    return true;
}
}  // namespace

int vtxsrc_service_check(const char* dir, std::FILE* out, std::FILE* err) {
    ServiceFolder f;
    if (!read_checked(dir, f, err)) return VTXSRC_FAILED;
    std::fprintf(out, "%s: %zu page%s, start page %s, no problem\n", shown(f.dir).c_str(), f.pages.size(),
                 f.pages.size() == 1 ? "" : "s", shown(f.service.start).c_str());
    return VTXSRC_OK;
}

int vtxsrc_service_build(const char* dir, const char* out_dir, bool pack, int baud, std::FILE* out, std::FILE* err) {
    ServiceFolder f;
    if (!read_checked(dir, f, err)) {
        std::fputs("vtxsrc: nothing written\n", err);
        return VTXSRC_FAILED;
    }
    std::vector<BuiltPage> built;
    for (const FolderPage& p : f.pages) {
        // A copy, so the page's own codes stay unchanged as the reference the packed ones are
        // proven against.
        BuiltPage b{p.name, p.page.codes};
        if (pack) {
            b.codes = g_vtxsrc_pack(p.page.codes.data(), p.page.codes.size(), VTX_PACK_KEEP_ORDER).codes;
            const VtxPackProof proof = vtx_pack_same(p.page.codes.data(), p.page.codes.size(), b.codes.data(), b.codes.size());
            if (!proof) {
                std::fprintf(err, "vtxsrc: %s/%s.src: the packed codes leave another state (%s); nothing written\n",
                             shown(f.dir).c_str(), shown(p.name).c_str(), proof.why.c_str());
                return VTXSRC_FAILED;
            }
        }
        built.push_back(std::move(b));
    }
    // Made from `built`, not from the folder's pages, so with `pack` it is given the packed codes.
    const std::string json = service_links_json(f.service, built);

    std::string o = out_dir;
    while (o.size() > 1 && o.back() == '/') o.pop_back();
    struct stat st;
    if (stat(o.c_str(), &st) != 0) {
        // Only a missing path leads to mkdir; after another stat error the test stops there and
        // errno still holds stat's reason for the message. mkdir makes one level: for `a/b`, `a`
        // must exist.
        if (errno != ENOENT || mkdir(o.c_str(), 0777) != 0) {
            std::fprintf(err, "vtxsrc: cannot make the folder %s: %s\n", shown(o).c_str(), std::strerror(errno));
            return VTXSRC_FAILED;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        std::fprintf(err, "vtxsrc: %s is not a folder\n", shown(o).c_str());
        return VTXSRC_FAILED;
    }
    // Prints its own message on failure, so the callers only have to return the status.
    const auto write = [&](const std::string& path, const void* data, size_t size) {
        ReplaceReport report;
        if (replace_file(path.c_str(), data, size, &report)) return true;
        std::fprintf(err, "vtxsrc: cannot write %s: %s\n", shown(path).c_str(), replace_failure_text(report).c_str());
        return false;
    };
    for (const BuiltPage& b : built)
        if (!write(o + "/" + b.name + ".vdt", b.codes.data(), b.codes.size())) return VTXSRC_FAILED;
    // Last, because a page that cannot be written returns above and leaves an existing
    // service.json as it was.
    if (!write(o + "/service.json", json.data(), json.size())) return VTXSRC_FAILED;

    uint64_t total = 0;
    for (const BuiltPage& b : built) total += b.codes.size();
    // The summary's seconds at the line's speed; service.json keeps 1200 baud, as its schema says.
    std::fprintf(out, "%s: %zu page%s, %llu codes, %.1f s at %d baud%s\n", shown(o).c_str(), built.size(),
                 built.size() == 1 ? "" : "s", static_cast<unsigned long long>(total), seconds_at(total, baud), baud,
                 pack ? " (packed)" : "");
    for (const BuiltPage& b : built)
        std::fprintf(out, "  %-20s %6zu codes %6.1f s\n", shown(b.name + ".vdt").c_str(), b.codes.size(),
                     seconds_at(b.codes.size(), baud));
    // An empty `from` means the slowest step is the connection itself, which has no page or key to
    // name.
    const ServiceStep slow = service_slowest_step(f.service, built, baud);
    if (slow.from.empty())
        std::fprintf(out, "slowest step: connection to %s, %.1f s\n", shown(slow.to).c_str(), slow.seconds);
    else
        std::fprintf(out, "slowest step: %s on %s to %s, %.1f s\n", shown(slow.key).c_str(), shown(slow.from).c_str(),
                     shown(slow.to).c_str(), slow.seconds);
    return VTXSRC_OK;
}
