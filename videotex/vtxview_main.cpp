// vtxview: shows, pictures or dumps a file of terminal codes as the built-in
// videotex terminal decodes it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "console/file_write.h"
#include "console/shown_text.h"
#include "videotex/vtx_inline_picture.h"
#include "videotex/vtx_json.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_photo.h"
#include "videotex/vtx_photo_stream.h"
#include "videotex/vtx_picture.h"
#include "videotex/vtx_render.h"
#include "videotex/vtx_term.h"

#ifndef VTXED_VERSION
#define VTXED_VERSION "dev"
#endif

namespace {

// Every failure, a usage error included, exits with status 1.
constexpr int EXIT_USAGE = EXIT_FAILURE;

const char USAGE[] =
    "usage: vtxview [--grey] [--reveal] FILE\n"
    "       vtxview --follow [--sixel | --kitty [--scale N]] [--grey] [--reveal] PATH\n"
    "       vtxview --png OUT.png [--scale N] [--flash-off] [--grey] [--reveal] FILE\n"
    "       vtxview --sixel | --kitty [--scale N] [--flash-off] [--grey] [--reveal] FILE\n"
    "       vtxview --json FILE\n"
    "       vtxview --help\n";

const char HELP[] =
    "Decodes a file of videotex terminal codes (a code file such as image.cod,\n"
    "or a .vdt page) on a built-in 40x25 terminal and shows the final screen.\n"
    "Photos carried in the codes (JPEG pictures in photo messages) are left\n"
    "out of the decoding and named on standard error with their bytes\n"
    "(--follow counts them on its status line).\n"
    "FILE may be '-' for standard input; a FIFO is read to its end once a\n"
    "writer has opened it (standard error says when it waits for one).\n"
    "\n"
    "  FILE               print the screen with colours and mosaic sextants\n"
    "  --follow PATH      show the screen live while PATH grows: a FIFO (or a\n"
    "                     pipe, a terminal, standard input) is read until its\n"
    "                     writer closes it; a plain file is watched until\n"
    "                     interrupted, and read again from the start when it\n"
    "                     is truncated. Pairs with VTXED_COM1=PATH.\n"
    "  --png OUT.png      write a picture, 8x10 dots a cell (320x250) times the\n"
    "                     scale; flashing cells in their visible phase\n"
    "  --sixel            print the picture inline, as sixel graphics (xterm -ti\n"
    "                     vt340, foot, WezTerm, mlterm, Konsole, mintty...)\n"
    "  --kitty            print the picture inline with the kitty graphics\n"
    "                     protocol (kitty, Ghostty, WezTerm, Konsole)\n"
    "                     With --follow, either draws the live page as a\n"
    "                     picture under the status line, at most ten a second.\n"
    "  --scale N          picture scale, 1 to 16 (default 2)\n"
    "  --flash-off        a picture with flashing cells in their hidden phase\n"
    "  --grey             the grey levels of monochrome terminals\n"
    "  --reveal           show concealed zones even under the whole-screen mask\n"
    "  --json             print the screen model as JSON: cursor, roll, 25 rows of\n"
    "                     40 cells (ch, code, set, fg, bg, flash, underline,\n"
    "                     inverse, conceal, separated, size). A cell drawn from\n"
    "                     a downloaded set has \"set\": \"G'0\" or \"G'1\" and\n"
    "                     \"glyph\": its code (\"ch\" is the nearest sextant);\n"
    "                     \"drcs\" lists each set's downloaded glyphs as {\"code\",\n"
    "                     \"rows\": 10 integers, top row first, bit 7 the\n"
    "                     leftmost dot}; \"photo\" the photos the page carries\n"
    "                     ({\"first\", \"last\" byte offsets, \"format\", \"cut\"})\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 done, 1 failure (unknown option, unreadable input,\n"
    "unwritable picture).\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "vtxview: %s\n%s", escape_controls(message).c_str(), USAGE);
    return EXIT_USAGE;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "vtxview: %s\n", escape_controls(message).c_str());
    return EXIT_FAILURE;
}

