#pragma once
// A service's folder read whole: its description parsed, each page file
// compiled, and the description checked against them. What `vtxsrc service
// check` reports and `vtxsrc service build` writes.
#include <string>
#include <vector>

#include "editor/service/service_check.h"
#include "editor/service/service_model.h"
#include "editor/service/service_pages.h"

struct FolderPage {
    std::string name;
    CompiledPage page;
};

// A message about a file of the folder: the file's path and, for the
// description, the line (0: the whole file).
struct FolderMessage {
    std::string file;
    int line;
    std::string text;    // English, for vtxsrc
    std::string french;  // for the editor (UTF-8)
    std::string page;    // the page it is about, "" for none
    int row = 0;         // the cell of that page it is about (ServiceProblem)
    int col = 0;
};

struct ServiceFolder {
    std::string dir;
    bool read = false;  // the description was read and parsed without an error
    Service service;
    std::vector<FolderPage> pages;        // every page file, by name
    std::vector<FolderMessage> faults;    // parse errors, pages that fail to compile, check problems
    std::vector<FolderMessage> warnings;  // lines of pages that match no rule or are suspect
};

// The description is read up to this size; a larger one is refused.
constexpr size_t SERVICE_FILE_MAX = 1u << 20;

// Where the pages' lines come from: a page open in the editor gives its
// lines as they are being edited (true, `last` the last line to compile);
// false: its file.
using ServicePageSource = bool (*)(const std::string& path, LineStore& doc, int& last);

ServiceFolder read_service_folder(const std::string& dir, ServicePageSource source = nullptr);

// The compiled page named `name`, or nullptr.
const CompiledPage* folder_page(const ServiceFolder& f, const std::string& name);
