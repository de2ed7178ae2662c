/*
 * Checks a parsed service against the page files of its folder and returns the problems in English
 * and French. check_service first walks the links from the start page to learn which pages are
 * reached, then takes each described page in turn through the file, zone and link checks, which
 * append to one shared list. That list is sorted by description line before the problems about
 * undescribed files are added. A problem does not stop the checks that follow for other pages, so
 * one call reports them together.
 */
#include "editor/service/service_check.h"

#include <algorithm>
#include <deque>
#include <set>

#include "videotex/vtx_model.h"

namespace {
// The pointer goes into the caller's vector and holds only while that vector is unchanged. Null
// means that no page file has this name.
const ServicePageFile* file_of(const std::vector<ServicePageFile>& files, const std::string& name) {
    for (const ServicePageFile& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

std::string key_phrase(const ServiceLink& l) {
    std::string s = service_key_label(l.key);
    if (!l.choice.empty()) s += " with " + l.choice;
    return s;
}

std::string key_phrase_fr(const ServiceLink& l) {
    std::string s = service_key_label(l.key);
    if (!l.choice.empty()) s += " avec " + l.choice;
    return s;
}

std::string n(int v) { return std::to_string(v); }

// Reports at most one problem per zone: either it leaves the screen, or the first cell it shares
// with what the page shows. A zone whose line is 0 was not described and is left alone.
void check_zone(const ServicePage& p, const ServicePageFile* file, std::vector<ServiceProblem>& out) {
    const ServiceZone& z = p.zone;
    if (z.line == 0) return;
    // The last column is inclusive: a zone at column 30 with length 2 ends at column 31.
    const int last = z.col + z.length - 1;
    if (z.row < 1 || z.row > 24 || z.col < 1 || z.length < 1 || last > VTX_COLS) {
        out.push_back({z.line, p.name,
                       "the input zone of " + p.name + " (row " + n(z.row) + ", columns " + n(z.col) + "-" + n(last) +
                           ") leaves the screen: rows 1-24, columns 1-40, length 1 or more",
                       "la zone de saisie de " + p.name + " (rangée " + n(z.row) + ", colonnes " + n(z.col) + "-" +
                           n(last) + ") sort de l'écran"});
        return;
    }
    // Without a file there are no cells to compare with. check_service reports the missing file
    // itself.
    if (file == nullptr) return;
    for (int c = z.col; c <= last; ++c) {
        // Cells are numbered from row 0, column 1, so row 24, column 30 is 24 * 40 + 29 = 989. The
        // bounds check above has to come first: it keeps the index between 40 and 999.
        if (!file->shown.test(static_cast<size_t>(z.row * VTX_COLS + c - 1))) continue;
        out.push_back({z.line, p.name,
                       "the input zone of " + p.name + " covers what the page shows at row " + n(z.row) + ", column " +
                           n(c),
                       "zone de saisie de " + p.name + " sur la page : rangée " + n(z.row) + ", col. " + n(c), z.row,
                       c});
        return;
    }
}

// Each link is checked for its target, for an earlier link it clashes with, and for a choice the
// zone cannot take. One link can give a problem of each kind.
void check_links(const ServicePage& p, const std::vector<ServicePageFile>& files, std::vector<ServiceProblem>& out) {
    bool envoi = false;
    for (size_t i = 0; i < p.links.size(); ++i) {
        const ServiceLink& l = p.links[i];
        // Gathered over the whole page, since the missing Envoi can only be told after the last
        // link. An Envoi whose target does not exist still counts.
        envoi = envoi || l.key == ServiceKey::envoi;
        if (file_of(files, l.target) == nullptr)
            out.push_back({l.line, p.name,
                           key_phrase(l) + " on " + p.name + " leads to " + l.target +
                               ", a page that does not exist (no " + l.target + ".src)",
                           key_phrase_fr(l) + " sur " + p.name + " mène à " + l.target +
                               ", page inexistante (pas de " + l.target + ".src)"});
        // Only earlier links are compared, so a pair is not reported twice. The break stops at the
        // first clash: three identical links give two problems, the second and the third each
        // against the first.
        for (size_t j = 0; j < i; ++j) {
            const ServiceLink& e = p.links[j];
            if (e.key != l.key || !service_choice_matches(e.choice, l.choice)) continue;
            out.push_back({l.line, p.name,
                           key_phrase(l) + " is bound twice on " + p.name + " (lines " + n(e.line) + " and " +
                               n(l.line) + ")",
                           key_phrase_fr(l) + " deux fois sur " + p.name + " (lignes " + n(e.line) + " et " +
                               n(l.line) + ")"});
            break;
        }
        // A link without a choice needs nothing typed, so the zone checks below do not concern it.
        if (l.choice.empty()) continue;
        if (p.zone.line == 0)
            out.push_back({l.line, p.name,
                           "the choice " + l.choice + " cannot be typed: " + p.name + " has no input zone",
                           "le choix " + l.choice + " ne peut être tapé : " + p.name + " n'a pas de zone de saisie"});
        else if (static_cast<int>(l.choice.size()) > p.zone.length)
            out.push_back({l.line, p.name,
                           "the choice " + l.choice + " is longer than the input zone of " + p.name + " (" +
                               n(p.zone.length) + ")",
                           "le choix " + l.choice + " dépasse la zone de saisie de " + p.name + " (" +
                               n(p.zone.length) + ")"});
    }
    // Reported at the zone's line, as there is no link to point at.
    if (p.zone.line != 0 && !envoi)
        out.push_back({p.zone.line, p.name, p.name + " has an input zone and no Envoi",
                       p.name + " a une zone de saisie et pas d'Envoi"});
}
}  // namespace

// A queue gives the breadth-first order. If a leads to b and c, and b leads to a and d, the result
// is a, b, c, d. An empty start name gives an empty list.
std::vector<std::string> service_reached_pages(const Service& s) {
    std::vector<std::string> order;
    if (s.start.empty()) return order;
    std::set<std::string> seen{s.start};
    std::deque<std::string> next{s.start};
    while (!next.empty()) {
        const std::string name = next.front();
        next.pop_front();
        order.push_back(name);
        const ServicePage* p = service_page(s, name);
        // A target the description does not hold stays in the order but leads no further. Callers
        // must therefore expect names here that have no ServicePage.
        if (p == nullptr) continue;
        // Names are marked as seen when queued, not when taken out. This lists a page once even if
        // several links lead to it, and ends the walk when links form a loop.
        for (const ServiceLink& l : p->links)
            if (seen.insert(l.target).second) next.push_back(l.target);
    }
    return order;
}

std::vector<ServiceProblem> check_service(const Service& s, const std::vector<ServicePageFile>& files) {
    std::vector<ServiceProblem> out;
    if (!s.start.empty() && file_of(files, s.start) == nullptr)
        out.push_back({s.start_line, s.start, "the start page " + s.start + " does not exist (no " + s.start + ".src)",
                       "la page de départ " + s.start + " n'existe pas (pas de " + s.start + ".src)"});
    const std::vector<std::string> reached = service_reached_pages(s);
    const auto is_reached = [&](const std::string& n) {
        return std::find(reached.begin(), reached.end(), n) != reached.end();
    };
    for (const ServicePage& p : s.pages) {
        const ServicePageFile* file = file_of(files, p.name);
        // A page without a file is reported for that alone, not also as unreached. Its zone and
        // links are still checked below.
        if (file == nullptr)
            out.push_back({p.line, p.name, "page " + p.name + " has no file " + p.name + ".src",
                           "la page " + p.name + " n'a pas de fichier " + p.name + ".src"});
        else if (!is_reached(p.name))
            out.push_back({p.line, p.name, "nothing leads to " + p.name + " from the start page " + s.start,
                           "rien ne mène à " + p.name + " depuis la page de départ " + s.start});
        check_zone(p, file, out);
        check_links(p, files, out);
    }
    // Stable, so problems on the same line keep the order in which the checks found them.
    std::stable_sort(out.begin(), out.end(),
                     [](const ServiceProblem& a, const ServiceProblem& b) { return a.line < b.line; });
    // Added after the sort because their line is 0, which would put them first. A file that is
    // only the target of a reached page's link is no problem, even without a page entry of its
    // own.
    for (const ServicePageFile& f : files)
        if (service_page(s, f.name) == nullptr && !is_reached(f.name))
            out.push_back({0, f.name, "nothing leads to " + f.name + ".src from the start page " + s.start,
                           "rien ne mène à " + f.name + ".src depuis la page de départ " + s.start});
    return out;
}
