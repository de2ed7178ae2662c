#include "screenlib/help_pager.h"

#include <cstdio>

#include "console/text_console.h"
#include "screenlib/window_stack.h"

constexpr int HELP_PAGES = 10;

// Alt-F1: pages through help1.scr .. help10.scr, one window at a time. Each
// page stays up while the pager waits for a key and is closed (the screen
// beneath restored) before the next one opens. The space bar turns the page;
// any other key ends the pager, so Escape does not end the program, Enter
// compiles nothing, and an extended key is taken whole (its scan code is not
// typed afterwards). A page that does not open shows nothing but still waits
// for its key.
void help_pager() {
    set_cursor(1, 24);
    for (int k = 1; k <= HELP_PAGES; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "help%d.scr", k);
        open_window(name);
        const int key = read_whole_key();
        close_window();
        if (key != ' ') break;
    }
}
