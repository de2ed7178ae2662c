#include "videotex/vtx_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "videotex/vtx_chars.h"
#include "videotex/vtx_render.h"

#include "console/file_write.h"

#if defined(VTXED_HAVE_PNG)
#include <png.h>
#endif

void vtx_render_picture(const VtxScreen& s, const VtxPictureOptions& opt, VtxPicture& out) {
    int scale = opt.scale;
    if (scale < 1) scale = 1;
    if (scale > VTX_MAX_SCALE) scale = VTX_MAX_SCALE;
    out.width = VTX_COLS * VTX_CELL_W * scale;
    out.height = VTX_ROWS * VTX_CELL_H * scale;
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);

    VtxShown row[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(s, r, row);
        for (int c = 0; c < VTX_COLS; ++c) {
            const VtxLook look = vtx_look(row[c], s.mask, opt.reveal, opt.flash_on);
            uint8_t dots[VTX_CELL_H];
            vtx_cell_dots(row[c], dots);
            const uint32_t fg = vtx_rgb(look.fg, opt.grey);
            const uint32_t bg = vtx_rgb(look.bg, opt.grey);
            for (int y = 0; y < VTX_CELL_H; ++y) {
                for (int x = 0; x < VTX_CELL_W; ++x) {
                    const bool lit = look.dots && (dots[y] & (0x80 >> x));
                    const uint32_t colour = lit ? fg : bg;
                    const int px = (c * VTX_CELL_W + x) * scale;
                    const int py = (r * VTX_CELL_H + y) * scale;
                    for (int dy = 0; dy < scale; ++dy) {
                        uint32_t* line = &out.pixels[static_cast<size_t>(py + dy) * static_cast<size_t>(out.width)];
                        for (int dx = 0; dx < scale; ++dx) line[px + dx] = colour;
                    }
                }
            }
        }
    }
}

#if defined(VTXED_HAVE_PNG)
namespace {
void append_png_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), size);
}

void flush_nothing(png_structp) {}

// The whole PNG in memory; false when libpng fails.
bool encode_png_bytes(const VtxPicture& pic, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> line(static_cast<size_t>(pic.width) * 3);
    // libpng reports errors by longjmp; nothing here needs unwinding but the
    // structures, released below on either path.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A page is a few colours in flat areas and rows that repeat: the "up"
    // filter and a light deflate level write it in about half the time of
    // libpng's default effort (adaptive filters, level 6), for files about
    // twice as large (some 11 KB at scale 2).
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < pic.height; ++y) {
        const uint32_t* src = &pic.pixels[static_cast<size_t>(y) * static_cast<size_t>(pic.width)];
        for (int x = 0; x < pic.width; ++x) {
            line[static_cast<size_t>(x) * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
            line[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            line[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool vtx_encode_png(const VtxPicture& pic, std::string& out) { return encode_png_bytes(pic, out); }

// The picture is made in memory, then written as every file of the project
// is (replace_file): through a temporary file and a rename, so a failed write
// (a full disk, a size limit) leaves the old picture as it was; a FIFO or a
// directory at PATH is refused; a character device, or the pipe that
// /dev/stdout leads to, is written as it is, as vtxsrc -o writes it; a
// symbolic link stays and the file it leads to is the one written; in a
// directory that takes no new file, an existing writable picture is
// rewritten in place.
bool vtx_write_png(const std::string& path, const VtxPicture& pic, std::string& error) {
    std::string bytes;
    if (!vtx_encode_png(pic, bytes)) {
        error = "cannot write " + path + ": PNG encoding failed";
        return false;
    }
    ReplaceReport report;
    if (replace_file(path.c_str(), bytes.data(), bytes.size(), &report, REPLACE_DEVICES)) return true;
    error = "cannot write " + path + ": " + replace_failure_text(report);
    return false;
}

bool vtx_decode_png(const uint8_t* data, size_t n, VtxPicture& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, n)) {
        error = std::string("not a PNG picture (") + image.message + ")";
        return false;
    }
    if (image.width == 0 || image.height == 0 ||
        static_cast<size_t>(image.width) * image.height > VTX_PNG_MAX_PIXELS) {
        png_image_free(&image);
        error = "picture too large (" + std::to_string(image.width) + " x " + std::to_string(image.height) + ")";
        return false;
    }
    image.format = PNG_FORMAT_RGB;  // alpha composed over the background below
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, rgb.data(), 0, nullptr)) {
        error = std::string("the PNG cannot be read (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = static_cast<uint32_t>(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
    return true;
}
#else
bool vtx_encode_png(const VtxPicture&, std::string&) { return false; }

bool vtx_decode_png(const uint8_t*, size_t, VtxPicture&, std::string& error) {
    error = "built without PNG support (libpng)";
    return false;
}

bool vtx_write_png(const std::string& path, const VtxPicture&, std::string& error) {
    error = "cannot write " + path + ": built without PNG support (libpng)";
    return false;
}
#endif
