#pragma once
// Names and lines quoted in messages on standard error: a name may hold
// control characters (ESC, BEL ...) that would act on the terminal showing
// the message, so they are shown escaped: ESC as \e, every other C0 control
// and DEL as \xNN, and a C1 control (U+0080..U+009F, or a lone byte
// 0x80..0x9F that belongs to no UTF-8 character) as \xNN for each of its
// bytes. Everything else, UTF-8 text and backslashes included, stays.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// `text` with every control character escaped, newlines included.
std::string escape_controls(std::string_view text);

// The same escaping, byte by byte, for text that arrives in pieces; a
// newline passes when `keep_newline` is set (the end of a message). Used by
// escape_controls and escaping_stream.
struct ControlEscaper {
    bool keep_newline = false;
    bool held_c2 = false;      // 0xC2 seen: a C1 control if 0x80..0x9F follows
    int continuation = 0;      // continuation bytes the current character still takes
};
void escape_bytes(ControlEscaper& e, const char* data, size_t size, std::string& out);
// What `e` still holds at the end of the text.
void escape_end(ControlEscaper& e, std::string& out);

// `path` as a message row of code page 437 cells shows it in at most
// `cells` cells: $HOME as "~", and a path still too long gives up its start
// for "...". UTF-8 in and out.
std::string path_for_row(const std::string& path, size_t cells);

// An unbuffered stream that writes everything given to it to `to`, control
// characters but newlines escaped: the messages of a program go through it.
// Closing it leaves `to` open. nullptr when no stream can be made.
std::FILE* escaping_stream(std::FILE* to);
