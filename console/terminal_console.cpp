#include "console/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "console/file_write.h"
#include "console/key_decoder.h"
#include "console/screen_dump.h"
#include "console/term_graphics.h"
#include "console/term_overlay.h"
#include "console/term_render.h"
#include "console/terminal_mode.h"
#include "console/terminal_signals.h"
#include "console/text_console.h"

// The terminal backend: frames of the cell buffer (only the cells that
// changed), the keys the terminal sends decoded into PC key bytes, the keys
// typed during a send kept for later. Signals and job control are in
// terminal_signals, raw mode and the alternate screen in terminal_mode, the
// VTXED_SCREEN_DUMP copy in screen_dump.

namespace {
constexpr int FRAME_MS = 30;
constexpr uint8_t CTRL_Z = 26;

bool g_started = false;
bool g_truecolor = false;
int g_cols = SCREEN_COLS;
int g_rows = SCREEN_ROWS;
TermScreen g_screen;
std::vector<TermCell> g_grid;
std::string g_frame;
KeyDecoder g_decoder{};
std::deque<uint8_t> g_keys;
uint64_t g_last_frame_ms = 0;
uint64_t g_last_input_ms = 0;  // when the last key bytes arrived (the lone-Escape wait during a send)
// An unfinished sequence was seen by a send's tick: should it turn out to be a
// lone Escape once the send is over, that Escape was pressed to stop the send.
bool g_pending_seen_in_send = false;

TermOverlayDraw g_overlay_draw = nullptr;
void* g_overlay_ctx = nullptr;
bool g_overlay_dirty = false;
int g_cover_cols = 0;
int g_cover_rows = 0;
bool g_mouse = false;
// Pictures beside the PC screen (term_overlay.h): what the terminal can draw, the overlay's
// picture, whether it asked for one, when the last went out and where it lies.
constexpr int PICTURE_MS = 100;
TermGraphics g_graphics;
TermPictureDraw g_picture_draw = nullptr;
void* g_picture_ctx = nullptr;
bool g_picture_wanted = false;
uint64_t g_picture_last_ms = 0;
TermPictureArea g_picture_shown{};
TermGraphicsKind g_picture_kind = TermGraphicsKind::TEXT;  // the kind of the picture shown
// Mouse reports: presses, releases and drags, in the SGR form.
// Pixels where the terminal counts them (1016): asked for, then its state
// asked (DECRQM); a terminal that does not know the mode goes on reporting
// cells and says so, or says nothing.
const char kMouseOn[] = "\x1b[?1002h\x1b[?1006h\x1b[?1016h\x1b[?1016$p";
const char kMouseOff[] = "\x1b[?1016l\x1b[?1006l\x1b[?1002l";

uint64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void query_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        g_cols = ws.ws_col;
        g_rows = ws.ws_row;
        term_graphics_window(g_graphics, ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
    } else {
        g_cols = SCREEN_COLS;
        g_rows = SCREEN_ROWS;
    }
    console_set_window_size(g_cols, g_rows);
}

// The rows the window needs: MIN_WINDOW_ROWS, or all that an overlay covers
// (the painter's canvas reaches the PC screen's last row).
int needed_rows() { return g_cover_rows > MIN_WINDOW_ROWS ? g_cover_rows : MIN_WINDOW_ROWS; }

bool window_too_small() {
    if (g_term_signals.resized) {
        g_term_signals.resized = 0;
        query_size();
    }
    return g_cols < SCREEN_COLS || g_rows < needed_rows();
}

// A key refused while the window is too small; the notice says so until the
// window is large enough again.
bool g_key_refused = false;

// A frame of the cell buffer, as the terminal's size allows.
void draw_frame() {
    if (!terminal_mode_taken()) return;
    g_frame.clear();
    if (window_too_small()) {
        // The cell buffer stays as it is (no key acts meanwhile); it all
        // comes back in full once the terminal is large enough.
        term_render_notice(g_screen, g_cols, g_rows, needed_rows(), g_key_refused, g_frame);
    } else {
        g_key_refused = false;
        g_grid.resize(static_cast<size_t>(g_cols) * static_cast<size_t>(g_rows));
        g_overlay_dirty = false;  // the overlay may ask again from its draw call
        const uint64_t now = now_ms();
        compose_frame(g_console.cells, g_grid.data(), g_cols, g_rows, g_overlay_draw, g_overlay_ctx, now,
                      g_console.status_used ? g_console.status_cells : nullptr, g_cover_cols, g_cover_rows,
                      g_console.status_cols);
        const bool full = g_screen.shown.size() != g_grid.size() || g_screen.notice || g_screen.cols != g_cols ||
                          g_screen.rows != g_rows;
        term_render_frame(g_screen, g_grid.data(), g_cols, g_rows, g_truecolor, g_frame);
        if (full && g_picture_draw != nullptr) {
            // Every cell was written again: a sixel picture is gone, a kitty one may be misplaced.
            if (g_picture_kind == TermGraphicsKind::SIXEL) g_picture_shown = TermPictureArea{};
            g_picture_wanted = true;
        }
        term_render_cursor(g_screen, g_console.cursor_col, g_console.cursor_row, g_console.block_cursor, g_frame);
    }
    g_last_frame_ms = now_ms();
    if (!g_frame.empty()) write_all(STDOUT_FILENO, g_frame.data(), g_frame.size());
}

