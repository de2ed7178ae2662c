// Builds the start-up screen image and the help window files from their
// readable sources, and prints a built file back as text to look at.
//
//   make_screens build SOURCE OUTPUT   write a screen image or a window file
//   make_screens print FILE            its characters, as UTF-8 text
//   make_screens print-attrs FILE      its attribute bytes, in hexadecimal
//
// A source is plain UTF-8 text. Outside the layers, lines starting with '#'
// are comments and blank lines are skipped; everything else is a directive:
//   @screen                       a full 80x25 image (4000 bytes, no header)
//   @window LEFT TOP RIGHT BOTTOM a window, 1-based inclusive rectangle
//   @attr K HH                    the key character K stands for attribute 0xHH
//   @default K                    the key of cells the attribute layer leaves out
//   @text ... @end                the characters, one line per row
//   @attrs ... @end               the attributes, one key character per cell
//   @margin N                     the rows are written 2N cells narrower than
//                                 the window: each row is widened by N cells
//                                 just inside its first and last cell, the
//                                 first and last rows repeating their second
//                                 and next-to-last cells (a frame's line), the
//                                 other rows getting spaces; the new cells take
//                                 the attributes of the cells beside them
// Inside a layer every line is taken as it stands, until a line "@end". Rows
// and cells that a layer leaves out are spaces and the default attribute; a
// row longer than the image or a character outside code page 437 is an error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/utf8.h"

namespace {

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;

struct Image {
    bool is_window = false;
    int left = 1, top = 1, right = SCREEN_COLS, bottom = SCREEN_ROWS;  // 1-based
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    std::vector<uint8_t> chars, attrs;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    std::cerr << "make_screens: " << where << ": " << what << "\n";
    std::exit(1);
}

// The code page 437 byte that shows `cp`; -1 when none does. A space is 0x20
// (the table's 0x00 entry also reads as a blank, but is never chosen).
int cp437_byte(char32_t cp) {
    for (int b = 0x20; b < 256; ++b)
        if (cp437_to_unicode(static_cast<uint8_t>(b)) == cp) return b;
    for (int b = 1; b < 0x20; ++b)
        if (cp437_to_unicode(static_cast<uint8_t>(b)) == cp) return b;
    return -1;
}

// Decodes one line of UTF-8 into code points; `ok` turns false on a malformed sequence.
std::vector<char32_t> decode_utf8(const std::string& s, bool& ok) {
    std::vector<char32_t> out;
    ok = true;
    for (size_t i = 0; i < s.size();) {
        const long c = utf8_decode(s, i);
        if (c < 0) {
            ok = false;
            return out;
        }
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

Image parse_source(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot be opened");
    Image img;
    bool have_kind = false;
    int palette[256];
    for (int& p : palette) p = -1;
    int default_key = -1;
    int margin = 0;
    std::vector<std::string> text_rows, attr_rows;
    std::vector<int> text_lines, attr_lines;  // source line of each row, for messages
    bool have_text = false, have_attrs = false;

    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = path + ":" + std::to_string(lineno);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "@screen" || word == "@window") {
            if (have_kind) fail(where, "a second @screen or @window");
            have_kind = true;
            if (word == "@window") {
                img.is_window = true;
                if (!(words >> img.left >> img.top >> img.right >> img.bottom)) fail(where, "@window needs four numbers");
                if (img.left < 1 || img.left > img.right || img.right > SCREEN_COLS || img.top < 1 ||
                    img.top > img.bottom || img.bottom > SCREEN_ROWS)
                    fail(where, "the window does not lie on the 80x25 screen");
            }
        } else if (word == "@attr") {
            std::string key, hex;
            if (!(words >> key >> hex) || key.size() != 1 || hex.size() != 2) fail(where, "@attr needs a key and two hex digits");
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (*end != '\0') fail(where, "bad attribute " + hex);
            palette[static_cast<unsigned char>(key[0])] = static_cast<int>(v);
        } else if (word == "@margin") {
            if (!(words >> margin) || margin < 1) fail(where, "@margin needs a number of cells");
        } else if (word == "@default") {
            std::string key;
            if (!(words >> key) || key.size() != 1) fail(where, "@default needs a key");
            default_key = static_cast<unsigned char>(key[0]);
        } else if (word == "@text" || word == "@attrs") {
            const bool text = word == "@text";
            if (text ? have_text : have_attrs) fail(where, "a second " + word + " layer");
            (text ? have_text : have_attrs) = true;
            bool ended = false;
            while (std::getline(in, line)) {
                ++lineno;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line == "@end") {
                    ended = true;
                    break;
                }
                (text ? text_rows : attr_rows).push_back(line);
                (text ? text_lines : attr_lines).push_back(lineno);
            }
            if (!ended) fail(where, word + " without @end");
        } else {
            fail(where, "unknown directive " + word);
        }
    }
    if (!have_kind) fail(path, "neither @screen nor @window");
    if (default_key < 0 || palette[default_key] < 0) fail(path, "no @default key with an @attr");