std::string errno_text(const std::string& what, const std::string& path) {
    return what + " " + (path == "-" ? std::string("standard input") : path) + ": " + std::strerror(errno);
}

// How messages name the input: "standard input" for '-'.
std::string shown_name(const std::string& path) {
    return path == "-" ? std::string("standard input") : escape_controls(path);
}

bool write_all(int fd, const std::string& data) { return ::write_all(fd, data.data(), data.size()); }

// Opens `path` for reading. A FIFO is opened without blocking: when no
// writer has it open, standard error says so and the program then waits for
// one (Ctrl-C stops); its bytes are then read to the end like a file's. The
// bytes a first look at the FIFO read go to `first`. -1 with errno on failure.
int open_input(const std::string& path, std::vector<uint8_t>& first) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Without a writer a read ends at once (0); with one that has sent
        // nothing yet it would block (EAGAIN).
        uint8_t buf[4096];
        ssize_t n;
        do n = ::read(fd, buf, sizeof buf);
        while (n < 0 && errno == EINTR);
        if (n > 0) first.insert(first.end(), buf, buf + n);
        if (n == 0) {
            std::fprintf(stderr, "vtxview: %s: waiting for a writer (Ctrl-C stops)\n", escape_controls(path).c_str());
            // A blocking open returns once a writer has opened the FIFO.
            const int waited = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const int err = errno;
            ::close(fd);
            errno = err;
            return waited;
        }
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The photos kept for the JSON; standard error names every one.
constexpr size_t MAX_PHOTOS_KEPT = 1000;

// What the decoding of a file hears from the photo stream.
struct Decoding {
    const std::string* path;
    VtxDecoder* decoder;
    std::vector<VtxPhoto> photos;  // the first MAX_PHOTOS_KEPT
    size_t photo_count = 0;
};

void decode_codes(void* ctx, const uint8_t* data, size_t size) { vtx_feed(*static_cast<Decoding*>(ctx)->decoder, data, size); }

// A photo's bytes would only draw noise: they are named on standard error
// and left out.
void name_photo(void* ctx, const VtxPhoto& p) {
    auto* d = static_cast<Decoding*>(ctx);
    std::fprintf(stderr, "vtxview: %s: bytes %zu-%zu carry a photo (%s%s), which is not drawn\n",
                 shown_name(*d->path).c_str(), p.begin, p.end - 1,
                 p.format.c_str(), p.cut ? ", cut short" : "");
    if (d->photo_count++ < MAX_PHOTOS_KEPT) d->photos.push_back(p);
}

// Decodes `path` ('-': standard input) into `decoding`'s decoder as it is
// read, a block at a time, so that memory stays the same whatever its length.
bool decode_file(const std::string& path, Decoding& decoding, std::string& error) {
    std::vector<uint8_t> first;
    const int fd = path == "-" ? STDIN_FILENO : open_input(path, first);
    if (fd < 0) {
        error = errno_text("cannot open", path);
        return false;
    }
    const VtxPhotoSink sink{decode_codes, name_photo, &decoding};
    VtxPhotoStream photos;
    vtx_photo_stream_feed(photos, first.data(), first.size(), sink);
    std::vector<uint8_t> buf(size_t{1} << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno_text("cannot read", path);
            if (fd != STDIN_FILENO) ::close(fd);
            return false;
        }
        if (n == 0) break;
        vtx_photo_stream_feed(photos, buf.data(), static_cast<size_t>(n), sink);
    }
    vtx_photo_stream_end(photos, sink);
    if (fd != STDIN_FILENO) ::close(fd);
    if (decoding.photo_count > MAX_PHOTOS_KEPT)
        std::fprintf(stderr, "vtxview: %s: %zu photos; the JSON lists the first %zu\n",
                     shown_name(path).c_str(), decoding.photo_count,
                     MAX_PHOTOS_KEPT);
    return true;
}

std::string screen_text(const VtxScreen& s, const VtxTermOptions& opt, VtxColourMode mode) {
    std::vector<TermCell> grid(static_cast<size_t>(VTX_COLS) * VTX_ROWS);
    vtx_draw_term(s, opt, grid.data(), VTX_COLS, VTX_ROWS, 0, 0);
    return vtx_ansi_rows(grid.data(), VTX_COLS, VTX_ROWS, mode);
}

