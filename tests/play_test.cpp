// Alt-F3 plays the service of the current page's folder: the pages the keys
// lead to go down COM1 whole, in order, typed characters reach the zone,
// the open pages are sent as they are edited, and the document is left as
// it was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/document_file.h"
#include "editor/history.h"
#include "editor/open_pages.h"
#include "editor/service/service_model.h"
#include "editor/service/service_pages.h"
#include "editor/service/service_play.h"
#include "editor/source_file.h"
#include "editor/service_problems.h"
#include "editor/status_row.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"
#include "console/cp437.h"

namespace {

using Bytes = std::vector<uint8_t>;

void write_page(const std::string& name, const std::vector<std::string>& lines) {
    std::string out;
    for (std::string l : lines) {
        l.resize(LINE_TEXT, ' ');
        out += l;
    }
    std::ofstream(name, std::ios::binary) << out;
}

std::string scan(int s) { return std::string(1, '\0') + static_cast<char>(s); }
std::string fkey(int n) { return scan(SCAN_F1 + n - 1); }
const std::string ENVOI = fkey(1), RETOUR = fkey(2), SOMMAIRE = fkey(6), SUITE = fkey(8), FIN = fkey(9);

Bytes codes_of(const std::string& file) {
    LineStore doc;
    int last = 0;
    EXPECT_TRUE(read_page_store(file, doc, last)) << file;
    return compile_store_codes(doc, 1, last);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class PlayTest : public EditorTest {
protected:
    TempCwd cwd_{"play"};
    void SetUp() override {
        EditorTest::SetUp();
        write_page("accueil.src", {"EFFACE", "\"Accueil\""});
        write_page("menu.src", {"EFFACE", "POS 02 02", "\"1 Soir\"", "POS 24 02", "\"Choix :\""});
        write_page("soir.src", {"EFFACE", "CR", "\"Ce soir\""});
        write_page("demain.src", {"EFFACE", "CV", "\"Demain\""});
        std::ofstream("service.txt") << "DEPART accueil\n"
                                        "PAGE accueil\nENVOI menu\n"
                                        "PAGE menu\nZONE 24 11 2\nENVOI 1 soir\nSOMMAIRE accueil\nMESSAGE Tapez 1\n"
                                        "PAGE soir\nSUITE demain\nSOMMAIRE menu\n"
                                        "PAGE demain\nRETOUR soir\n";
        load_named_source("menu.src");
        reset_history();
    }
    Bytes play(const std::string& keys) {
        g_recording.sent.clear();
        headless_push_keys(keys);
        dispatch_scan(SCAN_ALT_F3);
        return g_recording.sent;
    }
};

TEST_F(PlayTest, SendsThePagesTheKeysLeadTo) {
    const ServiceZone zone{24, 11, 2, 1};
    struct Case {
        const char* name;
        std::string keys;
        Bytes sent;
    };
    const Case cases[] = {
        {"the current page first", "", codes_of("menu.src")},
        {"choice then Envoi", "1" + ENVOI,
         cat({codes_of("menu.src"), play_zone_codes(zone, "1"), codes_of("soir.src")})},
        {"Suite, Retour, Sommaire", "1" + ENVOI + SUITE + RETOUR + SOMMAIRE,
         cat({codes_of("menu.src"), play_zone_codes(zone, "1"), codes_of("soir.src"), codes_of("demain.src"),
              codes_of("soir.src"), codes_of("menu.src")})},
        {"unknown choice: the message, the zone cleared", "9" + ENVOI,
         cat({codes_of("menu.src"), play_zone_codes(zone, "9"), play_message_codes("Tapez 1"),
              play_zone_codes(zone, "")})},
        {"a zone of two takes two", "123",
         cat({codes_of("menu.src"), play_zone_codes(zone, "1"), play_zone_codes(zone, "12")})},
        {"Connexion/Fin ends, keys then do nothing", FIN + SOMMAIRE, codes_of("menu.src")},
        {"a lower-case letter goes as a capital", "a", cat({codes_of("menu.src"), play_zone_codes(zone, "A")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(c.keys), c.sent);
    }
}

TEST_F(PlayTest, ThePageBeingEditedIsSentAsItStandsAndStaysAsItWas) {
    set_line(3, "\"2 Demain\"");
    note_document_changed();
    history_step_end();  // the line set here is a step of its own, as typing it would be
    const std::string before = line_text(3);
    const size_t steps = history_undo_depth();
    const Bytes sent = play("");
    LineStore doc = g_lines;
    EXPECT_EQ(sent, compile_store_codes(doc, 1, g_edit.last_line));
    EXPECT_NE(sent, codes_of("menu.src"));
    EXPECT_EQ(line_text(3), before);
    EXPECT_TRUE(document_changed());
    EXPECT_EQ(history_undo_depth(), steps);
    EXPECT_STREQ(document_file_name(), "menu.src");
}

TEST_F(PlayTest, AnOpenPageIsSentAsEdited) {
    headless_push_keys("soir\r");
    dispatch_scan(SCAN_ALT_F9);
    set_line(3, "\"Modifie\"");
    switch_to_page(0);
    const Bytes sent = play("1" + ENVOI);
    const Bytes edited = compile_store_codes(page_lines(1), 1, page_edit(1).last_line);
    ASSERT_GE(sent.size(), edited.size());
    EXPECT_EQ(Bytes(sent.end() - static_cast<long>(edited.size()), sent.end()), edited);
    EXPECT_NE(edited, codes_of("soir.src"));
}

TEST_F(PlayTest, WithoutADescriptionOrAFileNothingIsSent) {
    std::remove("service.txt");
    EXPECT_TRUE(play("").empty());
    EXPECT_EQ(headless_beeps(), 1);
    std::ofstream("service.txt") << "DEPART accueil\nPAGE\n";
    EXPECT_TRUE(play("").empty());
    new_document();
    EXPECT_TRUE(play("").empty());
}

// Alt-K: the service checked with the open pages as edited, its problems
// listed in French by file and line; Enter goes to the page of one.
TEST_F(PlayTest, AltKListsTheServicesProblemsAndGoesToTheirPage) {
    dispatch_scan(SCAN_ALT_K);
    EXPECT_NE(cp437_to_utf8(screen_text(MESSAGE_ROW, MESSAGE_COL, 40)).find("Service : 4 pages, aucun probl\u00e8me"),
              std::string::npos)
        << screen_text(MESSAGE_ROW, MESSAGE_COL, 40);

    // The page as edited draws over its zone; a page file nothing reaches.
    set_line(4, "POS 24 11");
    set_line(5, "\"XX\"");
    write_page("perdue.src", {"EFFACE"});
    headless_push_keys(std::string(1, '\0') + static_cast<char>(SCAN_DOWN) + "\r");
    dispatch_scan(SCAN_ALT_K);
    EXPECT_EQ(g_pages.count, 2) << "Enter on the second problem opens its page";
    EXPECT_STREQ(document_file_name(), "perdue.src");
    switch_to_page(0);
    const std::vector<std::string> rows = service_problem_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "service.txt:5  zone de saisie de menu sur la page : rang\u00e9e 24, col. 11");
    EXPECT_EQ(rows[1], "perdue.src  rien ne m\u00e8ne \u00e0 perdue.src depuis la page de d\u00e9part accueil");
    // Alt-N goes through the problem a line of this page causes: line 5
    // writes the cell the zone starts on.
    dispatch_scan(SCAN_ALT_N);
    EXPECT_EQ(g_edit.current_line, 5);
    std::string said = cp437_to_utf8(screen_text(MESSAGE_ROW, MESSAGE_COL, 70));
    said.erase(said.find_last_not_of(' ') + 1);
    EXPECT_EQ(said, "ligne 5 : \u00e9crit sous la zone de saisie (rang\u00e9e 24, col. 11) (1/1)");
    // Saved as it was, the page's zone is free again: only the lost page is left.
    set_line(4, "");
    set_line(5, "");
    EXPECT_EQ(service_problem_rows().size(), 1u);
}

}  // namespace
