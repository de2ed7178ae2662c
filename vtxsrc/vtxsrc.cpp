#include "output/line_params.h"
#include "vtxsrc/vtxsrc.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "compiler/drawing.h"
#include "compiler/explain_line.h"
#include "compiler/import.h"
#include "compiler/line_cells.h"
#include "compiler/line_checks.h"
#include "compiler/page_count.h"
#include "compiler/picture.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "console/file_write.h"
#include "console/shown_text.h"
#include "editor/line_store.h"
#include "editor/source_file.h"
#include "editor/source_listing.h"
#include "output/output_channel.h"
#include "output/page_commands.h"
#include "videotex/vtx_pack.h"
#include "videotex/vtx_picture.h"
#include "vtxsrc/vtxsrc_service.h"

#ifndef VTXED_VERSION
#define VTXED_VERSION "dev"
#endif

namespace {
// The options a verb may take.
enum Option : unsigned {
    OPT_OUTPUT = 1,  // -o FILE
    OPT_STRICT = 2,  // --strict
    OPT_STATS = 4,   // --stats
    OPT_PACK = 8,    // --keep-order | --redraw
    OPT_MAP = 16,    // --map
    OPT_PAGES_PACK = 32,  // --pack (service build)
    OPT_BAUD = 64,   // --baud N
    OPT_PICTURE = 128,    // --at ROW,COL --size ROWS,COLS --dither (picture)
};

struct Args {
    const char* input = nullptr;
    const char* output = nullptr;  // nullptr: standard output
    bool strict = false;
    bool stats = false;
    bool map = false;
    bool pack_pages = false;
    int pack_mode = -1;  // VtxPackMode; -1: not given
    int baud = 1200;     // the line speed of the time figures
    int at_row = 1, at_col = 1;  // picture: the area's top left cell
    int rows = 0, cols = 0;      // picture: its size (0: to the screen's edge)
    bool dither = false;
};

struct Io {
    std::FILE* out;
    std::FILE* err;
};

struct Verb {
    const char* name;
    const char* usage;  // arguments after the verb
    const char* help;   // one or more lines, each indented by 6 in the help text
    unsigned options;
    int (*run)(const Args&, Io&);
};

int run_compile(const Args& a, Io& io);
int run_list(const Args& a, Io& io);
int run_records(const Args& a, Io& io);
int run_import(const Args& a, Io& io);
int run_pack(const Args& a, Io& io);
int run_service_check(const Args& a, Io& io);
int run_service_build(const Args& a, Io& io);
int run_picture(const Args& a, Io& io);

// The verbs, in the order the help text lists them.
const Verb VERBS[] = {
    {"compile", "PAGE.src [-o OUT] [--strict] [--stats] [--baud N] [--map]",
     "the codes F7 would write for the page, to OUT or standard output. Each\n"
     "line that earns three beeps in the editor is reported on standard error\n"
     "as PAGE.src:LINE: [text] why, each suspect line (fields the terminal\n"
     "cannot mean: POS 05 41, REP 64, a FIL colour X ...; its codes are sent\n"
     "as written) as PAGE.src:LINE: warning: [text] why; --strict makes\n"
     "either a failure.\n"
     "--stats: the code count and the time at 1200 baud (--baud N: at N,\n"
     "one of 300, 1200, 4800, 9600), on standard error.\n"
     "A page whose pass would send more than 16,777,216 codes (39 hours at\n"
     "1200 baud) or compile more than 4,194,304 lines (repeats included) is\n"
     "refused before anything is written, naming the line; so do F7 and End.\n"
     "--map: instead of the codes, for each cell of the final screen the source\n"
     "line that last changed it (0: none), as JSON {\"rows\": 25 rows of 40},\n"
     "row 00 first",
     OPT_OUTPUT | OPT_STRICT | OPT_STATS | OPT_BAUD | OPT_MAP, run_compile},
    {"list", "PAGE.src [-o OUT]",
     "the page as UTF-8 text, one line per record, trailing spaces cut;\n"
     "PAGE.src may be - (standard input)",
     OPT_OUTPUT, run_list},
    {"records", "PAGE.txt [-o PAGE.src]",
     "the reverse of list: each text line (at most 25 characters, at most 999\n"
     "lines) becomes a 25-byte record; PAGE.txt may be - (standard input)",
     OPT_OUTPUT, run_records},
    {"import", "PAGE.vdt [-o PAGE.src]",
     "a code file (the bytes a page sends, an image.cod) as source lines whose\n"
     "codes draw the same screen: keywords, POS, REP, FIL, # mosaics and text\n"
     "lines, byte for byte but for the eighth bit the terminal never sees (a\n"
     "photo keeps all eight, in raw text lines: ' and its bytes as they are). A\n"
     "page that needs more than 998 lines (the most F7 compiles of a loaded\n"
     "page) fails; one that fits only packed is named on standard error.\n"
     "The name is taken as given; PAGE.vdt may be - (standard input)",
     OPT_OUTPUT, run_import},
    {"pack", "[--keep-order | --redraw] [--baud N] IN [-o OUT]",
     "a code file (IN may be -) rewritten in fewer codes, leaving the built-in\n"
     "terminal in exactly the same state: every cell of rows 00-24, the cursor,\n"
     "page/roll mode, the whole-screen mask, downloaded glyphs. --keep-order\n"
     "(the default): the page builds up in its own order, redundant codes left\n"
     "out; --redraw: the final screen drawn afresh in the cheapest order found.\n"
     "Both are decoded and compared before anything is written; a difference\n"
     "is a failure. A page the mode cannot rewrite gets the other mode's\n"
     "result, else its own codes, and a note. Codes the terminal model does not act on (protocol\n"
     "sequences other than roll, keyboard codes) stay in place and in order;\n"
     "so do photo messages (ESC 0x70 ...), byte for byte, eight bits each,\n"
     "which the comparison checks too.\n"
     "IN may hold up to 16 MiB (16,777,216 codes); the packer then needs at\n"
     "most about four bytes of memory for each code of IN and a few screens,\n"
     "and its time grows in step with IN.\n"
     "Standard error: IN codes -> OUT codes (-x %), y s saved at 1200 baud\n"
     "(--baud N: at N, one of 300, 1200, 4800, 9600)",
     OPT_OUTPUT | OPT_PACK | OPT_BAUD, run_pack},
    {"service check", "DIR",
     "the service of folder DIR: its description DIR/service.txt (see\n"
     "vtxsrc(1)) and its pages DIR/NAME.src. Reports, by file and line, a\n"
     "line the description cannot say, a page that does not compile, a link\n"
     "to a page that does not exist, a page nothing reaches from the start\n"
     "page, a page with an input zone and no Envoi, an input zone off the\n"
     "screen or over cells the page shows, a key bound twice on a page, a\n"
     "choice longer than the zone. Lines that match no rule are warnings.\n"
     "Status 1 on any problem",
     0, run_service_check},
    {"service build", "DIR -o OUT [--pack] [--baud N]",
     "the service of DIR, once it checks clean: each page compiled as\n"
     "compile does into OUT/NAME.vdt (--pack: packed as pack --keep-order\n"
     "packs and proves it), the links as OUT/service.json (its schema is in\n"
     "vtxsrc(1); its seconds at 1200 baud); OUT is made when missing.\n"
     "Standard output: the pages, their codes and seconds at 1200 baud\n"
     "(--baud N: at N, one of 300, 1200, 4800, 9600), and the slowest step a\n"
     "reader can take",
     OPT_OUTPUT | OPT_PAGES_PACK | OPT_BAUD, run_service_build},
    {"picture", "IN.png [-o OUT.src] [--at ROW,COL] [--size ROWS,COLS] [--dither] [--baud N]",
     "a PNG picture as mosaics: scaled to the blocks of the area (from cell\n"
     "ROW,COL, 1,1 by default, ROWS rows of COLS cells, to the screen's edge by\n"
     "default; two blocks a cell across, three down), each cell given the two\n"
     "of the eight colours that draw its six blocks best; --dither passes each\n"
     "block's error on to its neighbours. The source is EFFACE and the drawing\n"
     "the painter would write for those cells, proved on the built-in terminal.\n"
     "Standard error: the cells, the codes and seconds at 1200 baud (--baud N:\n"
     "at N, one of 300, 1200, 4800, 9600), and the error against the picture\n"
     "(RGB distance of a block, 0-441, per cell)",
     OPT_OUTPUT | OPT_PICTURE | OPT_BAUD, run_picture},
};

const char HELP_TAIL[] =
    "A file name without a full stop gets .src, whatever its directories hold,\n"
    "as vtxed PAGE takes it (compile, list).\n"
    "Results go to standard output (also with -o -) unless -o names a file,\n"
    "which is replaced through a temporary file and a rename; nothing is\n"
    "written on a failure. A character device (-o /dev/null) is written as it\n"
    "is; a FIFO or a directory is refused.\n"
    "After -- every argument is a name (for a name that starts with a dash).\n"
    "list, records, import and pack read at most 16 MiB (16,777,216 bytes);\n"
    "a larger input is refused. compile reads the 999 lines the editor loads.\n"
    "\n"
    "list and records write each byte as its code page 437 glyph in UTF-8:\n"
    "0x20-0x7E as themselves, 0x80-0xFF as the PC shows them (0x82 e acute,\n"
    "0xB3 a box line), 0x01-0x1F and 0x7F as the PC's symbols (0x1B an arrow,\n"
    "0x7F a house), and 0x00 as U+2400. Every byte has its own glyph, so\n"
    "list then records gives back the same file byte for byte.\n"
    "\n"
    "Exit status: 0 success, 1 failure (the message names the file and line),\n"
    "2 bad use.\n";

constexpr size_t MAX_INPUT = 16u << 20;  // far above any page: 999 records are 24,975 bytes

void print_usage_lines(std::FILE* f) {
    for (const Verb& v : VERBS) std::fprintf(f, "usage: vtxsrc %s %s\n", v.name, v.usage);
}

// One verb's usage line and help, for "vtxsrc VERB --help".
void print_verb_help(const Verb& v, std::FILE* f) {
    std::fprintf(f, "usage: vtxsrc %s %s\n      ", v.name, v.usage);
    for (const char* p = v.help; *p != '\0'; ++p) {
        std::fputc(*p, f);
        if (*p == '\n') std::fputs("      ", f);
    }
    std::fputs("\n", f);
}

void print_help(std::FILE* f) {
    std::fputs("usage: vtxsrc VERB ARGS... | VERB --help | --help | --version\n\n"
               "The source language of vtxed outside the editor.\n\n",
               f);
    for (const Verb& v : VERBS) {
        std::fprintf(f, "  vtxsrc %s %s\n      ", v.name, v.usage);
        for (const char* p = v.help; *p != '\0'; ++p) {
            std::fputc(*p, f);
            if (*p == '\n') std::fputs("      ", f);
        }
        std::fputs("\n", f);
    }
    std::fputs("\n", f);
    std::fputs(HELP_TAIL, f);
}

// A name or a text as a message quotes it: every control character
// escaped, newlines included, so a name cannot fake a line of its own (the
// stream of messages keeps only the newline that ends each one).
std::string shown(const std::string& text) { return escape_controls(text); }

int bad_use(Io& io, const std::string& what, const Verb* verb) {
    std::fprintf(io.err, "vtxsrc: %s\n", shown(what).c_str());
    if (verb != nullptr)
        std::fprintf(io.err, "usage: vtxsrc %s %s\n", verb->name, verb->usage);
    else
        print_usage_lines(io.err);
    return VTXSRC_BAD_USE;
}

// parse_args' answer when it has shown the verb's help: nothing to run.
constexpr int VTXSRC_HELP_SHOWN = -1;

// Parses the arguments after the verb; returns 0, VTXSRC_HELP_SHOWN or VTXSRC_BAD_USE.
// After "--" every argument is a name, so a file may start with a dash.
int parse_args(const Verb& v, int argc, const char* const* argv, Args& a, Io& io) {
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options) {
            if (a.input != nullptr) return bad_use(io, "unexpected argument '" + arg + "'", &v);
            a.input = argv[i];
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help" || arg == "-h") {
            print_verb_help(v, io.out);
            return VTXSRC_HELP_SHOWN;
        } else if (arg == "-o" && (v.options & OPT_OUTPUT) != 0) {
            if (i + 1 >= argc) return bad_use(io, "-o needs a file name", &v);
            if (a.output != nullptr) return bad_use(io, "-o given twice", &v);
            a.output = argv[++i];
        } else if (arg == "--strict" && (v.options & OPT_STRICT) != 0) {
            a.strict = true;
        } else if (arg == "--stats" && (v.options & OPT_STATS) != 0) {
            a.stats = true;
        } else if (arg == "--baud" && (v.options & OPT_BAUD) != 0) {
            const std::string n = i + 1 < argc ? argv[i + 1] : "";
            if (n != "300" && n != "1200" && n != "4800" && n != "9600")
                return bad_use(io, "--baud takes 300, 1200, 4800 or 9600", &v);
            a.baud = std::stoi(n);
            ++i;
        } else if (arg == "--pack" && (v.options & OPT_PAGES_PACK) != 0) {
            a.pack_pages = true;
        } else if (arg == "--map" && (v.options & OPT_MAP) != 0) {
            a.map = true;
        } else if ((arg == "--at" || arg == "--size") && (v.options & OPT_PICTURE) != 0) {
            int x = 0, y = 0;
            char end = 0;
            if (i + 1 >= argc || std::sscanf(argv[i + 1], "%d,%d%c", &x, &y, &end) != 2 || x < 1 || y < 1 || x > 40 ||
                y > 40)
                return bad_use(io, arg + " needs two numbers, as 5,10", &v);
            ++i;
            (arg == "--at" ? a.at_row : a.rows) = x;
            (arg == "--at" ? a.at_col : a.cols) = y;
        } else if (arg == "--dither" && (v.options & OPT_PICTURE) != 0) {
            a.dither = true;
        } else if ((arg == "--keep-order" || arg == "--redraw") && (v.options & OPT_PACK) != 0) {
            const int mode = arg == "--redraw" ? VTX_PACK_REDRAW : VTX_PACK_KEEP_ORDER;
            if (a.pack_mode >= 0 && a.pack_mode != mode)
                return bad_use(io, "--keep-order and --redraw exclude each other", &v);
            a.pack_mode = mode;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return bad_use(io, std::string(v.name) + " takes no option " + arg, &v);
        } else if (a.input != nullptr) {
            return bad_use(io, "unexpected argument '" + arg + "'", &v);
        } else {
            a.input = argv[i];
        }
    }
    if (a.input == nullptr)
        return bad_use(io, std::string(v.name) + (v.usage[0] == 'D' ? " needs a folder" : " needs an input file"), &v);
    return 0;
}

