#include "videotex/vtx_photo.h"

#include <cstring>

#include "videotex/vtx_codes.h"

namespace {
constexpr int PARAMETER_BYTES = 3;
constexpr int MAX_LENGTH_BYTES = 4;  // 20 bits: far above any page

struct Message {
    size_t end;  // one past its last byte (the input's end when cut)
    bool cut;
};

// The photo message that starts at `at`, if one does.
bool parse_message(const uint8_t* data, size_t size, size_t at, Message& m) {
    if (size - at < 2 + PARAMETER_BYTES + 1 || data[at] != ESC || data[at + 1] != PHOTO) return false;
    size_t p = at + 2;
    for (int i = 0; i < PARAMETER_BYTES; ++i, ++p)
        if (data[p] < 0x20 || data[p] > 0x7F) return false;
    size_t length = 0;
    for (int i = 0;; ++i, ++p) {
        if (i == MAX_LENGTH_BYTES || p >= size || data[p] < 0x40 || data[p] > 0x7F) return false;
        length = length * 32 + (data[p] & 0x1F);
        if ((data[p] & 0x20) == 0) break;
    }
    ++p;
    // The length counts the type byte, so it is never 0.
    if (length == 0) return false;
    m.cut = length > size - p;
    m.end = m.cut ? size : p + length;
    return true;
}

bool has_at(const uint8_t* data, size_t size, size_t at, const char* bytes, size_t n) {
    return at <= size && n <= size - at && std::memcmp(data + at, bytes, n) == 0;
}

// What the photo's bytes hold: a JPEG start of image, and the JFIF
// application segment that usually follows it.
std::string photo_format(const uint8_t* data, size_t begin, size_t end) {
    for (size_t i = begin; i + 3 <= end; ++i) {
        if (!has_at(data, end, i, "\xFF\xD8\xFF", 3)) continue;
        return has_at(data, end, i + 6, "JFIF\0", 5) ? "JFIF" : "JPEG";
    }
    return "unknown";
}
}  // namespace

VtxPhoto vtx_next_photo(const uint8_t* data, size_t size, size_t from) {
    for (size_t i = from; i < size; ++i) {
        const auto* esc = static_cast<const uint8_t*>(std::memchr(data + i, ESC, size - i));
        if (esc == nullptr) break;
        i = static_cast<size_t>(esc - data);
        Message m{};
        if (!parse_message(data, size, i, m)) continue;
        VtxPhoto photo{i, m.end, {}, m.cut};
        while (!photo.cut && parse_message(data, size, photo.end, m)) {
            photo.end = m.end;
            photo.cut = m.cut;
        }
        photo.format = photo_format(data, photo.begin, photo.end);
        return photo;
    }
    return VtxPhoto{size, size, {}, false};
}

std::vector<VtxPhoto> vtx_find_photos(const uint8_t* data, size_t size) {
    std::vector<VtxPhoto> photos;
    for (VtxPhoto p = vtx_next_photo(data, size, 0); p.begin < size; p = vtx_next_photo(data, size, p.end))
        photos.push_back(p);
    return photos;
}
