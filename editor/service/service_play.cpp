/*
 * Works out what a reader's typing and keys do, changing the PlayState the caller passes and
 * returning a PlayStep for the caller to carry out. play_begin must come first, to set the page;
 * play_char then fills the zone, and play_key uses that text to pick a link or falls back on the
 * key's default. The last two functions only build codes and leave the state alone.
 */
#include "editor/service/service_play.h"

#include "compiler/text_codes.h"
#include "console/cp437.h"
#include "videotex/vtx_codes.h"

namespace {
// Envoi takes two passes so that a plain ENVOI written first does not hide a choice. With `ENVOI
// accueil` then `ENVOI 1 meteo`, typing 1 gives meteo and typing 7 gives accueil. Among equal
// links the first written wins.
const ServiceLink* binding(const ServicePage* p, ServiceKey k, const std::string& typed) {
    if (p == nullptr) return nullptr;
    if (k == ServiceKey::envoi) {
        for (const ServiceLink& l : p->links)
            if (l.key == k && !l.choice.empty() && service_choice_matches(l.choice, typed)) return &l;
        for (const ServiceLink& l : p->links)
            if (l.key == k && l.choice.empty()) return &l;
        return nullptr;
    }
    for (const ServiceLink& l : p->links)
        if (l.key == k) return &l;
    return nullptr;
}

PlayStep send(PlayState& st, const std::string& page) {
    st.page = page;
    st.typed.clear();
    return {PlayAction::send_page, page, ""};
}

// Row and column must stay small enough to fit in a byte once FIELD_BASE is added.
void position(std::vector<uint8_t>& out, int row, int col) {
    out.push_back(US);
    out.push_back(static_cast<uint8_t>(FIELD_BASE + row));
    out.push_back(static_cast<uint8_t>(FIELD_BASE + col));
}

void text_codes(std::vector<uint8_t>& out, const std::string& pc) {
    for (const char ch : pc) {
        uint8_t codes[3];
        // One PC character may need several codes, three at most for this buffer.
        const int n = text_char_codes(static_cast<uint8_t>(ch), codes);
        out.insert(out.end(), codes, codes + n);
    }
}
}  // namespace

// Clears `ended`, so a finished state can be used again. The page is not looked up: one the
// service does not describe has no zone and no links.
PlayStep play_begin(const Service&, PlayState& st, const std::string& page) {
    st.ended = false;
    return send(st, page);
}

PlayStep play_char(const Service& s, PlayState& st, char c) {
    const ServicePage* p = service_page(s, st.page);
    if (st.ended || p == nullptr || p->zone.line == 0 || c < 0x20 || c > 0x7E ||
        static_cast<int>(st.typed.size()) >= p->zone.length)
        return {PlayAction::refuse, "", ""};
    st.typed += c;
    return {PlayAction::echo, "", std::string(1, c)};
}

PlayStep play_key(const Service& s, PlayState& st, ServiceKey k) {
    if (st.ended) return {PlayAction::refuse, "", ""};
    const ServicePage* p = service_page(s, st.page);
    // Links come before the defaults, so a page that binds FIN leads on and does not end the
    // session. The typed text is matched here, before send clears it.
    if (const ServiceLink* l = binding(p, k, st.typed)) return send(st, l->target);
    switch (k) {
        case ServiceKey::envoi:
            // Cleared so that the next try starts from an empty zone.
            st.typed.clear();
            return {PlayAction::message, "", service_message(s, p)};
        case ServiceKey::repetition:
            return send(st, st.page);
        case ServiceKey::correction:
            if (st.typed.empty()) return {PlayAction::refuse, "", ""};
            st.typed.pop_back();
            return {PlayAction::erase, "", ""};
        case ServiceKey::annulation:
            st.typed.clear();
            return {PlayAction::clear, "", ""};
        case ServiceKey::fin:
            st.ended = true;
            return {PlayAction::end, "", ""};
        default:
            return {PlayAction::nothing, "", ""};
    }
}

std::vector<uint8_t> play_message_codes(const std::string& text) {
    std::vector<uint8_t> out;
    position(out, 0, 1);
    std::string pc = cp437_from_utf8(text);
    // Cut after the conversion, when a character is one byte, so none is split.
    if (pc.size() > static_cast<size_t>(SERVICE_MESSAGE_MAX)) pc.resize(SERVICE_MESSAGE_MAX);
    text_codes(out, pc);
    // Counts characters, not codes, as an accented letter may take several codes for one cell. The
    // default message has 17, so 23 spaces follow and wipe any longer message before it.
    out.insert(out.end(), static_cast<size_t>(SERVICE_MESSAGE_MAX) - pc.size(), ' ');
    out.push_back(LF);
    return out;
}

// The text goes out as it is, since play_char takes printable ASCII only. With column 30, length
// 10 and `12` typed: two characters, 8 spaces, then the cursor at column 32.
std::vector<uint8_t> play_zone_codes(const ServiceZone& z, const std::string& typed) {
    std::vector<uint8_t> out;
    if (z.line == 0 || z.length < 1) return out;
    position(out, z.row, z.col);
    const size_t room = static_cast<size_t>(z.length);
    const std::string shown = typed.substr(0, room);
    out.insert(out.end(), shown.begin(), shown.end());
    out.insert(out.end(), room - shown.size(), ' ');
    position(out, z.row, z.col + static_cast<int>(shown.size()));
    return out;
}
