#include "output/serial_posix.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "console/error_reason.h"
#include "console/text_console.h"
#include "output/line_clock.h"
#include "output/line_params.h"
#include "output/line_terminal.h"
#include "output/output_channel.h"

namespace {
enum PortKind { PORT_BUILTIN, PORT_TTY, PORT_FIFO, PORT_FILE };

struct SerialPort {
    std::string path;  // empty: the built-in line
    PortKind kind;
    int fd;            // -1 while not open
    uint8_t params;    // line-parameter byte of the last initialisation
    LineSchedule schedule;
    bool failed;
    bool beep_armed;   // set by each open and initialisation; the next failure beeps
    int open_errno;    // why the last opening failed, 0 when it did not
};

constexpr int kPorts = 2;
constexpr const char* kSettings[kPorts] = {"VTXED_COM1", "VTXED_COM2"};
// Step of the wait for a tty's output queue to empty.
constexpr int64_t kDrainPollNs = 1'000'000;

SerialPort fresh_port(const std::string& path) {
    SerialPort p{path, PORT_BUILTIN, -1, LINE_PARAMS_1200_7E1, {}, false, true, 0};
    schedule_reset(p.schedule, p.params);
    return p;
}

SerialPort g_ports[kPorts] = {fresh_port(""), fresh_port("")};
bool g_installed = false;
// The built-in terminal at the end of COM1's built-in line.
LineTerminal g_builtin{};

// In French, as the editor says everything: "ouverture impossible de PATH :
// introuvable".
std::string reason(const std::string& path, const char* what, int err) {
    return std::string(what) + ' ' + path + " : " + error_reason(err);
}

// Writes one byte without letting a vanished reader raise SIGPIPE: the signal
// is blocked around the write and, when the write fails with EPIPE, taken off
// the pending set. This holds whatever disposition other parts of the program
// give SIGPIPE.
ssize_t write_byte(int fd, uint8_t byte) {
    sigset_t pipe_set;
    sigset_t old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_set, &old_set);
    ssize_t n;
    do {
        n = write(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    if (n < 0 && err == EPIPE) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_set, nullptr, &zero) == SIGPIPE) {
        }
    }
    sigprocmask(SIG_SETMASK, &old_set, nullptr);
    errno = err;
    return n;
}

