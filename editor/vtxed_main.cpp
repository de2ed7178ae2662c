// vtxed: a full-screen composer of videotex pages.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/terminal_console.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_store.h"
#include "editor/rescue.h"
#include "output/page_commands.h"
#include "output/serial_posix.h"
#include "videotex/vtx_preview.h"

namespace {
const char kUsage[] =
    "usage: vtxed [--help | --version]\n"
    "\n"
    "A full-screen composer of videotex pages. Each source line is compiled into\n"
    "terminal codes when Enter is pressed and sent to the terminal on COM1.\n"
    "\n"
    "Keys:\n"
    "  Enter        compile the line and go to the next one\n"
    "  Backspace    erase the character left of the cursor\n"
    "  arrows       move; PgUp/PgDn page through the document\n"
    "  F1 / F2      mark the first / last line of a block\n"
    "  F3 / F4      insert / delete a line\n"
    "  F5 / F6      initialise COM1 / COM2 (1200 baud, 7E1)\n"
    "  F7           compile the page into image.cod while sending it\n"
    "  F9 / F10     load / save a source file (.src); Escape or no name cancels\n"
    "  End          send the page and show its transmission time\n"
    "  Alt-F1       help pages (also Alt-1)\n"
    "  Alt-F2       replay image.cod (also Alt-2)\n"
    "  Alt-F4/F5/F6 move / copy / delete the marked block (also Alt-4/5/6)\n"
    "  Alt-F10      new document (also Alt-0)\n"
    "  Escape       quit (unsaved changes: vtxed-rescue-PID.src, named on exit)\n"
    "\n"
    "Settings (environment):\n"
    "  VTXED_COM1=PATH         COM1: a tty device (/dev/ttyUSB0), a FIFO or a file;\n"
    "                          unset, the built-in line\n"
    "  VTXED_COM2=PATH         COM2, the same way\n"
    "  VTXED_SCREEN_DUMP=FILE  before each key read, write the 4000-byte screen\n"
    "                          (character, attribute per cell) to FILE\n"
    "\n"
    "A terminal of at least 122 columns and 25 rows also shows, right of the\n"
    "editor, the page as a videotex terminal decodes the codes sent on COM1\n"
    "(with 26 rows, a status line: the line, the codes of the last command and\n"
    "their time). Narrower terminals: vtxview --follow PATH with VTXED_COM1=PATH.\n"
    "\n"
    "Files (current directory): morvalis (start-up screen), help1.scr..help10.scr,\n"
    "image.cod (compiled page), *.src (source files). The start-up screen and the\n"
    "help pages are also found beside the executable or in its share/vtxed.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("vtxed %s\n", VTXED_VERSION);
            return 0;
        }
        // Name the first argument that is wrong: an option followed by more is too long.
        const bool known = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
        std::fprintf(stderr, "vtxed: unexpected argument '%s'\nusage: vtxed [--help | --version]\n",
                     known ? argv[2] : argv[1]);
        return 2;
    }

    std::string error;
    if (!serial_ports_open(error)) {
        std::fprintf(stderr, "vtxed: %s\n", error.c_str());
        return 1;
    }
    if (!terminal_console_start(error)) {
        serial_ports_close();
        std::fprintf(stderr, "vtxed: %s\n", error.c_str());
        return 1;
    }
    // SIGHUP and SIGTERM end the program from the key wait or a long send;
    // the page in memory is written to a rescue file first, and an F7 pass
    // cut short leaves no temporary code file.
    terminal_set_terminate_hook([] {
        write_rescue_file();
        discard_pending_code_file();
    });
    reset_all_state();
    // The built-in terminal beside the PC screen, on terminals wide enough.
    preview_install();
    program_start();
    command_loop();
    // Escape quits without a question; unsaved changes go to a rescue file,
    // named once the terminal is back.
    const bool unsaved = document_changed() && last_text_line() > 0;
    const std::string rescued = rescue_on_quit();
    preview_uninstall();
    terminal_console_stop();
    serial_ports_close();
    if (!rescued.empty()) {
        std::fprintf(stderr, "vtxed: the unsaved page was written to %s\n", rescued.c_str());
    } else if (unsaved) {
        std::fprintf(stderr, "vtxed: the unsaved page could not be written to a rescue file\n");
    }
    return 0;
}
