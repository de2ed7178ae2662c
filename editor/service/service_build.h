#pragma once
// What `vtxsrc service build` writes besides the pages: the links of a
// service as one JSON file a page server reads, and the figures of its
// summary.
//
// service.json:
//   {"format": "vtxed-service", "version": 1,
//    "start": "accueil",                 the page sent on connection
//    "pages": [                          the start page first, then as a reader meets them
//      {"name": "menu", "file": "menu.vdt",
//       "codes": 412, "seconds": 3.43,   what the page costs at 1200 baud
//       "zone": {"row": 24, "col": 30, "length": 2},   or null: no input zone
//       "message": "Tapez 1 ou 2",       row 00's message for a choice that leads nowhere
//       "links": [{"key": "envoi", "choice": "1", "page": "meteo"},
//                 {"key": "envoi", "choice": null, "page": "accueil"},   Envoi with any other text
//                 {"key": "suite", "choice": null, "page": "menu2"}]}]}
// Keys: envoi retour repetition guide annulation sommaire correction suite
// fin (Connexion/Fin). A key a page does not list does what the terminal's
// key does on any service (service_play.h). Texts are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/service/service_model.h"

// A built page: its name and the codes written to NAME.vdt.
struct BuiltPage {
    std::string name;
    std::vector<uint8_t> codes;
};

// The JSON above, for the pages in `pages` (their codes give the counts).
std::string service_links_json(const Service& s, const std::vector<BuiltPage>& pages);

// One step a reader can take: from a page (nullptr at connection), a key,
// the page it sends.
struct ServiceStep {
    std::string from;  // "" at connection
    std::string key;   // "Envoi with 1", "Suite"; "" at connection
    std::string to;
    double seconds;    // what sending `to` takes at the line's speed
};

// The slowest step a reader can take at `baud`: connection to the start
// page, or any link. Pages missing from `pages` count as empty.
ServiceStep service_slowest_step(const Service& s, const std::vector<BuiltPage>& pages, int baud);
