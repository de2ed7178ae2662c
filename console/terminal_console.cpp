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

constexpr int PICTURE_MS = 100;

// The backend's state: one instance, file-local. No signal handler reads or
// writes it (they set g_term_signals only, acted on from the main path).
struct TerminalBackendState {
    bool started = false;
    bool at_exit_registered = false;  // terminal_mode_give_back is registered with atexit
    bool truecolor = false;
    int cols = SCREEN_COLS;
    int rows = SCREEN_ROWS;
    TermScreen screen;
    std::vector<TermCell> grid;
    std::string frame;
    KeyDecoder decoder{};
    std::deque<uint8_t> keys;
    uint64_t last_frame_ms = 0;
    uint64_t last_input_ms = 0;  // when the last key bytes arrived (the lone-Escape wait during a send)
    // An unfinished sequence was seen by a send's tick: should it turn out to be a
    // lone Escape once the send is over, that Escape was pressed to stop the send.
    bool pending_seen_in_send = false;
    // A key refused while the window is too small; the notice says so until the
    // window is large enough again.
    bool key_refused = false;

    TermOverlayDraw overlay_draw = nullptr;
    void* overlay_ctx = nullptr;
    bool overlay_dirty = false;
    int cover_cols = 0;
    int cover_rows = 0;
    bool mouse = false;
    // Pictures beside the PC screen (term_overlay.h): what the terminal can draw, the overlay's
    // picture, whether it asked for one, when the last went out and where it lies.
    TermGraphics graphics;
    TermPictureDraw picture_draw = nullptr;
    void* picture_ctx = nullptr;
    bool picture_wanted = false;
    uint64_t picture_last_ms = 0;
    TermPictureArea picture_shown{};
    TermGraphicsKind picture_kind = TermGraphicsKind::TEXT;  // the kind of the picture shown
};
TerminalBackendState g_terminal;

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
        g_terminal.cols = ws.ws_col;
        g_terminal.rows = ws.ws_row;
        term_graphics_window(g_terminal.graphics, ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
    } else {
        g_terminal.cols = SCREEN_COLS;
        g_terminal.rows = SCREEN_ROWS;
    }
    console_set_window_size(g_terminal.cols, g_terminal.rows);
}

// The rows the window needs: MIN_WINDOW_ROWS, or all that an overlay covers
// (the painter's canvas reaches the PC screen's last row).
int needed_rows() { return g_terminal.cover_rows > MIN_WINDOW_ROWS ? g_terminal.cover_rows : MIN_WINDOW_ROWS; }

bool window_too_small() {
    if (g_term_signals.resized) {
        g_term_signals.resized = 0;
        query_size();
    }
    return g_terminal.cols < SCREEN_COLS || g_terminal.rows < needed_rows();
}

// A frame of the cell buffer, as the terminal's size allows.
void draw_frame() {
    if (!terminal_mode_taken()) return;
    g_terminal.frame.clear();
    if (window_too_small()) {
        // The cell buffer stays as it is (no key acts meanwhile); it all
        // comes back in full once the terminal is large enough.
        term_render_notice(g_terminal.screen, g_terminal.cols, g_terminal.rows, needed_rows(), g_terminal.key_refused, g_terminal.frame);
    } else {
        g_terminal.key_refused = false;
        g_terminal.grid.resize(static_cast<size_t>(g_terminal.cols) * static_cast<size_t>(g_terminal.rows));
        g_terminal.overlay_dirty = false;  // the overlay may ask again from its draw call
        const uint64_t now = now_ms();
        compose_frame(g_console.cells, g_terminal.grid.data(), g_terminal.cols, g_terminal.rows, g_terminal.overlay_draw, g_terminal.overlay_ctx, now,
                      g_console.status_used ? g_console.status_cells : nullptr, g_terminal.cover_cols, g_terminal.cover_rows,
                      g_console.status_cols);
        const bool full = g_terminal.screen.shown.size() != g_terminal.grid.size() || g_terminal.screen.notice || g_terminal.screen.cols != g_terminal.cols ||
                          g_terminal.screen.rows != g_terminal.rows;
        term_render_frame(g_terminal.screen, g_terminal.grid.data(), g_terminal.cols, g_terminal.rows, g_terminal.truecolor, g_terminal.frame);
        if (full && g_terminal.picture_draw != nullptr) {
            // Every cell was written again: a sixel picture is gone, a kitty one may be misplaced.
            if (g_terminal.picture_kind == TermGraphicsKind::SIXEL) g_terminal.picture_shown = TermPictureArea{};
            g_terminal.picture_wanted = true;
        }
        term_render_cursor(g_terminal.screen, g_console.cursor_col, g_console.cursor_row, g_console.block_cursor, g_terminal.frame);
    }
    g_terminal.last_frame_ms = now_ms();
    if (!g_terminal.frame.empty()) write_all(STDOUT_FILENO, g_terminal.frame.data(), g_terminal.frame.size());
}