volatile sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

uint64_t now_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// SIGINT, SIGTERM and SIGHUP end the live view; without SA_RESTART a signal
// interrupts the wait.
void stop_on_signals() {
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

// What the live view has read and shown. The photo stream hands the codes to
// the decoder; the photos (left out as in the other modes) are counted for
// the line under the screen, where a message on standard error would break
// the picture.
struct Follow {
    int fd = -1;
    bool plain = false;  // a plain file, polled for growth; else a stream read to its end
    VtxDecoder decoder;
    VtxPhotoStream photos;
    size_t photo_count = 0;
    off_t offset = 0;
    long long total = 0;
    bool dirty = true;
    bool ended = false;
    bool last_phase = true;
    uint64_t last_draw = 0;
};

void follow_codes(void* ctx, const uint8_t* data, size_t size) {
    vtx_feed(static_cast<Follow*>(ctx)->decoder, data, size);
}
void follow_photo(void* ctx, const VtxPhoto&) { ++static_cast<Follow*>(ctx)->photo_count; }

void follow_reset(Follow& f) {
    vtx_reset(f.decoder);
    f.photos = VtxPhotoStream{};
    f.photo_count = 0;
}

std::string photos_note(size_t n) {
    if (n == 0) return {};
    return "  " + std::to_string(n) + (n == 1 ? " photo" : " photos") + " not drawn";
}

// A plain file that shrank was written again: decoded again from the start.
void start_over_if_truncated(Follow& f) {
    struct stat now{};
    if (::fstat(f.fd, &now) != 0 || now.st_size >= f.offset) return;
    follow_reset(f);
    f.offset = 0;
    f.total = 0;
    ::lseek(f.fd, 0, SEEK_SET);
    f.dirty = true;
}

// Reads and decodes what has arrived (a stream waits up to 100 ms for it, a
// plain file at its end sleeps as long). False on a read error, errno set.
bool read_arrived(Follow& f) {
    const VtxPhotoSink sink{follow_codes, follow_photo, &f};
    uint8_t buf[4096];
    pollfd p{f.fd, POLLIN, 0};
    const int ready = f.plain ? 1 : ::poll(&p, 1, 100);
    if (ready <= 0) return true;
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n > 0) {
        vtx_photo_stream_feed(f.photos, buf, static_cast<size_t>(n), sink);
        f.offset += n;
        f.total += n;
        f.dirty = true;
    } else if (n == 0) {
        if (!f.plain) {
            f.ended = true;
            vtx_photo_stream_end(f.photos, sink);
        } else {
            ::usleep(100 * 1000);
        }
    } else if (errno != EINTR && errno != EAGAIN) {
        return false;
    }
    return true;
}

// How the live view and the final screen are drawn: terminal text, or an inline picture.
enum class Shown { TEXT, SIXEL, KITTY };

struct PictureLook {
    Shown kind = Shown::TEXT;
    VtxPictureOptions options;
};

// The page as the inline picture's bytes, drawn from the cursor.
std::string picture_bytes(const VtxScreen& screen, const PictureLook& look) {
    VtxPicture pic;
    vtx_render_picture(screen, look.options, pic);
    if (look.kind == Shown::SIXEL) return vtx_sixel(pic);
    return vtx_kitty(pic, VtxKittyPlacement{});
}

