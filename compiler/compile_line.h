#pragma once
// compile_line turns line `current_line` of the line store into terminal codes
// and sends them at once through send_code.

// Compiles line g_edit.current_line. Every rule is tried in the fixed order;
// a line that matches none earns three beeps. Returns with current_line at
// the line it was called for.
void compile_line();
