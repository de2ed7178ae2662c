#include "console/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/error_reason.h"
#include "console/file_write.h"

namespace {
const char kEnter[] = "\x1b[?1049h";
// Colours, the alternate screen cleared, the terminal's default cursor
// shape, cursor shown, no mouse reports (the painter's), main screen. The
// clear matters after a resize: a terminal that leaves the alternate screen
// at another size than it entered it at may carry rows of what that screen
// still holds over into the main one (tmux puts them above the shell's text,
// whose first line then follows the last of them).
const char kRestore[] = "\x1b[0m\x1b[H\x1b[2J\x1b[0 q\x1b[?25h\x1b[?1006l\x1b[?1002l\x1b[?1049l";

volatile sig_atomic_t g_active = 0;  // terminal in raw mode, alternate screen
termios g_saved{};                   // the settings found, put back on the way out
termios g_raw{};                     // the settings this program applied

void make_raw(termios& t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}
}  // namespace

bool terminal_mode_read(std::string& error) {
    if (tcgetattr(STDIN_FILENO, &g_saved) != 0) {
        error = std::string("lecture impossible des réglages du terminal : ") + error_reason(errno);
        return false;
    }
    return true;
}

bool terminal_mode_take(std::string& error) {
    g_raw = g_saved;
    make_raw(g_raw);
    g_active = 1;
    // TCSANOW: keys typed before the start are kept.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &g_raw) != 0) {
        error = std::string("mode brut du terminal impossible : ") + error_reason(errno);
        g_active = 0;
        return false;
    }
    write_all(STDOUT_FILENO, kEnter, sizeof kEnter - 1);
    return true;
}

void terminal_mode_take_again() {
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) == 0 && !same_settings(now, g_raw)) g_saved = now;
    g_raw = g_saved;
    make_raw(g_raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &g_raw);
    g_active = 1;
    write_all(STDOUT_FILENO, kEnter, sizeof kEnter - 1);
}

void terminal_mode_give_back() {
    if (!g_active) return;
    g_active = 0;
    write_all(STDOUT_FILENO, kRestore, sizeof kRestore - 1);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

bool terminal_mode_taken() { return g_active != 0; }
