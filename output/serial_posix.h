#pragma once
// The serial ports on POSIX: VTXED_COM1 and VTXED_COM2 name a tty device, or
// any other path (a FIFO, a plain file); unset, a port is the built-in line.
#include <string>

// Opens both ports from the environment and installs the serial backend.
// Returns false with a message naming the path and the reason when a
// configured path cannot be opened.
bool serial_ports_open(std::string& error);
void serial_ports_close();
