#include "editor/compile_line.h"

#include "compiler/line_rules.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "editor/screen_view.h"
#include "output/page_commands.h"
#include "output/send_sink.h"

namespace {
SendSink g_unmatched_hook{nullptr, nullptr};
}

// A new hook replaces the previous one.
void set_unmatched_line_hook(UnmatchedLineHook hook, void* ctx) { g_unmatched_hook = SendSink{hook, ctx}; }

void compile_line() {
    // An end marker whose repeat would pass the limits sends nothing.
    if (!page_within_limits(g_edit.current_line, g_edit.current_line)) {
        take_page_events();
        return;
    }
    compile_store_line(g_edit.current_line, LineCompiler{&g_lines, &g_repeat, sending_sink(g_unmatched_hook)});
}
