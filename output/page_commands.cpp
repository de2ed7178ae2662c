#include "editor/commands.h"

// Not built yet: F7, Alt-F2 and End do nothing.
void compile_page_to_file() {}
void replay_code_file() {}
void estimate_time() {}