// Takes the shown picture off: a kitty picture is deleted, the cells under a sixel one are
// written again by the next frame.
void take_picture_off(std::string& out) {
    if (g_picture_shown.cols == 0) return;
    if (g_picture_kind == TermGraphicsKind::KITTY) {
        out += "\x1b_Ga=d,q=2\x1b\\";
    } else {
        term_render_forget(g_screen, g_picture_shown.col, g_picture_shown.row, g_picture_shown.cols,
                           g_picture_shown.rows);
        g_overlay_dirty = true;
    }
    g_picture_shown = TermPictureArea{};
}

bool same_area(const TermPictureArea& a, const TermPictureArea& b) {
    return a.col == b.col && a.row == b.row && a.cols == b.cols && a.rows == b.rows;
}

// The overlay's picture, when one was asked for and the last is at least PICTURE_MS old; the
// milliseconds until it is due otherwise (-1: none is wanted).
int draw_picture_when_due() {
    if (!g_picture_wanted || !terminal_mode_taken() || g_cols < SCREEN_COLS || g_rows < SCREEN_ROWS) return -1;
    const uint64_t now = now_ms();
    if (now - g_picture_last_ms < PICTURE_MS) return static_cast<int>(PICTURE_MS - (now - g_picture_last_ms));
    g_picture_wanted = false;
    g_picture_last_ms = now;
    std::string out;
    std::string bytes;
    TermPictureArea area;
    const bool shown = g_graphics.kind != TermGraphicsKind::TEXT && g_picture_draw != nullptr &&
                       g_picture_draw(g_picture_ctx, g_graphics, g_cols, g_rows, now, area, bytes) && area.cols > 0;
    if (!shown || !same_area(area, g_picture_shown) || g_graphics.kind != g_picture_kind) {
        const bool sixel_off = g_picture_shown.cols > 0 && g_picture_kind == TermGraphicsKind::SIXEL;
        take_picture_off(out);
        // The cells under a sixel picture taken off are written again before the new picture,
        // which they would otherwise wipe out with the next frame.
        if (sixel_off && shown) draw_frame();
    }
    if (shown) {
        out += "\x1b" "7";
        out += bytes;
        out += "\x1b" "8";
        g_picture_shown = area;
        g_picture_kind = g_graphics.kind;
    }
    if (!out.empty()) write_all(STDOUT_FILENO, out.data(), out.size());
    return -1;
}

// True when the keyboard has sent something not read yet: a picture then waits.
bool input_waiting() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

// The frame of a key read carries the screen dump: the screen the editor
// waits on. The other frames (the start-up one, those the backend draws on
// its own during a send, after a resize, for the overlay) do not, so a
// script that sees the dump change may send the next key at once.
void present(void*, bool before_key) {
    draw_frame();
    if (before_key) screen_dump_update();
}

[[noreturn]] void terminate_program(int sig) {
    terminal_run_save_hook();
    // The report while SIGPIPE is still ignored: a standard error nobody
    // reads must not end the program by another signal than its own.
    terminal_mode_give_back();
    terminal_run_report_hook();
    terminal_console_stop();
    terminal_end_by_signal(sig);
}

// After a stop: raw mode and the alternate screen again, and a frame drawn
// in full, as nothing of what the terminal shows can be trusted.
void take_terminal_again() {
    g_term_signals.continued = 0;
    terminal_mode_take_again();
    if (g_mouse) write_all(STDOUT_FILENO, kMouseOn, sizeof kMouseOn - 1);
    const bool palette256 = g_screen.palette256;
    g_screen = TermScreen{};
    g_screen.palette256 = palette256;
    g_term_signals.resized = 1;  // the window may have changed size meanwhile
    key_decoder_reset(g_decoder);
    g_decoder.mouse = g_mouse;
    draw_frame();
}

// The flags the signal handlers set, acted on from the main path.
void check_signals() {
    if (g_term_signals.stop_signal) terminate_program(g_term_signals.stop_signal);
    if (g_term_signals.suspend) {
        g_term_signals.suspend = 0;
        if (terminal_stop_self()) take_terminal_again();
    }
    if (g_term_signals.continued) take_terminal_again();
}

