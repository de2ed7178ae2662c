#include "editor/rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "console/error_reason.h"
#include "editor/edit_state.h"
#include "console/file_write.h"
#include "editor/line_store.h"
#include "editor/open_pages.h"

namespace {
// Everything lives in fixed buffers: the signal path may not allocate.
constexpr int MAX_PLACES = 4;
constexpr size_t PATH_CAP = PATH_MAX + 64;

struct Place {
    char dir[PATH_MAX];  // "" for the current directory
    char path[PATH_CAP];  // the file tried there
    int error;           // errno of the failure there, 0 when it took the file
};

enum Outcome { NOT_TRIED, BLANK, WRITTEN, FAILED };

Place g_places[MAX_PLACES];
int g_place_count = 0;
bool g_prepared = false;

// What the last rescue did with each open page.
struct PageRescue {
    int outcome;           // Outcome
    char path[PATH_CAP];   // the file written, when WRITTEN
    int errors[MAX_PLACES];  // each place's errno, when FAILED
};
PageRescue g_rescued[MAX_OPEN_PAGES];
volatile int g_rescue_pages = 0;  // pages the last rescue looked at
int g_first_written = -1;         // the page whose file rescue_write returns

// The painter's drawing at the way out (rescue_note_drawing), on the page
// shown then.
enum DrawingFate { NO_DRAWING, DRAWING_KEPT, DRAWING_REFUSED };
DrawingFate g_drawing = NO_DRAWING;
int g_drawing_first = 0;
int g_drawing_last = 0;
char g_drawing_why[128] = "";

// Appends `text` to the terminated string in `buf` of `cap` bytes, cutting it short if need be.
void append(char* buf, size_t cap, const char* text) {
    size_t len = std::strlen(buf);
    while (*text != '\0' && len + 1 < cap) buf[len++] = *text++;
    buf[len] = '\0';
}

// `text` appended as a name is quoted in messages: control characters
// escaped (see console/shown_text.h), with no allocation.
void append_shown(char* buf, size_t cap, const char* text) {
    static constexpr char HEX[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (; *p != '\0'; ++p) {
        const bool c1 = p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
        if (*p >= 0x20 && *p != 0x7F && !c1) {
            const char one[2] = {static_cast<char>(*p), '\0'};
            append(buf, cap, one);
            continue;
        }
        for (int k = 0; k < (c1 ? 2 : 1); ++k) {
            const unsigned char b = p[k];
            const char esc[5] = {'\\', 'x', HEX[b >> 4], HEX[b & 0xF], '\0'};
            append(buf, cap, b == 0x1B ? "\\e" : esc);
        }
        if (c1) ++p;
    }
}

void append_number(char* buf, size_t cap, unsigned long n) {
    char digits[24];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && i > 0);
    append(buf, cap, digits + i);
}

void add_place(const char* dir) {
    if (g_place_count >= MAX_PLACES || dir == nullptr) return;
    if (dir[0] != '\0' && std::strlen(dir) >= PATH_MAX) return;
    for (int i = 0; i < g_place_count; ++i)
        if (std::strcmp(g_places[i].dir, dir) == 0) return;
    Place& p = g_places[g_place_count++];
    p.dir[0] = '\0';
    append(p.dir, sizeof p.dir, dir);
    p.error = 0;
}

// Writes lines 1..last of `store` to p.path; on failure removes what it
// created and keeps errno in p.error.
bool write_at(Place& p, const LineStore& store, int last) {
    p.path[0] = '\0';
    if (p.dir[0] != '\0') {
        append(p.path, sizeof p.path, p.dir);
        if (p.dir[std::strlen(p.dir) - 1] != '/') append(p.path, sizeof p.path, "/");
    }
    append(p.path, sizeof p.path, "vtxed-rescue-");
    append_number(p.path, sizeof p.path, static_cast<unsigned long>(::getpid()));
    const size_t stem = std::strlen(p.path);

    // A taken name (a file left by an earlier process of the same id) is
    // never written over: "-2", "-3" and so on are tried after it.
    int fd = -1;
    for (unsigned long k = 1; k <= RESCUE_NAME_TRIES && fd < 0; ++k) {
        p.path[stem] = '\0';
        if (k > 1) {
            append(p.path, sizeof p.path, "-");
            append_number(p.path, sizeof p.path, k);
        }
        append(p.path, sizeof p.path, ".src");
        fd = ::open(p.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        p.error = errno;
        return false;
    }
    bool ok = true;
    for (int n = 1; n <= last && ok; ++n) ok = write_all(fd, store.slot[n], LINE_TEXT);
    ok = ok && g_file_layer.sync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        p.error = err != 0 ? err : EIO;
        ::unlink(p.path);
        return false;
    }
    p.error = 0;
    return true;
}


void write_line(int fd, const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        const ssize_t w = ::write(fd, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}
}  // namespace

void rescue_prepare() {
    g_drawing = NO_DRAWING;
    g_place_count = 0;
    add_place("");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') add_place(home);
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] != '\0') add_place(tmp);
    add_place("/tmp");
    g_prepared = true;
}

