#pragma once
// What the terminal on the line says, as the editor shows it: its keys as
// they arrive ("Minitel : « 1 » Envoi"), its notices, its identification,
// the line speed, and bad input from the line (parity errors, unreadable
// bytes, a flood, a hang-up), each said once. On the status row; in a window
// without one, on the message row. Nothing the terminal sends is typed into
// the page.
#include <string>

// Installs the watch the command loop's key wait obeys (the COM1 and COM2
// descriptors, the time-out of a partial sequence) and forgets what was shown.
void terminal_keys_install();
// Reads what both lines hold now and shows what it changed: the watch's
// `ready`, and what tests call after putting bytes on the line.
void terminal_keys_listen();
// The text last shown for the terminal (UTF-8; "" for none yet).
const std::string& terminal_keys_shown();

// F5 / F6 initialised the port: a hang-up is said again when it comes back.
// For COM1, asks who the terminal is and says so ("COM1 : Minitel 1B · 4800
// bauds max · 80 colonnes", "COM1 : pas de réponse"); a line that cannot
// answer (a file, a FIFO) is not asked.
void terminal_port_initialised(int port);
// At start, after COM1's first initialisation: VTXED_COM1_SPEED (1200, 4800,
// 9600, 300, or auto: found as the terminal answers) sets the line's speed,
// the terminal told first; unset, a terminal on a tty is asked who it is as
// F5 asks it, and the built-in line, a file or a FIFO nothing.
void terminal_start_up();
// Ctrl-F5: asks for COM1's speed on the message row and changes it.
void change_speed_prompt();