// Keys typed while the window is too small to show the screen do nothing
// (the notice is all there is to see): one beep, and the notice says why.
// Ctrl-Z, taken before the decoder, and a resize still act.
void queue_keys(const KeyOutput& out) {
    if (!out.bytes.empty() && terminal_mode_taken() && window_too_small()) {
        beep();
        g_key_refused = true;
        draw_frame();
        return;
    }
    for (char c : out.bytes) g_keys.push_back(static_cast<uint8_t>(c));
    for (int i = 0; i < out.beeps; ++i) beep();
    const TermReplies& r = out.replies;
    if (r.mouse_pixels && g_mouse) g_decoder.mouse_pixels = true;
    if (r.attributes || r.kitty || r.cell_width > 0) {
        term_graphics_answer(g_graphics, r);
        g_picture_wanted = true;
        g_overlay_dirty = true;
    }
}

void feed(const uint8_t* bytes, size_t n) {
    g_last_input_ms = now_ms();
    KeyOutput out;
    for (size_t i = 0; i < n; ++i) {
        // Ctrl-Z outside an escape sequence suspends; the keys after it wait
        // in the queue for the program to be resumed.
        if (bytes[i] == CTRL_Z && !key_decoder_pending(g_decoder)) {
            g_term_signals.suspend = 1;
            continue;
        }
        key_decoder_feed(g_decoder, bytes[i], out);
        // Reports that follow the answer in the same read count pixels.
        if (out.replies.mouse_pixels && g_mouse) g_decoder.mouse_pixels = true;
    }
    queue_keys(out);
}

// The wait for a key ran out: an unfinished sequence is what it is so far.
void end_pending_sequence() {
    KeyOutput out;
    key_decoder_timeout(g_decoder, out);
    // The send ended within the Escape's 50 ms wait: the Escape stopped
    // nothing more, and it must not quit either.
    if (g_pending_seen_in_send && out.bytes == "\x1b") out.bytes.clear();
    g_pending_seen_in_send = false;
    queue_keys(out);
}

// Waits for input, a signal, or the timeout (-1: none); reads what came.
// An armed line watch adds its descriptors and its time-out; when a line has
// something (or its time-out passes) the watch reads it and a frame shows
// what that changed.
void wait_for_input(int key_timeout) {
    int timeout = key_timeout;
    pollfd fds[2 + LINE_WATCH_FDS] = {{STDIN_FILENO, POLLIN, 0}, {terminal_wake_fd(), POLLIN, 0}};
    nfds_t count = 2;
    const LineWatch* watch = console_line_watch();
    int line_timeout = -1;
    if (watch != nullptr) {
        int line_fds[LINE_WATCH_FDS];
        const int n = watch->fds(watch->ctx, line_fds);
        for (int i = 0; i < n && i < LINE_WATCH_FDS; ++i)
            if (line_fds[i] >= 0) fds[count++] = {line_fds[i], POLLIN, 0};
        line_timeout = watch->timeout_ms(watch->ctx);
        if (line_timeout >= 0 && (timeout < 0 || line_timeout < timeout)) timeout = line_timeout;
    }
    const int r = poll(fds, count, timeout);
    if (r < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        terminate_program(0);
    }
    bool line_ready = r == 0 && line_timeout >= 0 && timeout == line_timeout;
    for (nfds_t i = 2; i < count; ++i) line_ready = line_ready || fds[i].revents != 0;
    if (line_ready) {
        watch->ready(watch->ctx);
        console_build_frame();
        present(nullptr, true);
    }
    if (r == 0) {
        if (key_decoder_pending(g_decoder) && timeout == key_timeout) end_pending_sequence();
        return;
    }
    if (fds[1].revents != 0) terminal_drain_wake();
    if (fds[0].revents != 0) {
        uint8_t buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            feed(buf, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            terminate_program(0);  // end of input: the terminal is gone
        }
    }
}

int read_byte(void*) {
    for (;;) {
        check_signals();
        if (!key_decoder_pending(g_decoder)) g_pending_seen_in_send = false;
        if (!g_keys.empty()) {
            const uint8_t b = g_keys.front();
            g_keys.pop_front();
            return b;
        }
        if (g_term_signals.resized || g_overlay_dirty) draw_frame();
        // A picture goes out only while no key waits to be read: a typed key never waits for one.
        const int picture_in = input_waiting() ? -1 : draw_picture_when_due();
        // A sequence left unfinished by the last read gets a short wait for
        // its rest; an overlay that asked for a frame gets one soon, a picture when it is due.
        int timeout = -1;
        if (key_decoder_pending(g_decoder)) {
            timeout = KEY_ESCAPE_WAIT_MS;
        } else if (g_overlay_dirty) {
            timeout = FRAME_MS;
        }
        if (picture_in >= 0 && (timeout < 0 || picture_in < timeout)) timeout = picture_in;
        wait_for_input(timeout);
    }
}

