#include "console/terminal_console.h"

// Not built yet.
bool terminal_console_start(std::string& error) {
    error = "terminal backend not built yet";
    return false;
}
void terminal_console_stop() {}

#include "console/term_overlay.h"
void terminal_set_overlay(TermOverlayDraw, void*) {}
void terminal_request_frame() {}