// Takes the shown picture off: a kitty picture is deleted, the cells under a sixel one are
// written again by the next frame.
void take_picture_off(std::string& out) {
    if (g_terminal.picture_shown.cols == 0) return;
    if (g_terminal.picture_kind == TermGraphicsKind::KITTY) {
        out += "\x1b_Ga=d,q=2\x1b\\";
    } else {
        term_render_forget(g_terminal.screen, g_terminal.picture_shown.col, g_terminal.picture_shown.row, g_terminal.picture_shown.cols,
                           g_terminal.picture_shown.rows);
        g_terminal.overlay_dirty = true;
    }
    g_terminal.picture_shown = TermPictureArea{};
}

bool same_area(const TermPictureArea& a, const TermPictureArea& b) {
    return a.col == b.col && a.row == b.row && a.cols == b.cols && a.rows == b.rows;
}

// The overlay's picture, when one was asked for and the last is at least PICTURE_MS old; the
// milliseconds until it is due otherwise (-1: none is wanted).
int draw_picture_when_due() {
    if (!g_terminal.picture_wanted || !terminal_mode_taken() || g_terminal.cols < SCREEN_COLS || g_terminal.rows < SCREEN_ROWS) return -1;
    const uint64_t now = now_ms();
    if (now - g_terminal.picture_last_ms < PICTURE_MS) return static_cast<int>(PICTURE_MS - (now - g_terminal.picture_last_ms));
    g_terminal.picture_wanted = false;
    g_terminal.picture_last_ms = now;
    std::string out;
    std::string bytes;
    TermPictureArea area;
    const bool shown = g_terminal.graphics.kind != TermGraphicsKind::TEXT && g_terminal.picture_draw != nullptr &&
                       g_terminal.picture_draw(g_terminal.picture_ctx, g_terminal.graphics, g_terminal.cols, g_terminal.rows, now, area, bytes) && area.cols > 0;
    if (!shown || !same_area(area, g_terminal.picture_shown) || g_terminal.graphics.kind != g_terminal.picture_kind) {
        const bool sixel_off = g_terminal.picture_shown.cols > 0 && g_terminal.picture_kind == TermGraphicsKind::SIXEL;
        take_picture_off(out);
        // The cells under a sixel picture taken off are written again before the new picture,
        // which they would otherwise wipe out with the next frame.
        if (sixel_off && shown) draw_frame();
    }
    if (shown) {
        out += "\x1b" "7";
        out += bytes;
        out += "\x1b" "8";
        g_terminal.picture_shown = area;
        g_terminal.picture_kind = g_terminal.graphics.kind;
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
    if (g_terminal.mouse) write_all(STDOUT_FILENO, kMouseOn, sizeof kMouseOn - 1);
    const bool palette256 = g_terminal.screen.palette256;
    g_terminal.screen = TermScreen{};
    g_terminal.screen.palette256 = palette256;
    g_term_signals.resized = 1;  // the window may have changed size meanwhile
    key_decoder_reset(g_terminal.decoder);
    g_terminal.decoder.mouse = g_terminal.mouse;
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
        g_terminal.key_refused = true;
        draw_frame();
        return;
    }
    for (char c : out.bytes) g_terminal.keys.push_back(static_cast<uint8_t>(c));
    for (int i = 0; i < out.beeps; ++i) beep();
    const TermReplies& r = out.replies;
    if (r.mouse_pixels && g_terminal.mouse) g_terminal.decoder.mouse_pixels = true;
    if (r.attributes || r.kitty || r.cell_width > 0) {
        term_graphics_answer(g_terminal.graphics, r);
        g_terminal.picture_wanted = true;
        g_terminal.overlay_dirty = true;
    }
}

