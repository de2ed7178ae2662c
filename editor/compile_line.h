#pragma once
// The editor's entry to the line compiler: compile_line compiles the line
// under the cursor, the repeat markers using the editor's repeat state, and
// sends its codes at once through send_code.

// Compiles line g_edit.current_line of g_lines (compile_store_line with
// g_repeat and the sending sink). A line that matches no rule earns three
// beeps. current_line is not moved.
void compile_line();

// Observer of the lines that match no rule: called with the line number each
// time compile_line gives a line its three beeps (a line replayed by a repeat
// once per replay). nullptr removes it. Enter uses it to report the line.
using UnmatchedLineHook = void (*)(void* ctx, int line);
void set_unmatched_line_hook(UnmatchedLineHook hook, void* ctx);
