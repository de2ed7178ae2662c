#include "output/serial_posix.h"

// Not built yet: codes go nowhere.
bool serial_ports_open(std::string&) { return true; }
void serial_ports_close() {}