// FIFO: opened write-only and non-blocking. Without a reader that open fails
// with ENXIO; the port then counts as failed and the open is tried again at
// every send (and at init_port), so a reader that appears later receives the
// bytes sent from then on. Opening read-write instead would never fail, but
// the pipe would hold up to its capacity of stale bytes for a late reader and
// then refuse everything; bytes sent while nobody listens are simply not
// taken. A reader that leaves makes the write fail with EPIPE: the FIFO is
// closed and the reopening starts again.
int open_fifo(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Applies the port's line-parameter byte to its open tty.
bool apply_settings(SerialPort& p, std::string& error) {
    termios t{};
    if (tcgetattr(p.fd, &t) != 0) {
        error = reason(p.path, "lecture impossible des réglages de", errno);
        return false;
    }
    line_termios(t, p.params);
    // A pseudo-terminal takes the speed but keeps 8 bits without parity, and
    // the C library then reports EINVAL although the rest was applied: what
    // counts is what the device reads back (speed, raw input and output).
    if (tcsetattr(p.fd, TCSANOW, &t) != 0 && errno != EINVAL) {
        error = reason(p.path, "réglage impossible de", errno);
        return false;
    }
    termios back{};
    if (tcgetattr(p.fd, &back) != 0 || cfgetospeed(&back) != cfgetospeed(&t) ||
        (back.c_lflag & (ICANON | ECHO | ISIG)) != 0 || (back.c_oflag & OPOST) != 0) {
        error = reason(p.path, "réglage impossible de", EINVAL);
        return false;
    }
    return true;
}

bool setup_tty(SerialPort& p, std::string& error) {
    // The lock is advisory: it keeps two programs that take it from sharing
    // one line.
    if (flock(p.fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        error = err == EWOULDBLOCK ? p.path + " est pris par un autre programme" : reason(p.path, "verrou impossible sur", err);
        return false;
    }
    return apply_settings(p, error);
}

void close_port(SerialPort& p) {
    if (p.fd < 0) return;
    // Output still queued on a stuck tty would make close wait for it.
    if (p.kind == PORT_TTY) tcflush(p.fd, TCOFLUSH);
    close(p.fd);
    p.fd = -1;
}

// The port's path cannot be used, for the reason errno gives.
bool refuse_open(SerialPort& p, std::string& error) {
    p.open_errno = errno;
    error = reason(p.path, "ouverture impossible de", errno);
    p.failed = true;
    return false;
}

// A path that names nothing yet becomes a plain file, but not in /dev: an
// adapter's name there that is missing means the adapter is unplugged, and a
// file in its place would take the name from the device when it comes back.
// A path whose directory is missing stays refused (ENOENT).
bool creatable_file(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = realpath(dir.c_str(), nullptr);
    if (real == nullptr) return false;
    const std::string resolved = real;
    std::free(real);
    return resolved != "/dev" && resolved.rfind("/dev/", 0) != 0;
}

// Opens the port's path and sets up a tty. Returns false with a reason when
// the path cannot be used; a FIFO without a reader is not such a case (the
// port is open without a descriptor and counts as failed). `create`, at
// start only, makes a path that names nothing a new file; a path that
// vanishes later is a device unplugged (or its link removed), which a
// reopening must find again, not replace with a file.
bool open_port(SerialPort& p, std::string& error, bool create = false) {
    p.beep_armed = true;
    p.open_errno = 0;
    if (p.path.empty()) {
        p.kind = PORT_BUILTIN;
        p.failed = false;
        return true;
    }
    struct stat st{};
    if (stat(p.path.c_str(), &st) != 0) {
        if (errno != ENOENT || !create) return refuse_open(p, error);
        if (!creatable_file(p.path)) {
            errno = ENOENT;
            return refuse_open(p, error);
        }
        p.fd = open(p.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                    0666);
        if (p.fd < 0) return refuse_open(p, error);
        p.kind = PORT_FILE;
        p.failed = false;
        return true;
    }
    if (S_ISFIFO(st.st_mode)) {
        p.kind = PORT_FIFO;
        p.fd = open_fifo(p.path);
        if (p.fd < 0) p.open_errno = errno;
        if (p.fd < 0 && errno != ENXIO) return refuse_open(p, error);
        p.failed = p.fd < 0;
        return true;
    }
    // A plain file is appended to: what it held stays, and a reopening goes
    // on where the bytes stopped.
    const int flags = S_ISREG(st.st_mode) ? O_WRONLY | O_APPEND : O_RDWR;
    p.fd = open(p.path.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (p.fd < 0) return refuse_open(p, error);
    p.kind = isatty(p.fd) ? PORT_TTY : PORT_FILE;
    // The descriptor stays non-blocking: writes wait for room with poll and
    // a deadline, never without end.
    if (p.kind == PORT_TTY && !setup_tty(p, error)) {
        p.open_errno = errno != 0 ? errno : EIO;
        close_port(p);
        p.failed = true;
        return false;
    }
    p.failed = false;
    return true;
}

// Writes the byte and waits until the tty has sent it, until `limit` at most.
bool tty_send(int fd, uint8_t byte, int64_t limit) {
    for (;;) {
        const ssize_t n = write(fd, &byte, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const int64_t left = limit - line_now_ns();
        if (left <= 0) return false;
        pollfd pfd{fd, POLLOUT, 0};
        const int ms = static_cast<int>(std::min<int64_t>((left + 999'999) / 1'000'000, 2'000));
        if (poll(&pfd, 1, ms) < 0 && errno != EINTR) return false;
    }
    // tcdrain has no time limit of its own: wait for the output queue to empty
    // first, with a deadline; what is left then (the UART's FIFO and shift
    // register) the driver finishes within a bounded time.
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0) return false;
        if (queued == 0) break;
        const int64_t now = line_now_ns();
        if (now >= limit) return false;
        line_sleep_until_ns(std::min(now + kDrainPollNs, limit));
    }
    while (tcdrain(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool valid_port(int port) { return port >= 0 && port < kPorts; }

void backend_init(void*, int port, uint8_t params) { serial_port_init(port, params); }
void backend_send(void*, int port, uint8_t byte) { serial_port_send(port, byte); }
int backend_receive(void*, int port, int timeout_ms) { return serial_port_receive(port, timeout_ms); }
int backend_input_fd(void*, int port) { return serial_port_input_fd(port); }
const SerialBackend kSerialBackend{backend_init, backend_send, backend_receive, backend_input_fd, nullptr};
}  // namespace

bool serial_ports_open(std::string& error) {
    serial_ports_close();
    VtxModelId model{};
    if (!line_terminal_model_setting(model)) {
        error = std::string("VTXED_BUILTIN_MODEL: ") + std::getenv("VTXED_BUILTIN_MODEL") +
                " is no model of the built-in terminal (1, 1B or 2)";
        return false;
    }
    line_terminal_reset(g_builtin, model);
    for (int i = 0; i < kPorts; ++i) {
        // An empty setting counts as unset.
        const char* value = std::getenv(kSettings[i]);
        g_ports[i] = fresh_port(value != nullptr ? value : "");
        std::string why;
        if (!open_port(g_ports[i], why, true)) {
            error = std::string(kSettings[i]) + " : " + why;
            serial_ports_close();
            return false;
        }
    }
    output_set_backend(&kSerialBackend);
    g_installed = true;
    return true;
}

void serial_ports_close() {
    for (SerialPort& p : g_ports) {
        close_port(p);
        p = fresh_port("");
    }
    if (g_installed) output_set_backend(nullptr);
    g_installed = false;
}

void serial_port_init(int port, uint8_t params) {
    if (!valid_port(port)) return;
    SerialPort& p = g_ports[port];
    p.params = params;
    schedule_reset(p.schedule, params);
    p.beep_armed = true;
    if (port == 0) line_terminal_host_params(g_builtin, params);
    // An open port keeps its descriptor: closing it would give a FIFO's reader
    // end of file and hang up a tty's modem lines. A tty that refuses the
    // settings (an unplugged adapter answers EIO) is closed, and a port
    // without a descriptor (never opened, or closed after a failure) is
    // reopened, so plugging the adapter back and initialising recovers. A
    // failed reopening is not reported here: the port stays failed and the
    // next send it does not take beeps.
    std::string ignored;
    if (p.fd >= 0 && p.kind == PORT_TTY && !apply_settings(p, ignored)) close_port(p);
    if (p.fd < 0) open_port(p, ignored);
    p.failed = !p.path.empty() && p.fd < 0;
}

void serial_port_send(int port, uint8_t byte) {
    if (!valid_port(port)) return;
    SerialPort& p = g_ports[port];
    const int64_t start = line_now_ns();
    const int64_t limit = start + SERIAL_SEND_LIMIT_NS;
    const int64_t line_free = schedule_byte(p.schedule, start);

    bool taken = false;
    switch (p.kind) {
    case PORT_BUILTIN:
        taken = true;
        if (port == 0) line_terminal_hear(g_builtin, byte);
        break;
    case PORT_TTY:
        // A tty that fails (EIO from an unplugged adapter, or a line that does
        // not drain within the limit) is dead until init_port reopens it.
        taken = p.fd >= 0 && tty_send(p.fd, byte, limit);
        if (!taken) close_port(p);
        break;
    case PORT_FIFO:
        if (p.fd < 0) p.fd = open_fifo(p.path);
        if (p.fd >= 0) {
            taken = write_byte(p.fd, byte) == 1;
            // A full pipe (a reader that stopped reading) loses the byte but
            // keeps the FIFO; any other failure means the reader is gone.
            if (!taken && errno != EAGAIN && errno != EWOULDBLOCK) close_port(p);
        }
        break;
    case PORT_FILE:
        taken = p.fd >= 0 && write_byte(p.fd, byte) == 1;
        break;
    }

    if (!taken && p.beep_armed) {
        beep();
        p.beep_armed = false;
    }
    p.failed = !taken;
    // The line's own time, for a byte that was not taken as well: a dead line
    // keeps the pace of a live one.
    line_sleep_until_ns(std::min(line_free, limit));
}

int serial_port_receive(int port, int timeout_ms) {
    if (!valid_port(port)) return LINE_NOTHING;
    SerialPort& p = g_ports[port];
    if (p.kind == PORT_BUILTIN) return port == 0 ? line_terminal_next(g_builtin) : LINE_NOTHING;
    if (p.kind != PORT_TTY || p.fd < 0) return LINE_NOTHING;
    // The wait counts its own polls, so a clock seam that stands still (tests)
    // cannot make it endless.
    int left_ms = timeout_ms;
    for (;;) {
        uint8_t byte = 0;
        const ssize_t n = read(p.fd, &byte, 1);
        if (n == 1) return byte;
        // A raw tty reads 0 bytes when none waits; a hang-up shows as an
        // error (EIO: a pty's master closed, an adapter unplugged) or as
        // POLLHUP. The port is then closed until init_port reopens it.
        pollfd hup{p.fd, POLLIN, 0};
        const bool hung_up = n == 0 && poll(&hup, 1, 0) > 0 && (hup.revents & (POLLHUP | POLLERR)) != 0;
        if (hung_up || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close_port(p);
            p.failed = true;
            return LINE_LOST;
        }
        if (n < 0 && errno == EINTR) continue;
        if (left_ms <= 0) return LINE_NOTHING;
        pollfd pfd{p.fd, POLLIN, 0};
        const int ms = std::min(left_ms, 2'000);
        left_ms -= ms;
        if (poll(&pfd, 1, ms) < 0 && errno != EINTR) return LINE_NOTHING;
    }
}

bool serial_port_hears(int port) {
    if (!valid_port(port)) return false;
    const SerialPort& p = g_ports[port];
    return p.kind == PORT_TTY || (p.kind == PORT_BUILTIN && port == 0);
}

int serial_port_input_fd(int port) {
    if (!valid_port(port)) return -1;
    const SerialPort& p = g_ports[port];
    return p.kind == PORT_TTY ? p.fd : -1;
}

std::string serial_port_label(int port) {
    if (!valid_port(port)) return "";
    const SerialPort& p = g_ports[port];
    return (p.path.empty() ? std::string("interne") : p.path) + ' ' +
           line_params_label(decode_line_params(p.params));
}

bool serial_port_failed(int port) { return valid_port(port) && g_ports[port].failed; }

int serial_port_errno(int port) {
    if (!valid_port(port)) return 0;
    const SerialPort& p = g_ports[port];
    if (p.open_errno != 0) return p.open_errno;
    return p.failed ? EIO : 0;
}
