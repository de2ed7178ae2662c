#pragma once
// Alt-K: the service the current page belongs to, checked as `vtxsrc service
// check` checks it (the open pages as they are being edited): its problems
// listed over the editor's screen, in French, with the file and line of
// each; the arrows pick one and Enter goes to the page it is about (opened
// in a page of its own when it is not open). A service without a problem
// says so on the message row.
void list_service_problems();

#include <string>
#include <utility>
#include <vector>

// The rows that list shows for the current page's service, as UTF-8 text
// ("service.txt:5  la zone de saisie de menu ..."); empty when it has no
// problem or the page belongs to no service.
std::vector<std::string> service_problem_rows();

// The problems of the service that a line of the page being edited causes
// (an input zone over the cells it draws: the line that last changed the
// cell), as (line, French reason); Alt-N goes through them with the page's
// own problem lines.
std::vector<std::pair<int, std::string>> service_problem_lines_here();
