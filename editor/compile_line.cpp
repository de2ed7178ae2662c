#include "editor/compile_line.h"

#include "compiler/line_rules.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "output/send_sink.h"

namespace {
SendSink g_unmatched_hook{nullptr, nullptr};
}

void set_unmatched_line_hook(UnmatchedLineHook hook, void* ctx) { g_unmatched_hook = SendSink{hook, ctx}; }

void compile_line() {
    compile_store_line(g_edit.current_line, LineCompiler{&g_lines, &g_repeat, sending_sink(g_unmatched_hook)});
}