// The name as vtxed PAGE takes it: ".src" added when the file name (after
// the last slash) has no full stop; "-" (standard input) stays as it is.
std::string source_name(const char* name) {
    std::string s = name;
    if (s == "-") return s;
    std::vector<char> buf(s.size() + 5, '\0');
    std::memcpy(buf.data(), s.c_str(), s.size());
    add_default_extension(buf.data(), buf.size());
    return buf.data();
}

// The file layer refuses a FIFO, a device or a socket with EINVAL.
std::string reason() { return file_error_text(errno != 0 ? errno : EINVAL); }

// The whole of a regular file (or of standard input for "-").
bool read_input(const std::string& name, std::vector<unsigned char>& data, Io& io) {
    const bool from_stdin = name == "-";
    errno = 0;
    const int fd = from_stdin ? STDIN_FILENO : open_regular_file(name.c_str());
    if (fd < 0) {
        std::fprintf(io.err, "vtxsrc: cannot open %s: %s\n", shown(name).c_str(), reason().c_str());
        return false;
    }
    data.clear();
    bool ok = true;
    unsigned char chunk[1 << 16];
    for (;;) {
        const ReadResult r = read_full(fd, chunk, sizeof chunk);
        data.insert(data.end(), chunk, chunk + r.count);
        if (r.failed) {
            std::fprintf(io.err, "vtxsrc: cannot read %s: %s\n", shown(name).c_str(), std::strerror(errno));
            ok = false;
            break;
        }
        if (data.size() > MAX_INPUT) {
            std::fprintf(io.err, "vtxsrc: %s: larger than %zu bytes\n", shown(name).c_str(), MAX_INPUT);
            ok = false;
            break;
        }
        if (r.count < sizeof chunk) break;
    }
    if (!from_stdin) close(fd);
    return ok;
}

