#pragma once
// A service: a folder of pages (NAME.src) and the description of how a reader
// goes from one to another, the text file `service.txt` beside them.
//
// The description is one statement a line, a keyword in capitals and its
// arguments separated by spaces; blank lines and lines whose first character
// other than a space is `#` are comments:
//
//   DEPART accueil          the page a reader gets on connecting
//   MESSAGE Choix inconnu   row 00's message for a choice that leads nowhere
//   PAGE menu               the statements below are about the page menu
//   ZONE 24 30 2            its input zone: row, column, length
//   ENVOI 1 meteo           Envoi with 1 typed in the zone leads to meteo
//   ENVOI accueil           Envoi with any other text (or none)
//   SUITE page2             Suite, Retour, Sommaire, Guide, Repetition,
//   RETOUR accueil          Annulation, Correction, Fin: the page each
//   SOMMAIRE accueil        terminal key leads to
//   MESSAGE Tapez 1 ou 2    this page's own message (before PAGE: the service's)
//
// Page names are letters, digits, `-` and `_`; the page's file is NAME.src in
// the service's folder. The parser reports each line it cannot read, by line
// number; what a well-formed description may still get wrong (a link to a
// missing page, a page nothing reaches...) is for service_check.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// The terminal's function keys, in the order of their codes (SEP 0x41..0x49).
enum class ServiceKey : int {
    envoi,
    retour,
    repetition,
    guide,
    annulation,
    sommaire,
    correction,
    suite,
    fin,  // Connexion/Fin
};
constexpr int SERVICE_KEY_COUNT = 9;

// The keyword of a key in the description (`ENVOI`), its name in the JSON of
// a build (`envoi`), and as the terminal's keyboard labels it (`Envoi`).
const char* service_key_keyword(ServiceKey k);
const char* service_key_json(ServiceKey k);
const char* service_key_label(ServiceKey k);

// The description file in a service's folder.
constexpr const char SERVICE_FILE[] = "service.txt";
// Row 00 holds 40 characters; a message takes at most that.
constexpr int SERVICE_MESSAGE_MAX = 40;
// The message of a choice that leads nowhere when the description names none.
constexpr const char SERVICE_DEFAULT_MESSAGE[] = "Choix non valable";

struct ServiceLink {
    ServiceKey key;
    std::string choice;  // Envoi only: the text typed ("" for any other text)
    std::string target;  // the page it leads to
    int line;            // of the description
};

struct ServiceZone {
    int row = 0;
    int col = 0;
    int length = 0;
    int line = 0;  // 0: the page has none
};

struct ServicePage {
    std::string name;
    int line = 0;  // of its PAGE statement
    ServiceZone zone;
    std::vector<ServiceLink> links;  // in the order written
    std::string message;             // UTF-8; "" for the service's
    int message_line = 0;
};

struct Service {
    std::string start;
    int start_line = 0;
    std::string message;  // UTF-8; "" for SERVICE_DEFAULT_MESSAGE
    std::vector<ServicePage> pages;  // in the order written
};

struct ServiceError {
    int line;
    std::string message;  // English, for vtxsrc's messages
};

struct ServiceParse {
    Service service;
    std::vector<ServiceError> errors;  // in line order; empty: the description is sound
};

ServiceParse parse_service(std::string_view text);

// Whether `name` can name a page: 1 to 64 letters, digits, `-` or `_`.
bool service_page_name_ok(std::string_view name);

// The page of the description named `name`, or nullptr.
const ServicePage* service_page(const Service& s, std::string_view name);

// The row-00 message of a choice that leads nowhere on `page` (nullptr: the
// service's): its own, else the service's, else the default. UTF-8.
std::string service_message(const Service& s, const ServicePage* page);

// Whether the typed text `typed` is the choice `choice`: the same text, the
// spaces around it left out, letters in either case.
bool service_choice_matches(std::string_view choice, std::string_view typed);
