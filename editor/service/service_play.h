#pragma once
// Playing a service as a reader would: the page sent, what typing does to the
// input zone, and the page each terminal key leads to. Pure: the caller sends
// the pages and the codes these functions give.
//
// The rule, on the page the reader is on:
// - a typed character goes into the input zone while there is room (none:
//   refused, nothing echoed);
// - Envoi leads where the first ENVOI whose choice is the text typed leads
//   (letters in either case, spaces around it ignored), else where a plain
//   ENVOI leads; with neither, row 00 shows the page's message and the zone
//   is cleared;
// - any other key leads where the page binds it; unbound, Repetition sends
//   the page again, Correction erases the last character typed, Annulation
//   clears the zone, Connexion/Fin ends the session, and Suite, Retour,
//   Sommaire and Guide do nothing;
// - a page sent starts with an empty zone.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/service/service_model.h"

struct PlayState {
    std::string page;   // the page the reader is on
    std::string typed;  // what the zone holds
    bool ended = false; // Connexion/Fin ended the session
};

enum class PlayAction {
    send_page,  // send `page` (play_state.page is now it)
    message,    // show `text` on row 00, and clear the zone
    echo,       // the character was taken into the zone
    erase,      // the zone's last character was erased
    clear,      // the zone was cleared
    refuse,     // nothing taken: no zone, the zone full, nothing to erase
    nothing,    // the key is bound to nothing on this page
    end,        // the session ended
};

struct PlayStep {
    PlayAction action;
    std::string page;  // send_page: the page sent
    std::string text;  // message: its UTF-8 text
};

// The session starting on `page` (the start page, or the page being edited).
PlayStep play_begin(const Service& s, PlayState& st, const std::string& page);
// A character typed on the terminal's keyboard (printable ASCII).
PlayStep play_char(const Service& s, PlayState& st, char c);
PlayStep play_key(const Service& s, PlayState& st, ServiceKey k);

// The codes that show `text` (UTF-8) on row 00 and bring the cursor back:
// US to row 00 column 1, the text as a text line sends it, spaces to column
// 40, LF.
std::vector<uint8_t> play_message_codes(const std::string& text);
// The codes that write the zone's text, spaces after it to its length, and
// leave the cursor after the text (nothing for a page without a zone).
std::vector<uint8_t> play_zone_codes(const ServiceZone& z, const std::string& typed);
