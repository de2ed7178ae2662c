/*
 * Mirrors the bytes of the output channel on a small videotex screen laid over the terminal, with
 * a status row. Once installed, the tap feeds each byte to the decoder in g_preview and requests a
 * frame; the overlay callback later paints that decoder's screen into the grid. A new command
 * restarts the count and times but leaves the decoded screen as it is.
 */
#include "videotex/vtx_preview.h"

#include <chrono>
#include <cstdio>

#include "output/output_channel.h"
#include "videotex/vtx_chars.h"
#include "videotex/vtx_render.h"
#include "videotex/vtx_term.h"

PreviewState g_preview{};

namespace {

uint64_t steady_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t (*g_clock)() = steady_ms;

void tap(void*, uint8_t byte) { preview_feed(byte); }

constexpr uint32_t STATUS_FG = 0x000000;
constexpr uint32_t STATUS_BG = 0xC0C0C0;

void draw_status(TermCell* grid, int cols) {
    const int width = VTX_COLS;
    char right[VTX_COLS + 1];  // at most the width of the preview
    // Measured up to the last code, not to now, so the time stands still once codes stop. Tenths
    // are cut, not rounded: 1234 ms shows as 1.2.
    const uint64_t ms = g_preview.command_codes > 0 ? g_preview.last_code_ms - g_preview.command_start_ms : 0;
    std::snprintf(right, sizeof right, " %d codes %llu.%llu s", g_preview.command_codes,
                  static_cast<unsigned long long>(ms / 1000), static_cast<unsigned long long>(ms % 1000 / 100));
    const std::u32string label = vtx_decode_utf8(g_preview.line_label);
    const size_t right_len = std::char_traits<char>::length(right);
    // Cannot go below zero, as snprintf cuts the text to 40 characters. With " 120 codes 1.2 s"
    // (16 characters) the room is 24, and a 30-character label shows the ellipsis and its last 23
    // characters.
    const size_t room = static_cast<size_t>(width) - right_len;
    char32_t line[VTX_COLS];
    for (char32_t& ch : line) ch = U' ';
    // A label too long for the room keeps its end (the device or file name
    // and the line settings), after an ellipsis.
    if (label.size() > room) {
        line[0] = U'\u2026';
        for (size_t i = 1; i < room; ++i) line[i] = label[label.size() - room + i];
    } else {
        for (size_t i = 0; i < label.size(); ++i) line[i] = label[i];
    }
    for (size_t i = 0; i < right_len; ++i) line[room + i] = static_cast<unsigned char>(right[i]);
    TermCell* out = grid + static_cast<size_t>(PREVIEW_STATUS_ROW) * static_cast<size_t>(cols) + PREVIEW_COL;
    for (int i = 0; i < width; ++i) out[i] = TermCell{line[i], STATUS_FG, STATUS_BG, 0};
}

}  // namespace

// The decoder and counters are reset before the callbacks are set, so the first tapped byte meets
// a fresh screen.
void preview_install() {
    vtx_reset(g_preview.term);
    g_preview.command_codes = 0;
    g_preview.command_start_ms = g_clock();
    g_preview.last_code_ms = g_preview.command_start_ms;
    output_set_tap(tap, nullptr);
    terminal_set_overlay(preview_draw, nullptr);
}

void preview_uninstall() {
    output_set_tap(nullptr, nullptr);
    terminal_set_overlay(nullptr, nullptr);
}

void preview_set_line_label(const std::string& label) {
    g_preview.line_label = label;
    terminal_request_frame();
}

void preview_command_started() {
    g_preview.command_codes = 0;
    g_preview.command_start_ms = g_clock();
    g_preview.last_code_ms = g_preview.command_start_ms;
}

void preview_feed(uint8_t byte) {
    vtx_feed(g_preview.term, byte);
    ++g_preview.command_codes;
    g_preview.last_code_ms = g_clock();
    terminal_request_frame();
}

void preview_draw(void*, TermCell* grid, int cols, int rows, uint64_t now_ms) {
    if (grid == nullptr || cols < PREVIEW_MIN_COLS || rows < PREVIEW_MIN_ROWS) return;
    VtxTermOptions opt;
    opt.flash_on = vtx_flash_visible(now_ms);
    opt.show_cursor = true;
    vtx_draw_term(g_preview.term.screen, opt, grid, cols, rows, PREVIEW_COL, 0);
    // Unlike vtx_draw_term, draw_status does not clip to the grid, so its row is checked here.
    if (rows > PREVIEW_STATUS_ROW) draw_status(grid, cols);
}

// A null clock brings back steady_ms.
void preview_set_clock(uint64_t (*now_ms)()) { g_clock = now_ms != nullptr ? now_ms : steady_ms; }
