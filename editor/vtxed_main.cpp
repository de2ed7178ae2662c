// vtxed: a full-screen composer of videotex pages.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "console/error_reason.h"
#include "console/shown_text.h"
#include "console/terminal_console.h"
#include "console/terminal_signals.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "editor/key_table.h"
#include "editor/open_pages.h"
#include "console/file_write.h"
#include "editor/painter.h"
#include "editor/preview.h"
#include "editor/rescue.h"
#include "editor/source_file.h"
#include "output/page_commands.h"
#include "output/serial_posix.h"

namespace {
const char kUsageLine[] = "usage : vtxed [PAGE.src... | DOSSIER] | --help | --version\n";
const char kUsageHead[] =
    "usage: vtxed [PAGE.src... | DIR] | --help | --version\n"
    "\n"
    "A full-screen composer of videotex pages. Each source line is compiled into\n"
    "terminal codes when Enter is pressed and sent to the terminal on COM1.\n"
    "With PAGE.src it starts with that source file loaded, as F9 loads it (a\n"
    "file name without a full stop gets .src, whatever its directories hold);\n"
    "with several, or a folder DIR (its .src pages), each is open in a page of\n"
    "its own, 16 at most. A page that cannot be read ends it\n"
    "at once with status 1. Text lines send French accents: see vtxed(1).\n"
    "\n"
    "Keys:\n";
// Between the two: the keys, from the key table.
const char kUsageTail[] =
    "\n"
    "Settings (environment):\n"
    "  VTXED_COM1=PATH         COM1: a tty device (/dev/ttyUSB0), a FIFO or a file;\n"
    "                          unset, the built-in line\n"
    "  VTXED_COM2=PATH         COM2, the same way\n"
    "  VTXED_COM1_SPEED=BAUD   at start, COM1 and its terminal at 300, 1200, 4800\n"
    "                          or 9600 baud; auto: the speed the terminal answers at\n"
    "  VTXED_BUILTIN_MODEL=M   the built-in line's terminal answers as a Minitel\n"
    "                          1B (the default), 2, or 1 (answers nothing)\n"
    "  VTXED_SCREEN_DUMP=FILE  before each key read, write the 4000-byte screen\n"
    "                          (character, attribute per cell) to FILE\n"
    "\n"
    "The terminal must have at least 80x24 cells (80x25 for the painter); a\n"
    "smaller one shows a notice, and keys do nothing there but Ctrl-Z.\n"
    "A terminal of 26 rows or more shows a status row under the editor: the line,\n"
    "the column, the file (with * while the page differs from it), and what the\n"
    "line under the cursor sends or why it is not understood.\n"
    "A terminal of at least 122 columns and 25 rows also shows, right of the\n"
    "editor, the page as a videotex terminal decodes the codes sent on COM1\n"
    "(with 26 rows, a status line: the line, the codes of the last command and\n"
    "their time). Narrower terminals: vtxview --follow PATH with VTXED_COM1=PATH.\n"
    "\n"
    "Files (current directory): morvalis (start-up screen), help1.scr..help10.scr,\n"
    "image.cod (compiled page), *.src (source files). The start-up screen and the\n"
    "help pages are also found beside the executable or in its share/vtxed.\n";
}  // namespace

namespace {
int run_session(const std::vector<std::string>& pages);
void end_after_fault(const char* why);
}  // namespace

namespace {
// The .src pages of a folder (regular files), sorted by name, as paths in it.
bool folder_pages(const std::string& dir, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return false;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        const std::string f = e->d_name;
        if (f.size() <= 4 || f.compare(f.size() - 4, 4, ".src") != 0) continue;
        const std::string path = dir + (dir.back() == '/' ? "" : "/") + f;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(path);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    out.insert(out.end(), names.begin(), names.end());
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsageHead, stdout);
        std::fputs(key_help_text().c_str(), stdout);
        std::fputs(kUsageTail, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vtxed %s\n", VTXED_VERSION);
        return 0;
    }
    // The pages to start with: every argument that is no option, or any name
    // after "--"; a folder stands for its .src pages.
    std::vector<std::string> named;
    bool names_only = false;
    for (int i = 1; i < argc; ++i) {
        if (!names_only && std::strcmp(argv[i], "--") == 0) {
            names_only = true;
            continue;
        }
        if (!names_only && argv[i][0] == '-') {
            std::fprintf(stderr, "vtxed : argument inattendu : '%s'\n%s", escape_controls(argv[i]).c_str(), kUsageLine);
            return 2;
        }
        named.push_back(argv[i]);
    }
    if (names_only && named.empty()) {
        std::fprintf(stderr, "vtxed : -- doit être suivi du nom d'une page\n%s", kUsageLine);
        return 2;
    }