namespace {
int last_text_line_of(const LineStore& s) {
    for (int n = LAST_SLOT; n >= 1; --n)
        for (int i = 0; i < LINE_TEXT; ++i)
            if (s.slot[n][i] != ' ') return n;
    return 0;
}

// Keeps the open pages in rescue files: each changed one, and the page being
// edited also unchanged unless `only_changed` (a signal keeps any page with
// text, as a single page always was). Allocates nothing.
const char* rescue_pages(bool only_changed) {
    if (!g_prepared) {
        // Not prepared (no environment read yet): the current directory, then /tmp.
        g_place_count = 0;
        add_place("");
        add_place("/tmp");
    }
    const int saved_errno = errno;
    const int count = g_pages.count >= 1 && g_pages.count <= MAX_OPEN_PAGES ? g_pages.count : 1;
    g_first_written = -1;
    for (int i = 0; i < count; ++i) {
        PageRescue& r = g_rescued[i];
        const bool current = i == g_pages.current || count == 1;
        const LineStore& store = current ? g_lines : g_pages.page[i].lines;
        const bool changed = current ? g_edit.document_changed : g_pages.page[i].edit.document_changed;
        // The highest non-blank line, wherever last_line stands.
        const int last = last_text_line_of(store);
        r.outcome = NOT_TRIED;
        if (last == 0) r.outcome = BLANK;
        if (last == 0 || (!changed && (only_changed || !current))) continue;
        r.outcome = FAILED;
        for (int k = 0; k < g_place_count; ++k) {
            if (write_at(g_places[k], store, last)) {
                r.outcome = WRITTEN;
                r.path[0] = '\0';
                append(r.path, sizeof r.path, g_places[k].path);
                if (g_first_written < 0 || current) g_first_written = i;
                break;
            }
            r.errors[k] = g_places[k].error;
        }
    }
    g_rescue_pages = count;
    errno = saved_errno;
    return g_first_written >= 0 ? g_rescued[g_first_written].path : "";
}

// The page's name for the report of several pages: "page 2/3 b.src".
void append_page(char* buf, size_t cap, int i, int count) {
    append(buf, cap, "page ");
    append_number(buf, cap, static_cast<unsigned long>(i + 1));
    append(buf, cap, "/");
    append_number(buf, cap, static_cast<unsigned long>(count));
    const char* name = i == g_pages.current ? document_file_name()
                       : g_pages.page[i].file != nullptr ? g_pages.page[i].file->name.c_str()
                                                         : "";
    append(buf, cap, " ");
    append_shown(buf, cap, name[0] != '\0' ? name : "(sans nom)");
}
}  // namespace

const char* rescue_write() { return rescue_pages(false); }

void rescue_note_drawing(bool kept, int first, int last, const char* why) {
    g_drawing = kept ? DRAWING_KEPT : DRAWING_REFUSED;
    g_drawing_first = first;
    g_drawing_last = last;
    g_drawing_why[0] = '\0';
    append(g_drawing_why, sizeof g_drawing_why, why != nullptr ? why : "");
}

// In French, as the editor's screen speaks; error_reason is a table, safe
// in a signal handler.
void rescue_report(int fd) {
    static char line[MAX_PLACES * (PATH_CAP + 80) + 400];
    const int count = g_rescue_pages;
    for (int i = 0; i < count; ++i) {
        const PageRescue& r = g_rescued[i];
        // The painter's drawing belongs to the page shown.
        const DrawingFate drawing = count == 1 || i == g_pages.current ? g_drawing : NO_DRAWING;
        line[0] = '\0';
        if (r.outcome == WRITTEN) {
            append(line, sizeof line, "vtxed : ");
            if (count > 1) {
                append_page(line, sizeof line, i, count);
                append(line, sizeof line, " est gardée");
            } else {
                append(line, sizeof line, "la page est gardée");
            }
            if (drawing == DRAWING_KEPT) {
                append(line, sizeof line, ", avec le dessin du peintre en lignes ");
                append_number(line, sizeof line, static_cast<unsigned long>(g_drawing_first));
                append(line, sizeof line, " à ");
                append_number(line, sizeof line, static_cast<unsigned long>(g_drawing_last));
                append(line, sizeof line, ",");
            }
            append(line, sizeof line, " dans le fichier de secours ");
            append_shown(line, sizeof line, r.path);
            if (drawing == DRAWING_REFUSED) {
                append(line, sizeof line, ", sans le dessin du peintre (");
                append_shown(line, sizeof line, g_drawing_why);
                append(line, sizeof line, ")");
            }
        } else if (r.outcome == FAILED) {
            append(line, sizeof line, "vtxed : ");
            if (count > 1) append_page(line, sizeof line, i, count);
            append(line, sizeof line, count > 1 ? " est perdue : aucun fichier de secours n'a pu s'écrire (" :
                                                  "la page est perdue : aucun fichier de secours n'a pu s'écrire (");
            for (int k = 0; k < g_place_count; ++k) {
                if (k > 0) append(line, sizeof line, " ; ");
                append_shown(line, sizeof line, g_places[k].path);
                append(line, sizeof line, " : ");
                append(line, sizeof line, error_reason(r.errors[k]));
            }
            append(line, sizeof line, ")");
        } else {
            continue;
        }
        append(line, sizeof line, "\n");
        write_line(fd, line);
    }
}

std::string write_rescue_file() {
    rescue_prepare();
    return rescue_write();
}

std::string rescue_on_quit() {
    bool any = false;
    for (int i = 0; i < g_pages.count; ++i) any = any || page_changed(i);
    if (!any) return std::string();
    rescue_prepare();
    return rescue_pages(true);
}
