// libFuzzer target for the import: any bytes as a code file, imported in
// every style, then compiled back by the whole-page pass. Every line must be
// recognised, the codes must be the input's on 7 bits (its photos' on eight),
// and the terminal must show the same screen for both.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compiler/import.h"
#include "compiler/text_codes.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"
#include "fuzz_check.h"
#include "output/page_commands.h"
#include "output/recording_line.h"
#include "videotex/vtx_compare.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_photo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static VtxDecoder page;
    static VtxDecoder back;
    vtx_reset(page);
    vtx_feed(page, data, size);
    for (ImportStyle style : {IMPORT_READABLE, IMPORT_COMPACT, IMPORT_PACKED}) {
        const std::vector<SourceLine> lines = import_lines(data, size, style);
        if (lines.size() > static_cast<size_t>(IMPORT_MAX_LINES)) continue;
        fuzz_reset_editor();
        recording_line_install();
        for (size_t i = 0; i < lines.size(); ++i) {
            // 7 bits, or a letter or symbol the text rule sends through SS2;
            // a photo's bytes in a raw text line, or in a text line that
            // sends them as they are.
            for (unsigned char c : lines[i]) {
                uint8_t codes[3];
                const int n = text_char_codes(c, codes);
                FUZZ_CHECK(c < 0x80 || lines[i][0] == '\'' || n >= 2 || codes[0] == c);
            }
            std::memcpy(line_slot(static_cast<int>(i) + 1), lines[i].data(), LINE_TEXT);
        }
        const PagePassResult r = run_page_pass(PagePass{1, static_cast<int>(lines.size()), nullptr, nullptr, nullptr});
        FUZZ_CHECK(r.unmatched == 0);
        const std::vector<uint8_t>& sent = g_recording.sent;
        FUZZ_CHECK(sent.size() == size);
        // The input on 7 bits, but its photos on eight.
        std::vector<uint8_t> want(data, data + size);
        for (uint8_t& b : want) b &= 0x7F;
        for (const VtxPhoto& p : vtx_find_photos(data, size))
            std::memcpy(want.data() + p.begin, data + p.begin, p.end - p.begin);
        FUZZ_CHECK(sent == want);
        vtx_reset(back);
        vtx_feed(back, sent.data(), sent.size());
        FUZZ_CHECK(vtx_same_screen(page.screen, back.screen));
    }
    return 0;
}
