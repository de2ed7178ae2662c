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

namespace {

// Code page 437: the Unicode character shown for each byte. 0x00 is shown as a
// blank, 0x01-0x1F and 0x7F are the PC's glyphs, not controls.
constexpr char32_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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
        if (kCp437[b] == cp) return b;
    for (int b = 1; b < 0x20; ++b)
        if (kCp437[b] == cp) return b;
    return -1;
}

// Decodes one line of UTF-8 into code points; `ok` turns false on a malformed sequence.
std::vector<char32_t> decode_utf8(const std::string& s, bool& ok) {
    std::vector<char32_t> out;
    ok = true;
    for (size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1Fu;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0Fu;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            cp = b0 & 0x07u;
        } else {
            ok = false;
            return out;
        }
        if (i + static_cast<size_t>(extra) >= s.size()) {
            ok = false;
            return out;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
                return out;
            }
            cp = (cp << 6) | (b & 0x3Fu);
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

Image parse_source(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot be opened");
    Image img;
    bool have_kind = false;
    int palette[256];
    for (int& p : palette) p = -1;
    int default_key = -1;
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

    const int w = img.width(), h = img.height();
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
                append_utf8(row, kCp437[img.chars[i]]);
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
