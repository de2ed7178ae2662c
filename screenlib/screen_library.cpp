/*
 * Empties both tables and lifts any allocation limit still set.
 */
#include "screenlib/screen_library.h"

#include "screenlib/screen_cache.h"
#include "screenlib/window_stack.h"

void reset_screen_library() {
    reset_screen_cache();
    reset_window_stack();
    set_screen_alloc_budget(-1);
}
