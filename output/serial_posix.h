#pragma once
// The serial ports on POSIX. Port index 0 is COM1, 1 is COM2; the settings
// VTXED_COM1 and VTXED_COM2 say what each one is:
//   - a tty device (/dev/ttyUSB0, /dev/ttyS0 ...): opened without becoming the
//     controlling terminal, locked exclusively, raw, set to the format of the
//     line-parameter byte; a send waits until the byte has left the line;
//   - any other path (a FIFO, a plain file, /dev/null): bytes written as they
//     come and paced in software at the line's speed;
//   - unset or empty: the built-in line, paced the same way; COM1's ends at
//     the built-in terminal, which answers as the model VTXED_BUILTIN_MODEL
//     names (line_terminal.h), and the preview sees the bytes through
//     output_set_tap.
// Every port is also paced by the software schedule, so a pseudo-terminal,
// whose drain returns at once, runs at the speed of a real line.
#include <cstdint>
#include <string>

// Opens both ports from the environment and installs the serial backend.
// Returns false with a message naming the setting, the path and the reason
// when a configured path cannot be opened (a locked device included); nothing
// is left open then.
bool serial_ports_open(std::string& error);
// Closes both ports and removes the backend installed by serial_ports_open.
void serial_ports_close();

// What the backend does for init_port, send_code and read_port_byte.
// serial_port_init applies `params` to the port; a port whose device failed (an
// adapter unplugged and plugged back) is closed and reopened, so it recovers.
void serial_port_init(int port, uint8_t params);
// Hands one byte to the port and returns once it has left the line; never
// waits more than SERIAL_SEND_LIMIT_NS. A byte the port does not take is lost;
// the first such failure after the ports are opened or the port initialised
// beeps once.
void serial_port_send(int port, uint8_t byte);
// The next byte received on a tty port within `timeout_ms`, or LINE_NOTHING;
// LINE_LOST when the line hung up (the port is then closed and failed). On
// COM1's built-in line, what the built-in terminal answers.
int serial_port_receive(int port, int timeout_ms);
// The port can hear a terminal answer: a tty, or COM1's built-in line (a
// file or a FIFO cannot).
bool serial_port_hears(int port);
// The tty's descriptor, for a key wait that also watches the line; -1 for
// other kinds of port and a closed one.
int serial_port_input_fd(int port);

constexpr int64_t SERIAL_SEND_LIMIT_NS = 2'000'000'000;

// "interne 1200 7E1" (the built-in line, named in French as on the editor's
// screen) or "/dev/ttyUSB0 1200 7E1": the port and the format of
// its last initialisation ("" for an index other than 0 or 1).
std::string serial_port_label(int port);
// True while the port cannot take bytes: its device could not be opened, or
// its last send was not taken.
bool serial_port_failed(int port);
// Why the port's device could not be opened or set up at its last opening
// (an errno value: ENOENT, EACCES, EWOULDBLOCK for a lock held elsewhere,
// ENXIO for a FIFO without a reader ...); 0 after a good opening, and for a
// port whose last send was not taken, EIO.
int serial_port_errno(int port);
