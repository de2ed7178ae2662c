/*
 * Hands out zeroed blocks under an optional countdown.
 */
#include "screenlib/screen_memory.h"

#include <new>

namespace {
int g_budget = -1;
}  // namespace

ScreenBuffer alloc_screen_buffer(size_t bytes) {
    if (g_budget == 0) return nullptr;
    // From 1 this reaches 0, so the next call fails.
    if (g_budget > 0) --g_budget;
    return ScreenBuffer(new (std::nothrow) uint8_t[bytes]());
}

void set_screen_alloc_budget(int successes) { g_budget = successes; }