// The screen and a status line, at most one frame every 40 ms while codes
// pour in (every 100 ms as a picture: a picture costs far more bytes than the
// cells that changed), and again when a flashing cell changes phase. A
// picture goes under the status line, so that it never reaches the last row.
void draw_when_due(Follow& f, VtxTermOptions& opt, VtxColourMode mode, const std::string& path, PictureLook& look) {
    const VtxScreen& screen = f.decoder.screen;
    const uint64_t t = now_ms();
    const bool phase = vtx_flash_visible(t);
    if (phase != f.last_phase && vtx_any_flash(screen)) f.dirty = true;
    const uint64_t interval = look.kind == Shown::TEXT ? 40 : 100;
    if (!f.dirty || (t - f.last_draw < interval && !f.ended && !g_stop)) return;
    opt.flash_on = phase;
    f.last_phase = phase;
    const std::string status = "\x1b[0m\x1b[K" + shown_name(path) + "  " + std::to_string(f.total) + " codes" +
                               photos_note(f.photo_count);
    std::string frame;
    if (look.kind == Shown::TEXT) {
        frame = "\x1b[H" + screen_text(screen, opt, mode) + status + "\n";
    } else {
        look.options.flash_on = phase;
        frame = "\x1b[H" + status + "\r\n" + picture_bytes(screen, look);
    }
    write_all(STDOUT_FILENO, frame);
    f.last_draw = t;
    f.dirty = false;
}

// Reads PATH live and redraws as bytes arrive. A stream (FIFO, pipe,
// terminal) ends at its end of file, when the writer closes it; a plain file
// is polled for growth until a signal stops the program, and decoded again
// from the start when it shrinks.
int follow(const std::string& path, VtxTermOptions opt, PictureLook look) {
    stop_on_signals();
    if (path != "-") std::fprintf(stderr, "vtxview: following %s\n", escape_controls(path).c_str());
    Follow f;
    f.fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) {
        if (g_stop) return EXIT_SUCCESS;
        return failure(errno_text("cannot open", path));
    }
    struct stat st{};
    if (::fstat(f.fd, &st) != 0) return failure(errno_text("cannot read", path));
    f.plain = S_ISREG(st.st_mode);

    follow_reset(f);
    const VtxColourMode mode = vtx_colour_mode_from_env();
    opt.show_cursor = true;
    write_all(STDOUT_FILENO, "\x1b[?25l\x1b[2J");
    int status = EXIT_SUCCESS;
    while (!g_stop && !f.ended) {
        if (f.plain) start_over_if_truncated(f);
        if (!read_arrived(f)) {
            status = failure(errno_text("cannot read", path));
            break;
        }
        draw_when_due(f, opt, mode, path, look);
    }
    write_all(STDOUT_FILENO, "\x1b[0m\x1b[?25h");
    if (f.fd != STDIN_FILENO) ::close(f.fd);
    return status;
}

struct Args {
    bool help = false;
    bool follow = false;
    bool json = false;
    std::string png;
    bool have_png = false;
    int scale = 2;
    bool have_scale = false;
    bool sixel = false;
    bool kitty = false;
    bool flash_off = false;
    bool grey = false;
    bool reveal = false;
    std::vector<std::string> inputs;
};

bool parse_scale(const char* text, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 1 || v > VTX_MAX_SCALE) return false;
    out = static_cast<int>(v);
    return true;
}

// Reads the command line into `a`. An exit status when the program ends
// here (--version, a usage error), nothing when it goes on.
std::optional<int> parse_args(int argc, char** argv, Args& a) {
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            a.inputs.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--version") {
            std::printf("vtxview %s\n", VTXED_VERSION);
            return EXIT_SUCCESS;
        } else if (arg == "--follow") {
            a.follow = true;
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "--sixel") {
            a.sixel = true;
        } else if (arg == "--kitty") {
            a.kitty = true;
        } else if (arg == "--flash-off") {
            a.flash_off = true;
        } else if (arg == "--grey") {
            a.grey = true;
        } else if (arg == "--reveal") {
            a.reveal = true;
        } else if (arg == "--png") {
            if (i + 1 >= argc) return usage_error("--png needs the name of the picture to write");
            a.png = argv[++i];
            a.have_png = true;
        } else if (arg == "--scale") {
            if (i + 1 >= argc) return usage_error("--scale needs a number");
            if (!parse_scale(argv[++i], a.scale))
                return usage_error(std::string("--scale takes a whole number from 1 to 16, not '") + argv[i] + "'");
            a.have_scale = true;
        } else {
            return usage_error("unknown option " + arg);
        }
    }
    return std::nullopt;
}