void feed(const uint8_t* bytes, size_t n) {
    g_terminal.last_input_ms = now_ms();
    KeyOutput out;
    for (size_t i = 0; i < n; ++i) {
        // Ctrl-Z outside an escape sequence suspends; the keys after it wait
        // in the queue for the program to be resumed.
        if (bytes[i] == CTRL_Z && !key_decoder_pending(g_terminal.decoder)) {
            g_term_signals.suspend = 1;
            continue;
        }
        key_decoder_feed(g_terminal.decoder, bytes[i], out);
        // Reports that follow the answer in the same read count pixels.
        if (out.replies.mouse_pixels && g_terminal.mouse) g_terminal.decoder.mouse_pixels = true;
    }
    queue_keys(out);
}

// The wait for a key ran out: an unfinished sequence is what it is so far.
void end_pending_sequence() {
    KeyOutput out;
    key_decoder_timeout(g_terminal.decoder, out);
    // The send ended within the Escape's 50 ms wait: the Escape stopped
    // nothing more, and it must not quit either.
    if (g_terminal.pending_seen_in_send && out.bytes == "\x1b") out.bytes.clear();
    g_terminal.pending_seen_in_send = false;
    queue_keys(out);
}

// Waits for input, a signal, or the timeout (-1: none); reads what came.
// An armed line watch adds its descriptors and its time-out; when a line has
// something (or its time-out passes) the watch reads it and a frame shows
// what that changed. True when the watch ended the key wait (its reading is
// the caller's).
bool wait_for_input(int key_timeout) {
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
        if (errno == EINTR || errno == EAGAIN) return false;
        terminate_program(0);
    }
    bool line_ready = r == 0 && line_timeout >= 0 && timeout == line_timeout;
    for (nfds_t i = 2; i < count; ++i) line_ready = line_ready || fds[i].revents != 0;
    bool taken = false;
    if (line_ready) {
        taken = watch->ready(watch->ctx);
        console_build_frame();
        present(nullptr, true);
    }
    if (r == 0) {
        if (key_decoder_pending(g_terminal.decoder) && timeout == key_timeout) end_pending_sequence();
        return taken;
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
    return taken;
}

