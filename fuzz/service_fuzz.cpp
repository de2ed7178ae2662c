// The service description on arbitrary bytes: the parser names a line for
// each error (in line order, within the text), and a description that parses
// is checked and played without a fault: every page a link sends is one the
// description names or a link names.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/service/service_check.h"
#include "editor/service/service_model.h"
#include "editor/service/service_play.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (const char c : text) lines += c == '\n';
    const ServiceParse p = parse_service(text);
    int last = 0;
    for (const ServiceError& e : p.errors) {
        FUZZ_CHECK(!e.message.empty());
        FUZZ_CHECK(e.line >= 0 && e.line <= lines);
        FUZZ_CHECK(e.line == 0 || e.line >= last);
        if (e.line != 0) last = e.line;
    }
    if (!p.errors.empty()) return 0;
    const Service& s = p.service;
    FUZZ_CHECK(service_page_name_ok(s.start));
    std::vector<ServicePageFile> files;
    for (const ServicePage& pg : s.pages) files.push_back({pg.name, CellSet{}});
    for (const ServiceProblem& pr : check_service(s, files)) FUZZ_CHECK(!pr.message.empty());

    // Every key on every page, then a few characters, from each page.
    for (const ServicePage& pg : s.pages) {
        PlayState st;
        play_begin(s, st, pg.name);
        for (int k = 0; k < SERVICE_KEY_COUNT; ++k) {
            play_char(s, st, '1');
            const PlayStep step = play_key(s, st, static_cast<ServiceKey>(k));
            if (step.action == PlayAction::send_page) FUZZ_CHECK(service_page_name_ok(step.page));
            if (step.action == PlayAction::message) {
                FUZZ_CHECK(!step.text.empty());
                FUZZ_CHECK(play_message_codes(step.text).size() >= 3 + SERVICE_MESSAGE_MAX);
            }
            const ServicePage* now = service_page(s, st.page);
            if (now != nullptr) {
                FUZZ_CHECK(st.typed.size() <= static_cast<size_t>(now->zone.line != 0 ? now->zone.length : 0));
                play_zone_codes(now->zone, st.typed);
            }
        }
    }
    return 0;
}