// The result, to the file named by -o (replaced atomically) or standard output
// (no -o, or "-o -").
bool write_output(const Args& a, const unsigned char* data, size_t size, Io& io) {
    if (a.output == nullptr || std::strcmp(a.output, "-") == 0) {
        if (size > 0 && std::fwrite(data, 1, size, io.out) != size) {
            std::fprintf(io.err, "vtxsrc: cannot write to standard output\n");
            return false;
        }
        if (std::fflush(io.out) != 0) {
            std::fprintf(io.err, "vtxsrc: cannot write to standard output: %s\n", std::strerror(errno));
            return false;
        }
        return true;
    }
    ReplaceReport report;
    // A character device (-o /dev/null) is written as it is.
    if (!replace_file(a.output, data, size, &report, REPLACE_DEVICES)) {
        std::fprintf(io.err, "vtxsrc: cannot write %s: %s (nothing written)\n", shown(a.output).c_str(),
                     replace_failure_text(report).c_str());
        return false;
    }
    return true;
}

// A line of the store as the listing shows it, trailing spaces cut.
std::string line_listing(int n) {
    unsigned char text[LINE_TEXT];
    for (int i = 0; i < LINE_TEXT; ++i) text[i] = line_char(n, i);
    std::string s = records_to_listing(text, LINE_TEXT);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// The lines of a compile pass that matched no rule, each reported once, and
// the suspect ones (check_line) with their warning.
struct CompileReport {
    std::vector<int> lines;  // in the order met
    std::set<int> seen;
    std::vector<std::pair<int, LineCheck>> suspect;  // in line order
};

void collect_unmatched(void* ctx, int line, int) {
    auto* r = static_cast<CompileReport*>(ctx);
    // Line slot 0 is replayed only by an end marker with no start marker
    // before it, which is reported as a suspect line instead.
    if (line < 1 || line > LAST_SLOT) return;
    if (r->seen.insert(line).second) r->lines.push_back(line);
}

void collect_suspect(void* ctx, int line, const LineCheck& check) {
    static_cast<CompileReport*>(ctx)->suspect.emplace_back(line, check);
}

// The codes of the pass on their way to the output, a buffer at a time.
struct CodeWriter {
    std::FILE* stream = nullptr;  // standard output, or nullptr: `fd`
    int fd = -1;
    int error = 0;  // errno of the first write that failed; later codes are dropped
    size_t used = 0;
    std::vector<unsigned char> bytes = std::vector<unsigned char>(size_t{1} << 16);
};

void flush_codes(CodeWriter& w) {
    if (w.used > 0 && w.error == 0) {
        const bool ok = w.stream != nullptr ? std::fwrite(w.bytes.data(), 1, w.used, w.stream) == w.used
                                            : write_all(w.fd, w.bytes.data(), w.used);
        if (!ok) w.error = errno != 0 ? errno : EIO;
    }
    w.used = 0;
}

void write_code(void* ctx, uint8_t byte) {
    auto* w = static_cast<CodeWriter*>(ctx);
    w->bytes[w->used++] = byte;
    if (w->used == w->bytes.size()) flush_codes(*w);
}

// One compile pass: what F7 compiles, lines 1 to last_line - 1, its codes to
// `writer` (none: they go nowhere), the lines that match no rule to `report`.
PagePassResult compile_pass(CompileReport& report, CodeWriter* writer) {
    output_set_tap(writer != nullptr ? write_code : nullptr, writer);
    const PagePassResult pass = run_page_pass(PagePass{1, g_edit.last_line - 1, collect_unmatched, nullptr, &report, collect_suspect});
    output_set_tap(nullptr, nullptr);
    if (writer != nullptr) flush_codes(*writer);
    return pass;
}

// A page whose pass would pass the limits is refused before anything is
// compiled or written, with the line where it happens.
bool page_within_limits(const std::string& name, Io& io) {
    const PageCount count = count_page_pass(g_lines, g_repeat, 1, g_edit.last_line - 1);
    if (count.over == PageOver::none) return true;
    const int n = count.over_line;
    if (count.over == PageOver::codes)
        std::fprintf(io.err,
                     "%s:%d: [%s] the page passes %llu codes here (%.0f hours at 1200 baud), the most a page may "
                     "send; nothing written\n",
                     shown(name).c_str(), n, line_listing(n).c_str(), static_cast<unsigned long long>(g_page_limits.codes),
                     static_cast<double>(g_page_limits.codes) / CODES_PER_SECOND_1200 / 3600.0);
    else
        std::fprintf(io.err,
                     "%s:%d: [%s] the page's repeats pass %llu line compilations here, the most a page may make; "
                     "nothing written\n",
                     shown(name).c_str(), n, line_listing(n).c_str(), static_cast<unsigned long long>(g_page_limits.lines));
    return false;
}

// The problems of a compile on standard error; their number.
int report_problems(const std::string& name, bool dropped, const CompileReport& report, Io& io) {
    int problems = 0;
    if (dropped) {
        std::fprintf(io.err, "%s: more than %d records: the editor loads lines 1-%d and leaves the rest out\n",
                     shown(name).c_str(), LAST_SLOT, LAST_SLOT);
        ++problems;
    }
    // A file of 998 records or more leaves last_line at 999, so F7 leaves
    // out line 999.
    for (int n = std::max<int>(g_edit.last_line, 1); n <= LAST_SLOT; ++n) {
        bool blank = true;
        for (int i = 0; i < LINE_TEXT; ++i) blank = blank && line_char(n, i) == ' ';
        if (blank) continue;
        std::fprintf(io.err, "%s:%d: [%s] F7 leaves out the line at the document end\n", shown(name).c_str(), n,
                     line_listing(n).c_str());
        ++problems;
    }
    for (const int line : report.lines) {
        unsigned char work[LINE_TEXT];
        for (int i = 0; i < LINE_TEXT; ++i) work[i] = line_char(line, i);
        std::fprintf(io.err, "%s:%d: [%s] %s\n", shown(name).c_str(), line, line_listing(line).c_str(),
                     explain_line(work).c_str());
        ++problems;
    }
    for (const auto& [line, check] : report.suspect) {
        std::fprintf(io.err, "%s:%d: warning: [%s] %s\n", shown(name).c_str(), line, line_listing(line).c_str(),
                     line_warning_english(check).c_str());
        ++problems;
    }
    return problems;
}

// What the file layer calls to fill the output file: the pass itself.
struct CompileToFile {
    CompileReport* report;
    PagePassResult pass;
    CodeWriter writer;
};

bool compile_into(void* ctx, int fd) {
    auto* c = static_cast<CompileToFile*>(ctx);
    c->writer.fd = fd;
    c->pass = compile_pass(*c->report, &c->writer);
    errno = c->writer.error;
    return c->writer.error == 0;
}

// The pass with its codes streamed to the file named by -o (replaced
// atomically: a failure leaves the old file) or standard output.
bool compile_to_output(const Args& a, CompileReport& report, PagePassResult& pass, Io& io) {
    if (a.output == nullptr || std::strcmp(a.output, "-") == 0) {
        CodeWriter w;
        w.stream = io.out;
        pass = compile_pass(report, &w);
        if (w.error != 0 || std::fflush(io.out) != 0) {
            std::fprintf(io.err, "vtxsrc: cannot write to standard output: %s\n",
                         std::strerror(w.error != 0 ? w.error : errno));
            return false;
        }
        return true;
    }
    CompileToFile c{&report, PagePassResult{}, CodeWriter{}};
    ReplaceReport replaced;
    // A character device (-o /dev/null) is written as it is.
    if (!replace_file_with(a.output, FileContent{compile_into, &c}, &replaced, REPLACE_DEVICES)) {
        std::fprintf(io.err, "vtxsrc: cannot write %s: %s (nothing written)\n", shown(a.output).c_str(),
                     replace_failure_text(replaced).c_str());
        return false;
    }
    pass = c.pass;
    return true;
}

// The map of --map: {"rows": [...]}, one row of 40 line numbers a line.
std::string cell_map_json(const CellLines& m) {
    std::string out = "{\"rows\": [\n";
    for (int r = 0; r < VTX_ROWS; ++r) {
        out += "  [";
        for (int c = 0; c < VTX_COLS; ++c) {
            if (c > 0) out += ", ";
            out += std::to_string(m.line[r][c]);
        }
        out += r + 1 < VTX_ROWS ? "],\n" : "]\n";
    }
    return out + "]}\n";
}

// --map: the pass sent nowhere for its reports, then the map of the same
// lines, compiled again from the same fresh repeat state and decoded.
int compile_map(const Args& a, const std::string& name, bool dropped, Io& io) {
    const RepeatState start = g_repeat;
    CompileReport report;
    compile_pass(report, nullptr);
    g_repeat = start;
    const int problems = report_problems(name, dropped, report, io);
    if (a.strict && problems > 0) {
        std::fprintf(io.err, "vtxsrc: %s: %d problem%s with --strict, nothing written\n", shown(name).c_str(), problems,
                     problems == 1 ? "" : "s");
        return VTXSRC_FAILED;
    }
    const std::string json = cell_map_json(page_cell_lines(g_lines, 1, g_edit.last_line - 1));
    return write_output(a, reinterpret_cast<const unsigned char*>(json.data()), json.size(), io) ? VTXSRC_OK
                                                                                                   : VTXSRC_FAILED;
}

int run_compile(const Args& a, Io& io) {
    const std::string name = source_name(a.input);
    if (name == "-") return bad_use(io, "compile reads a file, not standard input", &VERBS[0]);
    // Opened once here for a precise message, then loaded as F9 does.
    errno = 0;
    const int fd = open_regular_file(name.c_str());
    if (fd < 0) {
        std::fprintf(io.err, "vtxsrc: cannot open %s: %s\n", shown(name).c_str(), reason().c_str());
        return VTXSRC_FAILED;
    }
    close(fd);

    reset_all_state();  // the repeat state fresh, as in a new editor
    bool dropped = false;
    if (!read_source_into_store(name.c_str(), &dropped)) {
        std::fprintf(io.err, "vtxsrc: cannot read %s\n", shown(name).c_str());
        return VTXSRC_FAILED;
    }
    if (!page_within_limits(name, io)) return VTXSRC_FAILED;
    if (a.map) return compile_map(a, name, dropped, io);

    CompileReport report;
    PagePassResult pass{};
    if (a.strict) {
        // The lines that match no rule are known only after a pass: a first
        // one, sent nowhere, finds them before anything is written.
        const RepeatState start = g_repeat;
        compile_pass(report, nullptr);
        g_repeat = start;
        const int problems = report_problems(name, dropped, report, io);
        if (problems > 0) {
            std::fprintf(io.err, "vtxsrc: %s: %d problem%s with --strict, nothing written\n", shown(name).c_str(),
                         problems, problems == 1 ? "" : "s");
            return VTXSRC_FAILED;
        }
    }
    CompileReport written;
    if (!compile_to_output(a, written, pass, io)) return VTXSRC_FAILED;
    if (!a.strict) report_problems(name, dropped, written, io);
    if (a.stats) {
        std::fprintf(io.err, "%s: %llu codes, %.1f s at %d baud (End shows %llu s)\n", shown(name).c_str(),
                     static_cast<unsigned long long>(pass.codes), static_cast<double>(pass.codes) / codes_per_second(a.baud),
                     a.baud, static_cast<unsigned long long>(pass.codes / static_cast<uint64_t>(codes_per_second(a.baud))));
    }
    return VTXSRC_OK;
}

int run_list(const Args& a, Io& io) {
    const std::string name = source_name(a.input);
    std::vector<unsigned char> data;
    if (!read_input(name, data, io)) return VTXSRC_FAILED;
    if (data.size() % LINE_TEXT != 0)
        std::fprintf(io.err, "%s: the last record holds %zu bytes of %d; listed as far as it goes\n", shown(name).c_str(),
                     data.size() % LINE_TEXT, LINE_TEXT);
    const size_t records = (data.size() + LINE_TEXT - 1) / LINE_TEXT;
    if (records > static_cast<size_t>(LAST_SLOT))
        std::fprintf(io.err, "%s: %zu records: the editor and records take %d at most\n", shown(name).c_str(), records,
                     LAST_SLOT);
    const std::string text = records_to_listing(data.data(), data.size());
    return write_output(a, reinterpret_cast<const unsigned char*>(text.data()), text.size(), io) ? VTXSRC_OK
                                                                                                   : VTXSRC_FAILED;
}

int run_records(const Args& a, Io& io) {
    std::vector<unsigned char> data;
    if (!read_input(a.input, data, io)) return VTXSRC_FAILED;
    std::vector<unsigned char> records;
    ListingError error;
    if (!listing_to_records(std::string(data.begin(), data.end()), LAST_SLOT, records, error)) {
        std::fprintf(io.err, "%s:%d: %s (nothing written)\n", shown(a.input).c_str(), error.line, error.message.c_str());
        return VTXSRC_FAILED;
    }
    return write_output(a, records.data(), records.size(), io) ? VTXSRC_OK : VTXSRC_FAILED;
}
// The import writes its lines as they stand: a record per line.
int run_import(const Args& a, Io& io) {
    std::vector<unsigned char> data;
    if (!read_input(a.input, data, io)) return VTXSRC_FAILED;
    const ImportResult r = import_page(data.data(), data.size());
    if (!r.ok) {
        std::fprintf(io.err, "vtxsrc: %s: the page needs %d source lines, more than the %d a page may have "
                     "(nothing written)\n", shown(a.input).c_str(), r.needed, IMPORT_MAX_LINES);
        return VTXSRC_FAILED;
    }
    std::vector<unsigned char> records;
    records.reserve(r.lines.size() * LINE_TEXT);
    for (const SourceLine& l : r.lines) records.insert(records.end(), l.begin(), l.end());
    if (!write_output(a, records.data(), records.size(), io)) return VTXSRC_FAILED;
    // A page that only fits packed says so: its lines are less readable.
    if (r.style != IMPORT_READABLE)
        std::fprintf(io.err, "%s: %d lines, %s packed into text lines to fit in %d\n", shown(a.input).c_str(), r.needed,
                     r.style == IMPORT_COMPACT ? "the mosaics" : "every code", IMPORT_MAX_LINES);
    return VTXSRC_OK;
}

int run_picture(const Args& a, Io& io) {
    std::vector<unsigned char> data;
    if (!read_input(a.input, data, io)) return VTXSRC_FAILED;
    VtxPicture pic;
    std::string error;
    if (!vtx_decode_png(data.data(), data.size(), pic, error)) {
        std::fprintf(io.err, "vtxsrc: %s: %s\n", shown(a.input).c_str(), error.c_str());
        return VTXSRC_FAILED;
    }
    PictureArea area;
    area.top = a.at_row;
    area.left = a.at_col;
    area.rows = a.rows != 0 ? a.rows : VTX_ROWS - a.at_row;
    area.cols = a.cols != 0 ? a.cols : VTX_COLS + 1 - a.at_col;
    if (!picture_area_valid(area)) {
        std::fprintf(io.err, "vtxsrc: %s: the area %d,%d of %d x %d cells leaves rows 1-24, columns 1-40\n",
                     shown(a.input).c_str(), area.top, area.left, area.rows, area.cols);
        return VTXSRC_FAILED;
    }
    // Over a cleared screen, as the EFFACE line leaves it (kept off the stack).
    std::vector<VtxDecoder> start_box(1);
    VtxDecoder* start = &start_box[0];
    vtx_reset(*start);
    vtx_feed(*start, 0x0C);
    std::vector<VtxScreen> drawing_box(1, start->screen);
    VtxScreen* drawing = &drawing_box[0];
    const double err = picture_mosaics(pic, area, a.dither, *drawing);
    std::vector<uint8_t> codes, compiled;
    std::vector<SourceLine> lines;
    SourceLine clear;
    clear.fill(' ');
    std::memcpy(clear.data(), "EFFACE", 6);
    lines.push_back(clear);
    if (drawing_codes(*start, *drawing, codes) == DRAWING_OK) {
        const std::vector<SourceLine> body = drawing_lines("1", codes);
        lines.insert(lines.end(), body.begin(), body.end());
    }
    const std::vector<SourceLine> body(lines.begin() + 1, lines.end());
    if (codes.empty() || !drawing_compiled(body, compiled) || !drawing_shown(*start, compiled, *drawing, &error)) {
        std::fprintf(io.err, "vtxsrc: %s: the mosaics cannot be written as lines%s%s\n", shown(a.input).c_str(),
                     error.empty() ? "" : ": ", error.c_str());
        return VTXSRC_FAILED;
    }
    if (static_cast<int>(lines.size()) > LAST_SLOT) {
        std::fprintf(io.err, "vtxsrc: %s: %zu lines, more than the %d a page may have (nothing written)\n",
                     shown(a.input).c_str(), lines.size(), LAST_SLOT);
        return VTXSRC_FAILED;
    }
    std::vector<unsigned char> records;
    for (const SourceLine& l : lines) records.insert(records.end(), l.begin(), l.begin() + LINE_TEXT);
    if (!write_output(a, records.data(), records.size(), io)) return VTXSRC_FAILED;
    const size_t n = codes.size() + 1;  // the FF of EFFACE too
    std::fprintf(io.err, "%s: %d x %d cells, %zu lines, %zu codes, %.1f s at %d baud, error %.1f per cell\n",
                 shown(a.input).c_str(), area.rows, area.cols, lines.size(), n,
                 static_cast<double>(n) / codes_per_second(a.baud), a.baud, err);
    return VTXSRC_OK;
}

int run_pack(const Args& a, Io& io) {
    std::vector<unsigned char> in;
    if (!read_input(a.input, in, io)) return VTXSRC_FAILED;
    const VtxPackMode mode = a.pack_mode == VTX_PACK_REDRAW ? VTX_PACK_REDRAW : VTX_PACK_KEEP_ORDER;
    const char* mode_name = mode == VTX_PACK_REDRAW ? "redraw" : "keep-order";
    const VtxPacked packed = g_vtxsrc_pack(in.data(), in.size(), mode);
    const std::vector<uint8_t>& out = packed.codes;
    const VtxPackReport& report = packed.report;
    // The rewrite is decoded and compared here again, whatever the packer
    // says of it: a file that draws another page is never written.
    if (const VtxPackProof proof = vtx_pack_same(in.data(), in.size(), out.data(), out.size()); !proof) {
        std::fprintf(io.err, "vtxsrc: %s: the packed codes leave another state (%s); nothing written\n",
                     shown(a.input).c_str(), proof.why.c_str());
        return VTXSRC_FAILED;
    }
    // A rewrite of the mode asked for that its check refused is a fault of
    // the packer: nothing is written, whatever the fallbacks found. One it
    // could not make falls back to the other mode's, then to the input.
    if (report.own_rewrite_disproved) {
        std::fprintf(io.err, "vtxsrc: %s: the %s rewrite leaves another state (%s); nothing written\n",
                     shown(a.input).c_str(), mode_name, report.refusal.c_str());
        return VTXSRC_FAILED;
    }
    if (!report.own_rewrite_ok)
        std::fprintf(io.err, "%s: the %s rewrite could not be made (%s); %s\n", shown(a.input).c_str(), mode_name,
                     report.refusal.c_str(),
                     report.fell_back_to_input ? "the codes are written as they came" : "the other mode's is written");
    const double saved = 100.0 * (in.empty() ? 0.0 : 1.0 - static_cast<double>(out.size()) / static_cast<double>(in.size()));
    std::fprintf(io.err, "%s: %zu codes \u2192 %zu codes (\u2212%.1f %%), %.1f s saved at %d baud\n", shown(a.input).c_str(),
                 in.size(), out.size(), saved, static_cast<double>(in.size() - out.size()) / codes_per_second(a.baud), a.baud);
    return write_output(a, out.data(), out.size(), io) ? VTXSRC_OK : VTXSRC_FAILED;
}
int run_service_check(const Args& a, Io& io) { return vtxsrc_service_check(a.input, io.out, io.err); }

int run_service_build(const Args& a, Io& io) {
    if (a.output == nullptr || std::strcmp(a.output, "-") == 0)
        return bad_use(io, "service build writes a folder: -o OUT names it", &VERBS[6]);
    return vtxsrc_service_build(a.input, a.output, a.pack_pages, a.baud, io.out, io.err);
}
}  // namespace

