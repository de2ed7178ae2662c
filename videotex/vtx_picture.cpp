#include "videotex/vtx_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "videotex/vtx_chars.h"
#include "videotex/vtx_render.h"

#if defined(VTXED_HAVE_PNG)
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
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
            const VtxLook look = vtx_look(row[c], s.mask, opt.reveal, true);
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
// The picture goes to a temporary file beside PATH, renamed over it once
// whole, so a failed write (a full disk, a size limit) leaves no partial
// picture and the old one as it was. A FIFO, a device or a directory at
// PATH is refused rather than waited on or replaced.
// A symbolic link stays: the file it points to is the one replaced.
std::string link_target(const std::string& path) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;  // a dangling link: replaced by the picture
    std::string target = real;
    std::free(real);
    return target;
}

std::FILE* open_temporary(const std::string& path, std::string& temp, std::string& error) {
    struct stat st{};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "cannot write " + path + ": " + (S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
        return nullptr;
    }
    temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // mkstemp makes the file 0600; a picture gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        unlink(temp.c_str());
    }
    return f;
}
}  // namespace

bool vtx_write_png(const std::string& path, const VtxPicture& pic, std::string& error) {
    std::string temp;
    const std::string target = link_target(path);
    std::FILE* f = open_temporary(target, temp, error);
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        unlink(temp.c_str());
        error = "cannot write " + path + ": out of memory";
        return false;
    }
    std::vector<png_byte> line(static_cast<size_t>(pic.width) * 3);
    // libpng reports errors by longjmp; nothing here needs unwinding but the
    // file and the structures, released below on either path.
    if (setjmp(png_jmpbuf(png))) {
        const int write_errno = errno;  // a failed fwrite's reason, when that is what stopped it
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        unlink(temp.c_str());
        error = "cannot write " + path + ": " + (write_errno != 0 ? std::strerror(write_errno) : "PNG encoding failed");
        return false;
    }
    errno = 0;
    png_init_io(png, f);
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
    const bool written = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    int err = written ? 0 : errno;
    if (std::fclose(f) != 0 && err == 0) err = errno;
    if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        unlink(temp.c_str());
        error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}
#else
bool vtx_write_png(const std::string& path, const VtxPicture&, std::string& error) {
    error = "cannot write " + path + ": built without PNG support (libpng)";
    return false;
}
#endif
