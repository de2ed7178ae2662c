#include "screenlib/screen_cache.h"

// Not built yet: no image is ever held.
int load_screen(const char*) { return 0; }
int show_screen(const char*) { return 0; }