// Reads what the keyboard sent without waiting, so that keys typed during a
// long send are decoded as they come (and kept for later).
void read_input_now() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0) {
        uint8_t buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        // The end of input is left to the next key wait, which ends the program.
        if (n > 0) feed(buf, static_cast<size_t>(n));
    }
    if (key_decoder_pending(g_decoder) && now_ms() - g_last_input_ms >= KEY_ESCAPE_WAIT_MS) {
        KeyOutput out;
        key_decoder_timeout(g_decoder, out);
        queue_keys(out);
    }
}

// Takes the first Escape key out of the queued keys. The queue holds PC key
// bytes: an extended key is 0 and its scan code, which is never an Escape.
bool take_escape_key() {
    for (size_t i = 0; i < g_keys.size(); ++i) {
        if (g_keys[i] == 0) {
            ++i;
        } else if (g_keys[i] == 27) {
            g_keys.erase(g_keys.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool tick(void*) {
    check_signals();
    read_input_now();
    g_pending_seen_in_send = key_decoder_pending(g_decoder);
    const bool escape = take_escape_key();
    if (now_ms() - g_last_frame_ms >= FRAME_MS) {
        console_build_frame();
        draw_frame();
    }
    if (!input_waiting()) draw_picture_when_due();
    return escape;
}

void bell(void*) {
    if (terminal_mode_taken()) write_all(STDOUT_FILENO, "\a", 1);
}

const ConsoleBackend kTerminal{read_byte, present, tick, bell, nullptr};

// Asks the terminal what pictures it draws. Nothing waits for the answers: they come among the
// keys, whenever they come, and the preview becomes a picture then; a terminal that answers
// nothing keeps the text preview and starts as fast as before.
void ask_graphics() { write_all(STDOUT_FILENO, TERM_GRAPHICS_QUERY, sizeof TERM_GRAPHICS_QUERY - 1); }

}  // namespace

bool terminal_console_start(std::string& error) {
    if (g_started) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "l'entrée et la sortie standard doivent être un terminal";
        return false;
    }
    if (!screen_dump_start(error) || !terminal_mode_read(error) || !terminal_signals_install(error)) return false;
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        std::atexit(terminal_mode_give_back);
        at_exit_registered = true;
    }
    if (!terminal_mode_take(error)) {
        terminal_signals_uninstall();
        return false;
    }
    const char* colorterm = std::getenv("COLORTERM");
    g_truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    g_graphics = TermGraphics{};
    term_graphics_from_env(g_graphics, std::getenv("VTXED_GRAPHICS"));
    query_size();
    g_screen = TermScreen{};
    const char* term = std::getenv("TERM");
    g_screen.palette256 = term != nullptr && std::strstr(term, "256color") != nullptr;
    key_decoder_reset(g_decoder);
    g_keys.clear();
    ask_graphics();
    g_started = true;
    console_set_backend(&kTerminal);
    return true;
}

void terminal_console_stop() {
    if (!g_started) return;
    g_started = false;
    console_set_backend(nullptr);
    terminal_mode_give_back();
    terminal_signals_uninstall();
}

void terminal_set_overlay(TermOverlayDraw draw, void* ctx) {
    g_overlay_draw = draw;
    g_overlay_ctx = ctx;
    g_overlay_dirty = true;
}

void terminal_request_frame() { g_overlay_dirty = true; }

void terminal_set_overlay_cover(int cols, int rows) {
    g_cover_cols = cols;
    g_cover_rows = rows;
    g_overlay_dirty = true;
}

void terminal_set_mouse(bool on) {
    if (g_mouse == on) return;
    g_mouse = on;
    g_decoder.mouse = on;
    g_decoder.mouse_pixels = false;  // until the terminal answers again
    if (!terminal_mode_taken()) return;
    if (on)
        write_all(STDOUT_FILENO, kMouseOn, sizeof kMouseOn - 1);
    else
        write_all(STDOUT_FILENO, kMouseOff, sizeof kMouseOff - 1);
}

void terminal_set_picture(TermPictureDraw draw, void* ctx) {
    g_picture_draw = draw;
    g_picture_ctx = ctx;
    g_picture_wanted = true;
}

void terminal_request_picture() { g_picture_wanted = true; }

const TermGraphics& terminal_graphics() { return g_graphics; }
