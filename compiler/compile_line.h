#pragma once
// compile_line turns line `current_line` of the line store into terminal codes
// and sends them at once through send_code.

// Compiles line g_edit.current_line. Every rule is tried in the fixed order;
// a line that matches none earns three beeps. Returns with current_line at
// the line it was called for.
void compile_line();

// Observer of the lines that match no rule: called with the line number each
// time compile_line gives a line its three beeps (a line replayed by a repeat
// once per replay). nullptr removes it. The whole-page pass uses it to report
// the lines it could not compile.
using UnmatchedLineHook = void (*)(void* ctx, int line);
void set_unmatched_line_hook(UnmatchedLineHook hook, void* ctx);
