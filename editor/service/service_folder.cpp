/*
 * Loads a service folder: reads and parses the description, compiles each page of the folder, then
 * checks the two against each other. Faults and warnings pile up in the returned ServiceFolder, so
 * a page that does not compile does not hide the others. An unreadable description or folder ends
 * the work early. Parse errors let the pages compile but stop before the check.
 */
#include "editor/service/service_folder.h"

#include <unistd.h>

#include <cerrno>

#include "console/file_write.h"

namespace {
// The whole description, or false with `why`.
bool read_description(const std::string& path, std::string& text, std::string& why) {
    // Cleared so that a failed open which sets no errno is reported as EINVAL, not with a stale
    // code.
    errno = 0;
    const int fd = open_regular_file(path.c_str());
    if (fd < 0) {
        why = std::string("cannot open it: ") + file_error_text(errno != 0 ? errno : EINVAL);
        return false;
    }
    // One byte more than the limit: a file of exactly SERVICE_FILE_MAX bytes is accepted, while a
    // longer one shows itself by filling the extra byte.
    std::string data(SERVICE_FILE_MAX + 1, '\0');
    const ReadResult r = read_full(fd, reinterpret_cast<unsigned char*>(data.data()), data.size());
    // Saved before close, which may change errno.
    const int err = errno;
    close(fd);
    if (r.failed) {
        why = std::string("cannot read it: ") + file_error_text(err != 0 ? err : EIO);
        return false;
    }
    if (r.count > SERVICE_FILE_MAX) {
        why = "larger than " + std::to_string(SERVICE_FILE_MAX) + " bytes";
        return false;
    }
    data.resize(r.count);
    text = std::move(data);
    return true;
}
}  // namespace

ServiceFolder read_service_folder(const std::string& dir, ServicePageSource source) {
    ServiceFolder f;
    f.dir = dir;
    const std::string desc = dir + "/" + SERVICE_FILE;
    std::string text, why;
    if (!read_description(desc, text, why)) {
        f.faults.push_back({desc, 0, why, "illisible", ""});
        return f;
    }
    ServiceParse parsed = parse_service(text);
    for (const ServiceError& e : parsed.errors)
        f.faults.push_back({desc, e.line, e.message, "ligne illisible (vtxsrc service check la d\u00e9taille)", ""});
    f.service = std::move(parsed.service);
    std::vector<std::string> names;
    if (!service_folder_pages(dir, names, why)) {
        f.faults.push_back({dir, 0, why, "dossier illisible", ""});
        return f;
    }
    std::vector<ServicePageFile> files;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name + ".src";
        LineStore doc;
        int last = 0;
        // The source, if there is one, is asked first and fills doc and last. When it is null or
        // returns false, the page is compiled from its file instead.
        FolderPage p{name, source != nullptr && source(path, doc, last) ? compile_page_store(doc, last, path)
                                                                         : compile_page_file(path)};
        if (!p.page.ok) {
            f.faults.push_back({path, 0, p.page.error, "ne se compile pas", name});
        } else {
            // Warnings are gathered only for a page that compiled, and they do not keep the folder
            // from counting as read.
            if (p.page.dropped)
                f.warnings.push_back({path, 0, "more than 999 records: the lines past 999 are left out",
                                      "plus de 999 lignes", name});
            if (p.page.unmatched > 0)
                f.warnings.push_back({path, 0,
                                      std::to_string(p.page.unmatched) +
                                          " line(s) match no rule (vtxsrc compile names them)",
                                      std::to_string(p.page.unmatched) + " ligne(s) non comprise(s)", name});
            if (p.page.suspect > 0)
                f.warnings.push_back({path, 0,
                                      std::to_string(p.page.suspect) + " suspect line(s) (vtxsrc compile names them)",
                                      std::to_string(p.page.suspect) + " ligne(s) suspecte(s)", name});
        }
        // A page that does not compile still exists: links to it are not the fault.
        files.push_back({name, p.page.ok ? shown_cells(p.page.codes) : CellSet{}});
        // Must stay after the shown cells are taken, since the move empties p.
        f.pages.push_back(std::move(p));
    }
    // The check needs a complete description: a link lost to a parse error could make a page look
    // unreached.
    if (!parsed.errors.empty()) return f;
    // Set even if pages failed to compile or the check below finds problems, so callers must look
    // at faults as well.
    f.read = true;
    for (const ServiceProblem& pr : check_service(f.service, files))
        f.faults.push_back(
            {pr.line != 0 ? desc : dir + "/" + pr.page + ".src", pr.line, pr.message, pr.french, pr.page, pr.row, pr.col});
    return f;
}

// Also returns a page that did not compile, so test its ok before using the codes. The pointer
// goes into f.pages and lasts only as long as that vector is unchanged.
const CompiledPage* folder_page(const ServiceFolder& f, const std::string& name) {
    for (const FolderPage& p : f.pages)
        if (p.name == name) return &p.page;
    return nullptr;
}