int read_byte(void*) {
    for (;;) {
        check_signals();
        if (!key_decoder_pending(g_terminal.decoder)) g_terminal.pending_seen_in_send = false;
        if (!g_terminal.keys.empty()) {
            const uint8_t b = g_terminal.keys.front();
            g_terminal.keys.pop_front();
            return b;
        }
        if (g_term_signals.resized || g_terminal.overlay_dirty) draw_frame();
        // A picture goes out only while no key waits to be read: a typed key never waits for one.
        const int picture_in = input_waiting() ? -1 : draw_picture_when_due();
        // A sequence left unfinished by the last read gets a short wait for
        // its rest; an overlay that asked for a frame gets one soon, a picture when it is due.
        int timeout = -1;
        if (key_decoder_pending(g_terminal.decoder)) {
            timeout = KEY_ESCAPE_WAIT_MS;
        } else if (g_terminal.overlay_dirty) {
            timeout = FRAME_MS;
        }
        if (picture_in >= 0 && (timeout < 0 || picture_in < timeout)) timeout = picture_in;
        if (wait_for_input(timeout)) return LINE_READING;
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
    if (key_decoder_pending(g_terminal.decoder) && now_ms() - g_terminal.last_input_ms >= KEY_ESCAPE_WAIT_MS) {
        KeyOutput out;
        key_decoder_timeout(g_terminal.decoder, out);
        queue_keys(out);
    }
}

// Takes the first Escape key out of the queued keys. The queue holds PC key
// bytes: an extended key is 0 and its scan code, which is never an Escape.
bool take_escape_key() {
    for (size_t i = 0; i < g_terminal.keys.size(); ++i) {
        if (g_terminal.keys[i] == 0) {
            ++i;
        } else if (g_terminal.keys[i] == 27) {
            g_terminal.keys.erase(g_terminal.keys.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool tick(void*) {
    check_signals();
    read_input_now();
    g_terminal.pending_seen_in_send = key_decoder_pending(g_terminal.decoder);
    const bool escape = take_escape_key();
    if (now_ms() - g_terminal.last_frame_ms >= FRAME_MS) {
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
    if (g_terminal.started) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "l'entrée et la sortie standard doivent être un terminal";
        return false;
    }
    if (!screen_dump_start(error) || !terminal_mode_read(error) || !terminal_signals_install(error)) return false;
    if (!g_terminal.at_exit_registered) {
        std::atexit(terminal_mode_give_back);
        g_terminal.at_exit_registered = true;
    }
    if (!terminal_mode_take(error)) {
        terminal_signals_uninstall();
        return false;
    }
    const char* colorterm = std::getenv("COLORTERM");
    g_terminal.truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    g_terminal.graphics = TermGraphics{};
    term_graphics_from_env(g_terminal.graphics, std::getenv("VTXED_GRAPHICS"));
    query_size();
    g_terminal.screen = TermScreen{};
    const char* term = std::getenv("TERM");
    g_terminal.screen.palette256 = term != nullptr && std::strstr(term, "256color") != nullptr;
    key_decoder_reset(g_terminal.decoder);
    g_terminal.keys.clear();
    ask_graphics();
    g_terminal.started = true;
    console_set_backend(&kTerminal);
    return true;
}

void terminal_console_stop() {
    if (!g_terminal.started) return;
    g_terminal.started = false;
    console_set_backend(nullptr);
    terminal_mode_give_back();
    terminal_signals_uninstall();
}

void terminal_set_overlay(TermOverlayDraw draw, void* ctx) {
    g_terminal.overlay_draw = draw;
    g_terminal.overlay_ctx = ctx;
    g_terminal.overlay_dirty = true;
}

void terminal_request_frame() { g_terminal.overlay_dirty = true; }

void terminal_set_overlay_cover(int cols, int rows) {
    g_terminal.cover_cols = cols;
    g_terminal.cover_rows = rows;
    g_terminal.overlay_dirty = true;
}

void terminal_set_mouse(bool on) {
    if (g_terminal.mouse == on) return;
    g_terminal.mouse = on;
    g_terminal.decoder.mouse = on;
    g_terminal.decoder.mouse_pixels = false;  // until the terminal answers again
    if (!terminal_mode_taken()) return;
    if (on)
        write_all(STDOUT_FILENO, kMouseOn, sizeof kMouseOn - 1);
    else
        write_all(STDOUT_FILENO, kMouseOff, sizeof kMouseOff - 1);
}

void terminal_set_picture(TermPictureDraw draw, void* ctx) {
    g_terminal.picture_draw = draw;
    g_terminal.picture_ctx = ctx;
    g_terminal.picture_wanted = true;
}

void terminal_request_picture() { g_terminal.picture_wanted = true; }

const TermGraphics& terminal_graphics() { return g_terminal.graphics; }
