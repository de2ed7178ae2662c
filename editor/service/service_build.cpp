/*
 * Turns a service and its built pages into the JSON text of its links, and finds the step that
 * takes longest to send. Both jobs look pages up by name in the caller's list and work out a
 * page's time from the number of its codes. The JSON is put together by hand in one string, so
 * escaping and commas are settled here. Nothing is kept between calls.
 */
#include "editor/service/service_build.h"

#include <cstdio>

#include "editor/service/service_check.h"
#include "editor/service/service_pages.h"

namespace {
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (const char ch : s) {
        // Where char is signed, a UTF-8 byte would be negative, pass the test for < 0x20 and be
        // escaped by mistake.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

const BuiltPage* built(const std::vector<BuiltPage>& pages, const std::string& name) {
    for (const BuiltPage& p : pages)
        if (p.name == name) return &p;
    return nullptr;
}

// A page that was not built costs 0.0 seconds, so a link to it cannot become the slowest step.
double page_seconds(const std::vector<BuiltPage>& pages, const std::string& name, int baud) {
    const BuiltPage* p = built(pages, name);
    return p != nullptr ? seconds_at(p->codes.size(), baud) : 0.0;
}

std::string seconds_text(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}
}  // namespace

std::string service_links_json(const Service& s, const std::vector<BuiltPage>& pages) {
    // The start page and those reached first, then any other page built.
    std::vector<std::string> order = service_reached_pages(s);
    for (const BuiltPage& p : pages) {
        bool listed = false;
        for (const std::string& n : order) listed = listed || n == p.name;
        if (!listed) order.push_back(p.name);
    }
    std::string out = "{\"format\": \"vtxed-service\", \"version\": 1,\n \"start\": " + json_string(s.start) +
                      ",\n \"pages\": [";
    bool first_page = true;
    for (const std::string& name : order) {
        const BuiltPage* b = built(pages, name);
        // A link may name a page that was not built. The skip comes before the separator is
        // written, and first_page, not an index, decides on the comma, so no stray comma is left.
        if (b == nullptr) continue;
        // Null for a built page the description does not hold: its zone is then null and its list
        // of links empty.
        const ServicePage* p = service_page(s, name);
        out += first_page ? "\n" : ",\n";
        first_page = false;
        out += "  {\"name\": " + json_string(name) + ", \"file\": " + json_string(name + ".vdt") +
               ", \"codes\": " + std::to_string(b->codes.size()) +
               ", \"seconds\": " + seconds_text(seconds_at_1200(b->codes.size())) + ",\n   \"zone\": ";
        if (p != nullptr && p->zone.line != 0)
            out += "{\"row\": " + std::to_string(p->zone.row) + ", \"col\": " + std::to_string(p->zone.col) +
                   ", \"length\": " + std::to_string(p->zone.length) + "}";
        else
            out += "null";
        out += ", \"message\": " + json_string(service_message(s, p)) + ",\n   \"links\": [";
        if (p != nullptr) {
            for (size_t i = 0; i < p->links.size(); ++i) {
                const ServiceLink& l = p->links[i];
                out += i == 0 ? "\n    " : ",\n    ";
                out += std::string("{\"key\": \"") + service_key_json(l.key) + "\", \"choice\": " +
                       (l.choice.empty() ? std::string("null") : json_string(l.choice)) +
                       ", \"page\": " + json_string(l.target) + "}";
            }
            if (!p->links.empty()) out += "\n   ";
        }
        out += "]}";
    }
    out += "\n ]}\n";
    return out;
}

ServiceStep service_slowest_step(const Service& s, const std::vector<BuiltPage>& pages, int baud) {
    ServiceStep slowest{"", "", s.start, page_seconds(pages, s.start, baud)};
    for (const ServicePage& p : s.pages) {
        for (const ServiceLink& l : p.links) {
            const double t = page_seconds(pages, l.target, baud);
            // On a tie the earlier step stays: with the start page at 3.43 s, a link that also
            // costs 3.43 s does not replace connection.
            if (t <= slowest.seconds) continue;
            std::string key = service_key_label(l.key);
            if (!l.choice.empty()) key += " with " + l.choice;
            slowest = ServiceStep{p.name, key, l.target, t};
        }
    }
    return slowest;
}
