#include "editor/commands.h"

// Not built yet: the movement keys do nothing.
void cursor_up() {}
void cursor_down() {}
void cursor_left() {}
void cursor_right() {}
void page_up() {}
void page_down() {}