    const int full_width = img.width(), h = img.height();
    if (2 * margin + 2 > full_width) fail(path, "@margin leaves no room for the rows");
    const int w = full_width - 2 * margin;  // the width the rows are written in
    img.chars.assign(static_cast<size_t>(w * h), 0x20);
    img.attrs.assign(static_cast<size_t>(w * h), static_cast<uint8_t>(palette[default_key]));
    if (static_cast<int>(text_rows.size()) > h) fail(path + ":" + std::to_string(text_lines[static_cast<size_t>(h)]), "more text rows than the image has");
    if (static_cast<int>(attr_rows.size()) > h) fail(path + ":" + std::to_string(attr_lines[static_cast<size_t>(h)]), "more attribute rows than the image has");
    for (size_t r = 0; r < text_rows.size(); ++r) {
        const std::string where = path + ":" + std::to_string(text_lines[r]);
        bool ok = false;
        const std::vector<char32_t> cps = decode_utf8(text_rows[r], ok);
        if (!ok) fail(where, "not UTF-8");
        if (static_cast<int>(cps.size()) > w) fail(where, "row wider than " + std::to_string(w));
        for (size_t c = 0; c < cps.size(); ++c) {
            const int b = cp437_byte(cps[c]);
            if (b < 0) fail(where, "column " + std::to_string(c + 1) + ": no code page 437 character");
            img.chars[r * static_cast<size_t>(w) + c] = static_cast<uint8_t>(b);
        }
    }
    for (size_t r = 0; r < attr_rows.size(); ++r) {
        const std::string where = path + ":" + std::to_string(attr_lines[r]);
        const std::string& row = attr_rows[r];
        if (static_cast<int>(row.size()) > w) fail(where, "attribute row wider than " + std::to_string(w));
        for (size_t c = 0; c < row.size(); ++c) {
            const int a = palette[static_cast<unsigned char>(row[c])];
            if (a < 0) fail(where, std::string("column ") + std::to_string(c + 1) + ": key '" + row[c] + "' has no @attr");
            img.attrs[r * static_cast<size_t>(w) + c] = static_cast<uint8_t>(a);
        }
    }
    if (margin > 0) {
        std::vector<uint8_t> chars, attrs;
        for (int r = 0; r < h; ++r) {
            const size_t at = static_cast<size_t>(r * w);
            const bool border = r == 0 || r == h - 1;
            auto widen = [&](std::vector<uint8_t>& out, const std::vector<uint8_t>& in_row, bool is_char) {
                out.push_back(in_row[at]);
                for (int i = 0; i < margin; ++i) out.push_back(is_char && !border ? 0x20 : in_row[at + 1]);
                out.insert(out.end(), in_row.begin() + static_cast<long>(at) + 1, in_row.begin() + static_cast<long>(at) + w - 1);
                for (int i = 0; i < margin; ++i)
                    out.push_back(is_char && !border ? 0x20 : in_row[at + static_cast<size_t>(w) - 2]);
                out.push_back(in_row[at + static_cast<size_t>(w) - 1]);
            };
            widen(chars, img.chars, true);
            widen(attrs, img.attrs, false);
        }
        img.chars = std::move(chars);
        img.attrs = std::move(attrs);
    }
    return img;
}

std::vector<uint8_t> encode(const Image& img) {
    std::vector<uint8_t> out;
    const size_t cells = img.chars.size();
    if (img.is_window) {
        const size_t length = 6 + 2 * cells;
        out = {static_cast<uint8_t>(img.left), static_cast<uint8_t>(img.top), static_cast<uint8_t>(img.right),
               static_cast<uint8_t>(img.bottom), static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    }
    for (size_t i = 0; i < cells; ++i) {
        out.push_back(img.chars[i]);
        out.push_back(img.attrs[i]);
    }
    return out;
}

// Reads a built file back: 4000 bytes are a screen image, anything else a window.
Image decode(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot be opened");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image img;
    size_t at = 0;
    if (bytes.size() != static_cast<size_t>(SCREEN_COLS * SCREEN_ROWS * 2)) {
        if (bytes.size() < 6) fail(path, "shorter than a window header");
        img.is_window = true;
        img.left = bytes[0];
        img.top = bytes[1];
        img.right = bytes[2];
        img.bottom = bytes[3];
        at = 6;
        if (img.left < 1 || img.left > img.right || img.right > SCREEN_COLS || img.top < 1 || img.top > img.bottom ||
            img.bottom > SCREEN_ROWS)
            fail(path, "the window does not lie on the screen");
    }
    const size_t cells = static_cast<size_t>(img.width() * img.height());
    if (bytes.size() < at + 2 * cells) fail(path, "fewer cells than the rectangle has");
    for (size_t i = 0; i < cells; ++i) {
        img.chars.push_back(bytes[at + 2 * i]);
        img.attrs.push_back(bytes[at + 2 * i + 1]);
    }
    return img;
}

void print(const Image& img, bool attrs) {
    if (img.is_window)
        std::printf("window %d %d %d %d (1-based)\n", img.left, img.top, img.right, img.bottom);
    const int w = img.width();
    for (int r = 0; r < img.height(); ++r) {
        std::string row;
        for (int c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(r * w + c);
            if (attrs) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X", img.attrs[i]);
                row += hex;
            } else {
                utf8_append(row, cp437_to_unicode(img.chars[i]));
            }
        }
        std::printf("%2d|%s|\n", img.top - 1 + r, row.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = "usage: make_screens build SOURCE OUTPUT | print FILE | print-attrs FILE";
    if (argc < 2) fail("arguments", usage);
    const std::string cmd = argv[1];
    if (cmd == "build" && argc == 4) {
        const std::vector<uint8_t> bytes = encode(parse_source(argv[2]));
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) fail(argv[3], "cannot be written");
        return 0;
    }
    if ((cmd == "print" || cmd == "print-attrs") && argc == 3) {
        print(decode(argv[2]), cmd == "print-attrs");
        return 0;
    }
    fail("arguments", usage);
}
