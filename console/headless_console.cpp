#include "console/headless_console.h"

#include <deque>

#include "console/text_console.h"

namespace {
std::deque<uint8_t> g_script;
int g_beeps = 0;
int g_eof_reads = 0;

int headless_read(void*) {
    if (g_script.empty()) {
        ++g_eof_reads;
        return -1;
    }
    const uint8_t b = g_script.front();
    g_script.pop_front();
    return b;
}

void headless_bell(void*) { ++g_beeps; }

const ConsoleBackend kHeadless{headless_read, nullptr, nullptr, headless_bell, nullptr};
}  // namespace

void headless_console_install() {
    g_script.clear();
    g_beeps = 0;
    g_eof_reads = 0;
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
