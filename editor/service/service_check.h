#pragma once
// What a well-formed service description may still get wrong, checked against
// the pages of its folder: a link to a page that does not exist, a page
// nothing reaches from the start page, a page with an input zone and no
// Envoi, an input zone off the screen or over cells the page shows, a key
// bound twice on a page, a choice no reader can type into the page's zone.
#include <string>
#include <vector>

#include "compiler/line_cells.h"
#include "editor/service/service_model.h"

// A page file of the folder: its name and the cells its final screen shows
// (service_pages' shown_cells).
struct ServicePageFile {
    std::string name;
    CellSet shown;
};

struct ServiceProblem {
    int line;          // of the description; 0: about a page file the description does not name
    std::string page;  // the page it is about ("" for the description as a whole)
    std::string message;  // English, for vtxsrc
    std::string french;   // the same in French (UTF-8), for the editor
    int row = 0;          // a cell of the page the problem is about (row 0-24, column 1-40); 0, 0: none
    int col = 0;
};

// The problems, in the order of the description's lines (file problems last).
std::vector<ServiceProblem> check_service(const Service& s, const std::vector<ServicePageFile>& files);

// The pages reached from the start page through the links, the start page
// first, then in the order a reader meets them (breadth first).
std::vector<std::string> service_reached_pages(const Service& s);
