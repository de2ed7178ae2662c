/*
 * Turns a VtxPicture into one string of terminal escape codes, either sixel or the kitty graphics
 * protocol. The sixel path reduces the pixels to a palette, writes out its colours, then goes down
 * the picture in bands of six rows and paints each band once per register it uses. The kitty path
 * has the picture encoded as PNG, turns that into base64 and cuts the text into chained commands.
 * Both work from their arguments alone and keep nothing between calls.
 */
#include "videotex/vtx_inline_picture.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace {

constexpr int SIXEL_REGISTERS = 256;

// A colour component 0..255 as the percent a sixel register takes: the nearest of 0..100.
int percent(uint32_t component) { return static_cast<int>((component * 100u + 127u) / 255u); }

// The picture's colours, one register each in order of first use; `index` maps every pixel to
// its register.
struct Palette {
    std::vector<uint32_t> colours;
    std::vector<uint16_t> index;
};

// Compares by squared distance over red, green and blue; a tie goes to the lower register. best_d
// is -1 until a first colour is measured. An empty list would give 0, but palette_of asks only
// once all 256 registers are taken.
int nearest(const std::vector<uint32_t>& colours, uint32_t c) {
    int best = 0;
    long best_d = -1;
    for (size_t i = 0; i < colours.size(); ++i) {
        const long dr = static_cast<long>((c >> 16) & 0xFF) - static_cast<long>((colours[i] >> 16) & 0xFF);
        const long dg = static_cast<long>((c >> 8) & 0xFF) - static_cast<long>((colours[i] >> 8) & 0xFF);
        const long db = static_cast<long>(c & 0xFF) - static_cast<long>(colours[i] & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

Palette palette_of(const VtxPicture& pic) {
    Palette p;
    p.index.resize(pic.pixels.size());
    std::unordered_map<uint32_t, uint16_t> seen;
    for (size_t i = 0; i < pic.pixels.size(); ++i) {
        const uint32_t c = pic.pixels[i] & 0xFFFFFFu;
        auto it = seen.find(c);
        if (it == seen.end()) {
            uint16_t reg;
            if (p.colours.size() < SIXEL_REGISTERS) {
                reg = static_cast<uint16_t>(p.colours.size());
                p.colours.push_back(c);
            } else {
                reg = static_cast<uint16_t>(nearest(p.colours, c));
            }
            // A colour past the 256th is remembered with its borrowed register too, so the search
            // in nearest runs once per distinct colour, not once per pixel.
            it = seen.emplace(c, reg).first;
        }
        p.index[i] = it->second;
    }
    return p;
}

// One sixel byte `count` times: a repeat introducer where it is shorter.
void put_run(std::string& out, char sixel, int count) {
    // !3x is as long as xxx, so a repeat pays only from four on: !4x is three bytes for four.
    if (count > 3) {
        out += '!';
        out += std::to_string(count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

}  // namespace

std::string vtx_sixel(const VtxPicture& pic) {
    std::string out = "\x1bP0;1;0q\"1;1;";
    out += std::to_string(pic.width);
    out += ';';
    out += std::to_string(pic.height);
    if (pic.width <= 0 || pic.height <= 0) return out + "\x1b\\";
    const Palette pal = palette_of(pic);
    for (size_t i = 0; i < pal.colours.size(); ++i) {
        const uint32_t c = pal.colours[i];
        out += '#';
        out += std::to_string(i);
        out += ";2;";
        out += std::to_string(percent((c >> 16) & 0xFF));
        out += ';';
        out += std::to_string(percent((c >> 8) & 0xFF));
        out += ';';
        out += std::to_string(percent(c & 0xFF));
    }
    const auto w = static_cast<size_t>(pic.width);
    std::vector<uint8_t> bits(w);
    std::vector<bool> used(pal.colours.size());
    for (int top = 0; top < pic.height; top += 6) {
        // A sixel byte holds six rows; with a height of 20 the bands start at 0, 6, 12 and 18, and
        // the last has two rows.
        const int rows = pic.height - top < 6 ? pic.height - top : 6;
        std::fill(used.begin(), used.end(), false);
        for (int y = 0; y < rows; ++y)
            for (size_t x = 0; x < w; ++x) used[pal.index[static_cast<size_t>(top + y) * w + x]] = true;
        bool first = true;
        for (size_t reg = 0; reg < used.size(); ++reg) {
            if (!used[reg]) continue;
            std::fill(bits.begin(), bits.end(), 0);
            for (int y = 0; y < rows; ++y)
                for (size_t x = 0; x < w; ++x)
                    if (pal.index[static_cast<size_t>(top + y) * w + x] == reg) bits[x] |= static_cast<uint8_t>(1u << y);
            // The columns after the last painted one are left out.
            size_t end = w;
            while (end > 0 && bits[end - 1] == 0) --end;
            // Goes back to the left edge of the same band, so that the next colour fills columns
            // the earlier ones left unset.
            if (!first) out += '$';
            first = false;
            out += '#';
            out += std::to_string(reg);
            for (size_t x = 0; x < end;) {
                size_t run = 1;
                while (x + run < end && bits[x + run] == bits[x]) ++run;
                // Bit 0 is the top row: a lone top pixel gives 0x40, six set rows give 0x7E, and a
                // gap between painted columns gives 0x3F, which only moves along.
                put_run(out, static_cast<char>(0x3F + bits[x]), static_cast<int>(run));
                x += run;
            }
        }
        // Moves to the next band; after the last one it would step below the picture.
        if (top + 6 < pic.height) out += '-';
    }
    out += "\x1b\\";
    return out;
}

namespace {
std::string base64(const std::string& in) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = (static_cast<uint8_t>(in[i]) << 16) | (static_cast<uint8_t>(in[i + 1]) << 8) |
                           static_cast<uint8_t>(in[i + 2]);
        out += DIGITS[(v >> 18) & 63];
        out += DIGITS[(v >> 12) & 63];
        out += DIGITS[(v >> 6) & 63];
        out += DIGITS[v & 63];
    }
    // One or two bytes are left: the single byte 0x41 gives QQ==, and a second byte would turn the
    // third sign into a digit.
    if (i < in.size()) {
        uint32_t v = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
        out += DIGITS[(v >> 18) & 63];
        out += DIGITS[(v >> 12) & 63];
        out += i + 1 < in.size() ? DIGITS[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}
}  // namespace

std::string vtx_kitty(const VtxPicture& pic, const VtxKittyPlacement& place) {
    std::string png;
    if (!vtx_encode_png(pic, png)) return {};
    const std::string data = base64(png);
    // A multiple of four, so no group of base64 digits is split between two commands.
    constexpr size_t CHUNK = 4096;
    std::string keys = "a=T,f=100,q=2,C=1,i=";
    keys += std::to_string(place.image_id);
    if (place.cols > 0) {
        keys += ",c=";
        keys += std::to_string(place.cols);
    }
    if (place.rows > 0) {
        keys += ",r=";
        keys += std::to_string(place.rows);
    }
    std::string out;
    // 10000 digits go out as 4096, 4096 and 1808 with m=1, m=1 and m=0, and only the first command
    // carries the full keys. The at == 0 test lets one command out even when there is no data.
    for (size_t at = 0; at < data.size() || at == 0; at += CHUNK) {
        const bool last = at + CHUNK >= data.size();
        out += "\x1b_G";
        out += at == 0 ? keys + "," : std::string("q=2,");
        out += last ? "m=0;" : "m=1;";
        out.append(data, at, CHUNK);
        out += "\x1b\\";
        if (last) break;
    }
    return out;
}
