/*
 * Turns the text of a description into a Service and answers lookups on the result. parse_service
 * cuts the text into lines and hands each statement to a Parser, which keeps the current page
 * between calls, so the order of lines decides which page a ZONE, MESSAGE or key belongs to. A
 * statement in error is recorded with its line and parsing goes on, so one run can report several
 * errors. The lookup functions at the end work on a finished Service and hold no state.
 */
#include "editor/service/service_model.h"

#include <cctype>
#include <cstdlib>

#include "console/cp437.h"
#include "console/utf8.h"

namespace {
struct KeyNames {
    const char* keyword;
    const char* json;
    const char* label;
};
// Rows stand in the order of ServiceKey: the parser casts a row's index to the enum, and the
// service_key_ functions index the table by the enum. Moving a row without its enumerator would
// give a keyword another key's meaning.
const KeyNames KEY_NAMES[SERVICE_KEY_COUNT] = {
    {"ENVOI", "envoi", "Envoi"},
    {"RETOUR", "retour", "Retour"},
    {"REPETITION", "repetition", "R\u00e9p\u00e9tition"},
    {"GUIDE", "guide", "Guide"},
    {"ANNULATION", "annulation", "Annulation"},
    {"SOMMAIRE", "sommaire", "Sommaire"},
    {"CORRECTION", "correction", "Correction"},
    {"SUITE", "suite", "Suite"},
    {"FIN", "fin", "Connexion/Fin"},
};

// The error text in Parser::target_ok spells this limit out, so the two change together.
constexpr size_t NAME_MAX_LENGTH = 64;

// Words are views into `line`, valid only as long as its text. Runs of spaces count as one
// separator, so no word is ever empty: `ENVOI  1 meteo` gives three words.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A number of one to three digits.
bool read_number(std::string_view w, int& out) {
    // Three digits bound the value to 999, so the sum below cannot overflow. Whether the number
    // fits the screen is not tested here.
    if (w.empty() || w.size() > 3) return false;
    int v = 0;
    for (const char c : w) {
        if (c < '0' || c > '9') return false;
        // For `24`: 0 * 10 + 2 = 2, then 2 * 10 + 4 = 24. Leading zeros are harmless: `024` is 24
        // too.
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// ASCII letters only, whatever the locale; the bytes of a UTF-8 accented letter pass unchanged.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Whether the message can go to row 00: characters the terminal writes (the
// PC's, through the text rule) and at most 40 of them. `why` says otherwise.
bool message_ok(std::string_view text, std::string& why) {
    size_t i = 0;
    int count = 0;
    while (i < text.size()) {
        // Decoding moves `i` past the whole character, so the loop counts characters and not
        // bytes: an é takes two bytes and counts once.
        const long c = utf8_decode(text, i);
        if (c < 0) {
            why = "the message is not UTF-8";
            return false;
        }
        if (c < 0x20 || c == 0x7F || unicode_to_cp437(static_cast<char32_t>(c)) < 0) {
            std::string shown;
            // A control character is left out of the error text, which would otherwise carry it to
            // wherever the error is printed.
            if (c >= 0x20 && c != 0x7F) utf8_append(shown, static_cast<char32_t>(c));
            why = "the message holds a character the terminal cannot show" + (shown.empty() ? "" : " (" + shown + ")");
            return false;
        }
        ++count;
    }
    // Tested after the loop, so the error gives the full count, and an unshowable character is
    // reported before an excessive length.
    if (count > SERVICE_MESSAGE_MAX) {
        why = "the message has " + std::to_string(count) + " characters; row 00 takes " +
              std::to_string(SERVICE_MESSAGE_MAX);
        return false;
    }
    return true;
}

// Bytes of 0x80 and up are refused whether char is signed or not: signed, they are negative and
// fall under the first test; unsigned, they fall under the second.
bool choice_ok(std::string_view choice) {
    for (const char c : choice)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

// Holds what must last from one line to the next. `page` may point at the `scratch` member or into
// `out`, so a Parser must not be copied or moved while it is in use.
struct Parser {
    ServiceParse out;
    // Null until a PAGE statement sets it; a MESSAGE read while it is null is the service's.
    ServicePage* page = nullptr;
    ServicePage scratch;  // the page of a PAGE statement in error
    bool start_seen = false;  // a DEPART line, sound or not
    int line = 0;

    void error(const std::string& m) { out.errors.push_back({line, m}); }

    bool target_ok(std::string_view w) {
        if (service_page_name_ok(w)) return true;
        std::string m = "'";
        m.append(w);
        m += "' is no page name (letters, digits, - and _, at most 64)";
        error(m);
        return false;
    }

    // `text` must hold a word and start with it: w[0] is read without a test, and MESSAGE cuts its
    // keyword off by length. parse_service ensures both by skipping blank lines and refusing
    // indented ones.
    void statement(std::string_view text) {
        const std::vector<std::string_view> w = split_words(text);
        const std::string_view kw = w[0];
        const size_t args = w.size() - 1;
        if (kw == "DEPART") {
            // Set before the checks, so a faulty DEPART gets its own error and not also the one
            // about a missing line.
            start_seen = true;
            if (args != 1) return error("DEPART takes one page name");
            // start_line is set only by a sound DEPART, so a correct one after a faulty one is
            // accepted.
            if (out.service.start_line != 0)
                return error("a second DEPART (the first is on line " + std::to_string(out.service.start_line) + ")");
            if (!target_ok(w[1])) return;
            out.service.start = std::string(w[1]);
            out.service.start_line = line;
            return;
        }
        if (kw == "PAGE") {
            if (args != 1) return error("PAGE takes one page name");
            if (!target_ok(w[1])) {
                // With a bad name, the lines that follow go to a blank scratch page. Left on the
                // previous page, they would add their links to it or clash with its ZONE.
                scratch = ServicePage{};
                page = &scratch;
                return;
            }
            for (ServicePage& p : out.service.pages)
                if (p.name == w[1]) {
                    // The statements that follow go to a page nobody reads,
                    // so they are still read but raise no error of their own.
                    scratch = ServicePage{};
                    page = &scratch;
                    return error("page " + std::string(w[1]) + " is described already on line " +
                                 std::to_string(p.line));
                }
            out.service.pages.push_back(ServicePage{std::string(w[1]), line, {}, {}, {}, 0});
            // push_back may move the whole vector, so the pointer is taken again after it; no
            // older pointer into `pages` is used afterwards.
            page = &out.service.pages.back();
            return;
        }
        if (kw == "MESSAGE") {
            // The text after the keyword and the spaces that follow it, as written.
            std::string_view msg = text.substr(kw.size());
            while (!msg.empty() && msg.front() == ' ') msg.remove_prefix(1);
            if (msg.empty()) return error("MESSAGE needs its text");
            std::string why;
            if (!message_ok(msg, why)) return error(why);
            // The line number doubles as the "already given" flag, for the page or for the
            // service, so a page may have its own MESSAGE even when the service has one.
            std::string& slot = page != nullptr ? page->message : out.service.message;
            int& slot_line = page != nullptr ? page->message_line : message_line;
            if (slot_line != 0)
                return error("a second MESSAGE (the first is on line " + std::to_string(slot_line) + ")");
            slot = std::string(msg);
            slot_line = line;
            return;
        }
        if (kw == "ZONE") {
            if (page == nullptr) return no_page(kw);
            if (args != 3) return error("ZONE takes a row, a column and a length: ZONE 24 30 10");
            ServiceZone z;
            // Read into a local zone, so a bad number leaves the page without one, and a later
            // correct ZONE is not taken for a second.
            if (!read_number(w[1], z.row) || !read_number(w[2], z.col) || !read_number(w[3], z.length))
                return error("ZONE takes three numbers: row, column, length");
            if (page->zone.line != 0)
                return error("a second ZONE for page " + page->name + " (the first is on line " +
                             std::to_string(page->zone.line) + ")");
            z.line = line;
            page->zone = z;
            return;
        }
        for (int k = 0; k < SERVICE_KEY_COUNT; ++k) {
            if (kw != KEY_NAMES[k].keyword) continue;
            if (page == nullptr) return no_page(kw);
            const ServiceKey key = static_cast<ServiceKey>(k);
            ServiceLink link{key, "", "", line};
            // The number of words tells the two forms apart: `ENVOI 1 meteo` has the choice `1`,
            // while `ENVOI accueil` leaves the choice empty, which stands for any other text. A
            // choice is thus a single word.
            if (key == ServiceKey::envoi && args == 2) {
                if (!choice_ok(w[1]))
                {
                    std::string m = "the choice '";
                    m.append(w[1]);
                    m += "' holds a character the keyboard does not type";
                    return error(m);
                }
                link.choice = std::string(w[1]);
            } else if (args != 1) {
                return error(key == ServiceKey::envoi ? "ENVOI takes a choice and a page (ENVOI 1 meteo), or a page"
                                                      : std::string(kw) + " takes one page name");
            }
            // The target is the last word in both forms. The link is added only once choice and
            // target have passed; a second link for the same key is kept, in written order.
            if (!target_ok(w.back())) return;
            link.target = std::string(w.back());
            page->links.push_back(link);
            return;
        }
        // Reached when no keyword matched. A word with lower-case letters is compared again in
        // capitals, so `Page` gets a hint, while `foo` falls through to the unknown keyword.
        if (upper(kw) != kw) {
            const std::string up = upper(kw);
            for (const char* known : {"DEPART", "PAGE", "MESSAGE", "ZONE"})
                if (up == known) return error("keyword in lower case: write " + up);
            for (const KeyNames& n : KEY_NAMES)
                if (up == n.keyword) return error("keyword in lower case: write " + up);
        }
        error("unknown keyword " + std::string(kw));
    }

    void no_page(std::string_view kw) { error(std::string(kw) + " before any PAGE: say which page it is about"); }

    // The line of the service's own MESSAGE, kept here since Service has no field for it; 0 means
    // none yet.
    int message_line = 0;
};
}  // namespace

// Like its two neighbours, indexes the table without a range test, so `k` must be one of the
// enumerators.
const char* service_key_keyword(ServiceKey k) { return KEY_NAMES[static_cast<int>(k)].keyword; }
const char* service_key_json(ServiceKey k) { return KEY_NAMES[static_cast<int>(k)].json; }
const char* service_key_label(ServiceKey k) { return KEY_NAMES[static_cast<int>(k)].label; }

bool service_page_name_ok(std::string_view name) {
    if (name.empty() || name.size() > NAME_MAX_LENGTH) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok) return false;
    }
    return true;
}

// Sound statements stay in the result even when others fail, so a caller must look at `errors`
// before relying on the service.
ServiceParse parse_service(std::string_view text) {
    Parser p;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        // For a last line without a newline, `end` is the text's size and this steps past it,
        // which ends the loop.
        pos = end + 1;
        // Counted before any line is skipped, so blank lines and comments keep the numbers in step
        // with the file.
        ++p.line;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
        size_t first = 0;
        while (first < l.size() && l[first] == ' ') ++first;
        if (first == l.size() || l[first] == '#') continue;
        // Trailing tabs are gone and comments skipped by now, so this catches a tab before or
        // between words, which split_words would take as part of a word.
        if (l.find('\t') != std::string_view::npos) {
            p.error("a tab: separate the words with spaces");
            continue;
        }
        if (first > 0) {
            p.error("a statement starts at the first position");
            continue;
        }
        p.statement(l);
    }
    if (!p.start_seen) {
        p.line = 0;
        p.error("no DEPART line: name the start page (DEPART accueil)");
    }
    return p.out;
}

// The pointer leads into `s` and lasts only while its list of pages is unchanged.
const ServicePage* service_page(const Service& s, std::string_view name) {
    for (const ServicePage& p : s.pages)
        if (p.name == name) return &p;
    return nullptr;
}

// An empty text can stand for "none" because the parser refuses a MESSAGE without text.
std::string service_message(const Service& s, const ServicePage* page) {
    if (page != nullptr && !page->message.empty()) return page->message;
    if (!s.message.empty()) return s.message;
    return SERVICE_DEFAULT_MESSAGE;
}

// Only `typed` is trimmed, as a parsed choice holds no spaces: ` m ` matches `M`. An empty choice
// would match blank input, so callers must treat it apart.
bool service_choice_matches(std::string_view choice, std::string_view typed) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    return upper(choice) == upper(typed);
}
