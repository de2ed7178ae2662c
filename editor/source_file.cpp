#include "editor/commands.h"

// Not built yet: F9 and F10 do nothing.
void save_source_file() {}
void load_source_file() {}
