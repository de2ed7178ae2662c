#pragma once
// The service the page being edited belongs to, for the editor's service
// commands (Alt-F3 plays it, Alt-K checks it): the folder of the page's file
// holds its description, and the pages open in the editor count as they are
// being edited, the others as their files hold them.
#include <string>

#include "editor/line_store.h"

// The folder of the current page's file and the page's name in it; false
// when the page has no file NAME.src.
bool current_service_page(std::string& dir, std::string& name);

// The lines of the page file `path` when it is open in the editor (true,
// `last` the last line End sends); false otherwise. A ServicePageSource.
bool open_page_lines(const std::string& path, LineStore& doc, int& last);

// Goes to the page of file `path`: the open one, else opened in a page of
// its own. False (and a message) when it cannot be.
bool go_to_page_file(const std::string& path);
