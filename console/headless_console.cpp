/*
 * Plays the console from memory: pushed bytes wait in one shared queue that the read callback
 * drains from the front, while bells, ticks and empty reads only raise counters. Installing clears
 * all of it, so push keys and arm the Escape afterwards.
 */
#include "console/headless_console.h"

#include <deque>

#include "console/text_console.h"

namespace {
std::deque<uint8_t> g_script;
int g_beeps = 0;
int g_eof_reads = 0;
int g_escape_in = 0;  // ticks until the scripted Escape during a send; 0: none
int g_ticks = 0;

int headless_read(void*) {
    if (g_script.empty()) {
        ++g_eof_reads;
        return -1;
    }
    // Unsigned, so a scripted 0xFF returns 255, distinct from the -1 of an empty script.
    const uint8_t b = g_script.front();
    g_script.pop_front();
    return b;
}

void headless_bell(void*) { ++g_beeps; }

bool headless_tick(void*) {
    ++g_ticks;
    // Armed with 3, two ticks leave 2 and 1, the third reaches 0 and reports; later ticks stop at
    // the zero test.
    if (g_escape_in == 0 || --g_escape_in != 0) return false;
    return true;
}

const ConsoleBackend kHeadless{headless_read, nullptr, headless_tick, headless_bell, nullptr};
}  // namespace

void headless_console_install() {
    g_script.clear();
    g_beeps = 0;
    g_eof_reads = 0;
    g_escape_in = 0;
    g_ticks = 0;
    console_set_backend(&kHeadless);
}

void headless_push_keys(std::string_view bytes) {
    for (char c : bytes) g_script.push_back(static_cast<uint8_t>(c));
}

void headless_push_scan(uint8_t scan) {
    g_script.push_back(0);
    g_script.push_back(scan);
}

int headless_pending_keys() { return static_cast<int>(g_script.size()); }
int headless_beeps() { return g_beeps; }
void headless_clear_beeps() { g_beeps = 0; }
int headless_eof_reads() { return g_eof_reads; }

// A negative count would only move further from 0, so it is stored as 0.
void headless_escape_during_send(int codes) { g_escape_in = codes > 0 ? codes : 0; }
int headless_ticks() { return g_ticks; }