// The usage error of options that do not go together, or of the inputs;
// nothing when the command line holds.
std::optional<int> refuse_args(const Args& a) {
    const int modes = (a.follow ? 1 : 0) + (a.json ? 1 : 0) + (a.have_png ? 1 : 0);
    if (modes > 1) return usage_error("--follow, --png and --json do not go together");
    if (a.sixel && a.kitty) return usage_error("--sixel and --kitty do not go together");
    if ((a.sixel || a.kitty) && (a.json || a.have_png))
        return usage_error("--sixel and --kitty do not go with --png or --json");
    if (a.have_scale && !a.have_png && !a.sixel && !a.kitty)
        return usage_error("--scale goes with --png, --sixel or --kitty");
    if (a.flash_off && (a.follow || (!a.have_png && !a.sixel && !a.kitty)))
        return usage_error("--flash-off goes with --png, --sixel or --kitty");
    if (a.json && (a.grey || a.reveal)) return usage_error("--grey and --reveal do not go with --json");
    if (a.inputs.empty()) return usage_error("no input file");
    if (a.inputs.size() > 1) return usage_error("one input file only");
    if (a.have_png && a.png.empty()) return usage_error("--png needs the name of the picture to write");
    return std::nullopt;
}

PictureLook picture_look(const Args& a) {
    PictureLook look;
    look.kind = a.sixel ? Shown::SIXEL : a.kitty ? Shown::KITTY : Shown::TEXT;
    look.options.scale = a.scale;
    look.options.grey = a.grey;
    look.options.reveal = a.reveal;
    look.options.flash_on = !a.flash_off;
    return look;
}

// The final screen of the decoded input as JSON, a picture or terminal text.
int show(const Args& a, const VtxScreen& screen, const std::vector<VtxPhoto>& photos, const VtxTermOptions& term_opt) {
    if (a.json) {
        if (!write_all(STDOUT_FILENO, vtx_json(screen, photos))) return failure("cannot write the output");
        return EXIT_SUCCESS;
    }
    if (a.have_png) {
        VtxPicture pic;
        vtx_render_picture(screen, picture_look(a).options, pic);
        std::string error;
        if (!vtx_write_png(a.png, pic, error)) return failure(error);
        return EXIT_SUCCESS;
    }
    if (a.sixel || a.kitty) {
        const std::string bytes = picture_bytes(screen, picture_look(a));
        if (bytes.empty()) return failure("cannot draw the picture: built without PNG support (libpng)");
        if (!write_all(STDOUT_FILENO, bytes + "\n")) return failure("cannot write the output");
        return EXIT_SUCCESS;
    }
    if (!write_all(STDOUT_FILENO, screen_text(screen, term_opt, vtx_colour_mode_from_env())))
        return failure("cannot write the output");
    return EXIT_SUCCESS;
}

int run(int argc, char** argv) {
    Args a;
    if (const std::optional<int> status = parse_args(argc, argv, a)) return *status;
    if (a.help) {
        std::fputs(USAGE, stdout);
        std::fputs("\n", stdout);
        std::fputs(HELP, stdout);
        return EXIT_SUCCESS;
    }
    if (const std::optional<int> status = refuse_args(a)) return *status;
    const std::string& input = a.inputs[0];

    VtxTermOptions term_opt;
    term_opt.grey = a.grey;
    term_opt.reveal = a.reveal;
    if (a.follow) return follow(input, term_opt, picture_look(a));

    std::string error;
    VtxDecoder d;
    vtx_reset(d);
    Decoding decoding{&input, &d, {}, 0};
    if (!decode_file(input, decoding, error)) return failure(error);
    return show(a, d.screen, decoding.photos, term_opt);
}
}  // namespace

// A shortage of memory or any other exception ends the program with one
// message and status 1; the screen, the JSON and the picture are written
// whole at the end, so nothing partial is left.
int main(int argc, char** argv) {
    // A picture past the file-size limit then fails (EFBIG) with a message
    // and the old picture kept, instead of the signal ending the program.
    signal(SIGXFSZ, SIG_IGN);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("vtxview: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vtxview: internal error: %s\n", escape_controls(e.what()).c_str());
    } catch (...) {
        std::fputs("vtxview: internal error\n", stderr);
    }
    return EXIT_FAILURE;
}
