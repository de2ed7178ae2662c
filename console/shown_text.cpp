/*
 * Makes control bytes visible before text reaches a terminal, and shortens paths for a message
 * row. escape_bytes does the work and keeps its state in a ControlEscaper between calls, so text
 * may be split anywhere; escape_end must follow the last piece to release a held 0xC2.
 * escape_controls runs both over one string, while escaping_stream runs them from the write and
 * close callbacks of a stdio stream.
 */
#include "console/shown_text.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "console/cp437.h"

namespace {
void escape_byte(unsigned char b, std::string& out) {
    static constexpr char HEX[] = "0123456789abcdef";
    if (b == 0x1B) {
        out += "\\e";
        return;
    }
    // High nibble first: 0x07 becomes \x07.
    out += "\\x";
    out += HEX[b >> 4];
    out += HEX[b & 0xF];
}

// Owned by the stream: made in escaping_stream, deleted in cookie_close. The escaper lives here so
// that a character split over two writes is still read as one.
struct Cookie {
    std::FILE* to;
    ControlEscaper escaper;
};

ssize_t cookie_write(void* c, const char* data, size_t size) {
    auto* cookie = static_cast<Cookie*>(c);
    std::string out;
    escape_bytes(cookie->escaper, data, size, out);
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), cookie->to) != out.size()) return -1;
    std::fflush(cookie->to);
    // stdio expects the count of bytes it handed over, not the longer escaped length.
    return static_cast<ssize_t>(size);
}

int cookie_close(void* c) {
    auto* cookie = static_cast<Cookie*>(c);
    std::string out;
    escape_end(cookie->escaper, out);
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), cookie->to);
    const int flushed = std::fflush(cookie->to);
    delete cookie;
    return flushed;
}
}  // namespace

void escape_bytes(ControlEscaper& e, const char* data, size_t size, std::string& out) {
    for (size_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // 0xC2 starts both C1 controls and printable characters, so it waits for the next byte,
        // perhaps in the next call. C2 9B comes out as \xc2\x9b and C2 A9 unchanged; before any
        // other byte 0xC2 goes out alone and that byte is judged below.
        if (e.held_c2) {
            e.held_c2 = false;
            if (b >= 0x80 && b <= 0x9F) {
                escape_byte(0xC2, out);
                escape_byte(b, out);
                e.continuation = 0;
                continue;
            }
            out += '\xC2';
            if (b >= 0xA0 && b <= 0xBF) {
                out += static_cast<char>(b);
                e.continuation = 0;
                continue;
            }
        }
        if (b < 0x20 || b == 0x7F) {
            e.continuation = 0;
            if (b == '\n' && e.keep_newline)
                out += '\n';
            else
                escape_byte(b, out);
        } else if (b < 0x80) {
            e.continuation = 0;
            out += static_cast<char>(b);
        } else if (b <= 0xBF) {
            // A continuation byte; one that continues nothing is a C1 control
            // to a terminal that reads bytes.
            if (e.continuation > 0) {
                --e.continuation;
                out += static_cast<char>(b);
            } else if (b <= 0x9F) {
                escape_byte(b, out);
            } else {
                out += static_cast<char>(b);
            }
        } else if (b == 0xC2) {
            e.held_c2 = true;
        } else {
            // The lead byte sets how many continuation bytes pass as text: in E2 82 AC the count
            // is 2, so 0x82 is not taken for a C1 control.
            e.continuation = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            out += static_cast<char>(b);
        }
    }
}

void escape_end(ControlEscaper& e, std::string& out) {
    if (e.held_c2) out += '\xC2';
    e = ControlEscaper{e.keep_newline};
}

std::string escape_controls(std::string_view text) {
    ControlEscaper e;
    std::string out;
    out.reserve(text.size());
    escape_bytes(e, text.data(), text.size(), out);
    escape_end(e, out);
    return out;
}

std::string path_for_row(const std::string& path, size_t cells) {
    std::string p = path;
    const char* home = std::getenv("HOME");
    const size_t home_len = home != nullptr ? std::strlen(home) : 0;
    // The '/' test keeps a HOME of /home/ann from matching /home/anna/x; a HOME of "/" is left
    // alone.
    if (home_len > 1 && p.compare(0, home_len, home) == 0 && p.size() > home_len && p[home_len] == '/')
        p.replace(0, home_len, 1, '~');
    const std::string pc = cp437_from_utf8(p);
    if (pc.size() <= cells) return p;
    // Also keeps cells - 3 below from wrapping around.
    if (cells <= 3) return std::string(cells, '.');
    // Cut as CP437, one byte per cell, so no UTF-8 sequence is split: 10 cells keep the last 7.
    return "..." + cp437_to_utf8(pc.substr(pc.size() - (cells - 3)));
}

std::FILE* escaping_stream(std::FILE* to) {
    auto* cookie = new (std::nothrow) Cookie{to, ControlEscaper{true}};
    if (cookie == nullptr) return nullptr;
    const cookie_io_functions_t io{nullptr, cookie_write, nullptr, cookie_close};
    std::FILE* f = fopencookie(cookie, "w", io);
    if (f == nullptr) {
        // Without a stream cookie_close never runs, so the cookie is freed here.
        delete cookie;
        return nullptr;
    }
    setvbuf(f, nullptr, _IONBF, 0);
    return f;
}
