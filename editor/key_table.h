#pragma once
// The editor's keys in one table: each key's binding, the command it runs and
// the help text that names it. The dispatch (editor/editor.h) runs from it and
// --help prints it; the painter has its own keys (editor/painter_canvas).
#include <span>
#include <string>

using KeyCommand = void (*)();

// A key as read_whole_key gives it: a plain key's byte, or EXTENDED_KEY + the
// scan code (console/scan_codes.h).
struct KeyBinding {
    const char* name;    // as the help and the README write it: "F1", "Alt-F7", "Ctrl-W"
    int key;
    KeyCommand command;  // nullptr: the console takes the key before the editor reads it
};

constexpr int ROW_KEYS = 8;

// One row of the help: the keys it names, bound to their commands.
struct KeyRow {
    const char* label;  // the help's first column
    const char* help;   // what the keys do; a '\n' starts a continuation line
    KeyBinding keys[ROW_KEYS];
};

std::span<const KeyRow> key_rows();
// The binding of a key, or nullptr when the key is not bound (a printable
// byte, which is typed, or a key with no command).
const KeyBinding* find_key_binding(int key);
// The table as the help's lines: "  LABEL        HELP\n", continuation lines indented.
std::string key_help_text();
