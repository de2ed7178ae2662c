#pragma once
// A console backend without a terminal: key bytes come from a script, bells
// are counted, and the cell buffer is read directly. Tests, fuzz targets and
// benchmarks run the editor through it.
#include <cstdint>
#include <string_view>

// Installs the headless backend with an empty script and a bell count of 0.
void headless_console_install();
// Appends plain key bytes to the script.
void headless_push_keys(std::string_view bytes);
// Appends an extended key: the byte 0, then `scan`.
void headless_push_scan(uint8_t scan);
// Number of script bytes not read yet.
int headless_pending_keys();
int headless_beeps();
void headless_clear_beeps();
// Key reads that found the script empty (each one ends a prompt or the loop).
int headless_eof_reads();
// An Escape typed during a send: the tick after the `codes`-th code sent from
// now reports it (a tick follows every code). 0 removes it.
void headless_escape_during_send(int codes);
// Ticks since the backend was installed (one per code sent).
int headless_ticks();