    // Each page is named as at F9's prompt (add_default_extension); it must be
    // readable before the terminal is taken over; they are loaded once the
    // start-up screen is up, as F9 would load them.
    std::vector<std::string> pages;
    for (const std::string& arg : named) {
        struct stat st;
        if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const size_t before = pages.size();
            if (!folder_pages(arg, pages) || pages.size() == before) {
                std::fprintf(stderr, "vtxed : lecture impossible de %s : un dossier sans page .src\n",
                             escape_controls(arg).c_str());
                return 1;
            }
            continue;
        }
        if (arg.size() >= NAME_INPUT_CAPACITY) {
            std::fprintf(stderr, "vtxed : %s : nom trop long\n", escape_controls(arg).c_str());
            return 1;
        }
        char name[NAME_BUFFER_SIZE] = {};
        std::memcpy(name, arg.data(), arg.size());
        add_default_extension(name, sizeof name);
        pages.push_back(name);
    }
    if (pages.size() > static_cast<size_t>(MAX_OPEN_PAGES)) {
        std::fprintf(stderr, "vtxed : %zu pages : %d au plus sont ouvertes à la fois\n", pages.size(), MAX_OPEN_PAGES);
        return 1;
    }
    for (const std::string& name : pages) {
        errno = 0;
        const int fd = open_regular_file(name.c_str());
        if (fd < 0) {
            // EINVAL: a FIFO, a device or a socket, which F9 does not read either.
            std::fprintf(stderr, "vtxed : lecture impossible de %s : %s\n", escape_controls(name).c_str(),
                         errno == 0 || errno == EINVAL ? "pas un fichier ordinaire" : error_reason(errno));
            return 1;
        }
        close(fd);
    }

    std::string error;
    if (!serial_ports_open(error)) {
        std::fprintf(stderr, "vtxed : %s\n", escape_controls(error).c_str());
        return 1;
    }
    if (!terminal_console_start(error)) {
        serial_ports_close();
        std::fprintf(stderr, "vtxed : %s\n", escape_controls(error).c_str());
        return 1;
    }
    try {
        return run_session(pages);
    } catch (const std::bad_alloc&) {
        end_after_fault("mémoire épuisée");
    } catch (const std::exception& e) {
        end_after_fault((std::string("erreur interne : ") + e.what()).c_str());
    } catch (...) {
        end_after_fault("erreur interne");
    }
    return 1;
}

namespace {
// The editor from the start-up screen to Escape, once the terminal is taken.
int run_session(const std::vector<std::string>& pages) {
    // A hang-up, SIGTERM or any other signal that ends the program: the page
    // in memory goes to a rescue file first, an F7 pass cut short leaves no
    // temporary code file, and once the terminal is restored one line on
    // standard error says where the page went.
    rescue_prepare();
    terminal_set_terminate_hook(
        [] {
            // A fault's handler may only write what is there.
            if (g_term_signals.fault == 0) painter_keep_for_rescue();
            rescue_write();
            discard_pending_code_file();
        },
        [] { rescue_report(STDERR_FILENO); });
    reset_all_state();
    // The built-in terminal beside the PC screen, on terminals wide enough.
    preview_install();
    program_start();
    // Each page named in a page of its own; undo stops at the page loaded.
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) open_blank_page();
        load_named_source(pages[i].c_str());
        reset_history();
        // Beside others, the built-in terminal shows each page as it draws.
        if (pages.size() > 1) show_page_on_terminal();
    }
    switch_to_page(0);
    command_loop();
    // Escape quits without a question; unsaved changes go to a rescue file,
    // and once the terminal is back one line names it (or says why none could
    // be written). An unchanged page writes and says nothing.
    rescue_on_quit();
    preview_uninstall();
    terminal_console_stop();
    serial_ports_close();
    rescue_report(STDERR_FILENO);
    return 0;
}

// A shortage of memory or another exception ends the editor as a signal
// does: the page goes to a rescue file and no temporary code file stays,
// the terminal is given back, and then standard error names the rescue file
// and says why the editor ended.
void end_after_fault(const char* why) {
    try {
        painter_keep_for_rescue();
    } catch (...) {
        // Short of memory again: the page goes without the drawing.
    }
    rescue_write();
    discard_pending_code_file();
    preview_uninstall();
    terminal_console_stop();
    serial_ports_close();
    rescue_report(STDERR_FILENO);
    std::fprintf(stderr, "vtxed : %s\n", escape_controls(why).c_str());
}
}  // namespace