VtxsrcPackFn g_vtxsrc_pack = vtx_pack;

namespace {
int run(int argc, const char* const* argv, Io& io) {
    std::FILE* out = io.out;
    if (argc < 2) return bad_use(io, "no verb", nullptr);
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        print_help(out);
        return VTXSRC_OK;
    }
    if (first == "--version") {
        std::fprintf(out, "vtxsrc %s\n", VTXED_VERSION);
        return VTXSRC_OK;
    }
    for (const Verb& v : VERBS) {
        // A verb of two words (service check) takes its arguments after both.
        const bool two_words = std::strchr(v.name, ' ') != nullptr;
        if (two_words ? argc < 3 || first + " " + argv[2] != v.name : first != v.name) continue;
        const int skip = two_words ? 3 : 2;
        Args a;
        if (const int st = parse_args(v, argc - skip, argv + skip, a, io); st != 0)
            return st == VTXSRC_HELP_SHOWN ? VTXSRC_OK : st;
        return v.run(a, io);
    }
    if (first == "service") return bad_use(io, "service takes check DIR or build DIR -o OUT", nullptr);
    return bad_use(io, "unknown verb '" + first + "'", nullptr);
}
}  // namespace

// Every message goes through a stream that escapes control characters but
// newlines, so that a name or a line holding ESC or BEL cannot act on the
// terminal, and the names and texts it quotes are escaped whole. A
// shortage of memory or any other exception ends the run with one message
// and status 1; a file named by -o is replaced only once whole (compile
// streams its codes into the temporary file as the pass makes them), so
// nothing partial is left.
int vtxsrc_run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    std::FILE* escaping = escaping_stream(err);
    Io io{out, escaping != nullptr ? escaping : err};
    int status = VTXSRC_FAILED;
    try {
        status = run(argc, argv, io);
    } catch (const std::bad_alloc&) {
        std::fputs("vtxsrc: out of memory\n", io.err);
    } catch (const std::exception& e) {
        std::fprintf(io.err, "vtxsrc: internal error: %s\n", shown(e.what()).c_str());
    } catch (...) {
        std::fputs("vtxsrc: internal error\n", io.err);
    }
    if (escaping != nullptr) std::fclose(escaping);
    return status;
}
