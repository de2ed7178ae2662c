#include "editor/commands.h"

// Not built yet: Alt-F1 does nothing.
void help_pager() {}
