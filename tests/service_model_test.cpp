// The service description: its parser and line-numbered errors, the checks
// of a description against its pages, and play's next-page rule, each as a
// table of small services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/service/service_check.h"
#include "editor/service/service_model.h"
#include "editor/service/service_play.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_model.h"

namespace {

// Each case of a table is named after its `name`.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& p) {
    // GoogleTest builds the test's name from this string, so a row's `name` may hold letters,
    // digits and underscores only, and must be unique within its table.
    return p.param.name;
}

TEST(ServiceParse, ReadsEveryStatement) {
    const ServiceParse p = parse_service(
        "# a comment\n"
        "DEPART accueil\r\n"
        "MESSAGE Choix non valable  \n"
        "\n"
        "PAGE menu\n"
        "ZONE 22 16 2\n"
        "ENVOI 1 soir\n"
        "ENVOI  autre  \n"
        "   # indented comment\n"
        "SUITE page-2\n"
        "FIN au_revoir\n"
        "MESSAGE Tapez   1 ou 2, caf\xC3\xA9\n"
        "PAGE au_revoir\n");
    // The streamed part is evaluated when the assertion fails, which is when errors holds an
    // element, so errors[0] is not read from an empty vector.
    ASSERT_TRUE(p.errors.empty()) << p.errors[0].line << ": " << p.errors[0].message;
    const Service& s = p.service;
    EXPECT_EQ(s.start, "accueil");
    EXPECT_EQ(s.start_line, 2);
    // A MESSAGE before the first PAGE belongs to the service, and one after a PAGE to that page.
    // The two trailing spaces in the text are cut.
    EXPECT_EQ(s.message, "Choix non valable");
    ASSERT_EQ(s.pages.size(), 2u);
    const ServicePage& m = s.pages[0];
    EXPECT_EQ(m.name, "menu");
    EXPECT_EQ(m.line, 5);
    EXPECT_EQ(m.zone.row, 22);
    EXPECT_EQ(m.zone.col, 16);
    EXPECT_EQ(m.zone.length, 2);
    EXPECT_EQ(m.zone.line, 6);
    // The message keeps its inner spaces as written.
    EXPECT_EQ(m.message, "Tapez   1 ou 2, caf\xC3\xA9");
    // Links keep the order of their statements whatever their key: ENVOI 1, plain ENVOI, SUITE,
    // FIN. The indented comment between them adds none.
    ASSERT_EQ(m.links.size(), 4u);
    EXPECT_EQ(m.links[0].key, ServiceKey::envoi);
    EXPECT_EQ(m.links[0].choice, "1");
    EXPECT_EQ(m.links[0].target, "soir");
    // ENVOI with a single word takes that word as the target and leaves the choice empty. Its line
    // is 8, counted from the top of the text.
    EXPECT_EQ(m.links[1].choice, "");
    EXPECT_EQ(m.links[1].target, "autre");
    EXPECT_EQ(m.links[1].line, 8);
    EXPECT_EQ(m.links[2].key, ServiceKey::suite);
    EXPECT_EQ(m.links[3].key, ServiceKey::fin);
    // Lines are counted from 1, so a zone line of 0 tells that the page has no ZONE statement.
    EXPECT_EQ(s.pages[1].zone.line, 0);
    // The three calls follow the order of fallback: au_revoir has no message of its own and gets
    // the service's, menu gets its own, and a service without a message and no page gives the
    // built-in default.
    EXPECT_EQ(service_message(s, &s.pages[1]), "Choix non valable");
    EXPECT_EQ(service_message(s, &m), m.message);
    EXPECT_EQ(service_message(Service{}, nullptr), SERVICE_DEFAULT_MESSAGE);
}

TEST(ServiceParse, EachKeyHasItsKeyword) {
    std::string text = "DEPART a\nPAGE a\n";
    // The text gets one statement for each key from 0 to SERVICE_KEY_COUNT - 1, so a key added
    // below the count is tested with no change here. The target b has no PAGE, which the parser
    // accepts: whether a page exists is a matter for check_service.
    for (int k = 0; k < SERVICE_KEY_COUNT; ++k) text += std::string(service_key_keyword(static_cast<ServiceKey>(k))) + " b\n";
    const ServiceParse p = parse_service(text);
    ASSERT_TRUE(p.errors.empty());
    ASSERT_EQ(p.service.pages[0].links.size(), static_cast<size_t>(SERVICE_KEY_COUNT));
    // Links come in the order of the statements, so link k must carry key k. Two keys sharing one
    // keyword would fail here.
    for (int k = 0; k < SERVICE_KEY_COUNT; ++k) EXPECT_EQ(p.service.pages[0].links[k].key, static_cast<ServiceKey>(k));
}

// Each row's text must hold exactly one fault, since the test stops when the parser reports any
// other number of errors.
struct ParseErrorCase {
    const char* name;
    const char* text;
    // 0 stands for a fault that belongs to no single line, such as a missing DEPART.
    int line;
    // A piece of the message, searched for anywhere in it, so the wording around it may change
    // without touching the table.
    const char* says;
};

// Some rows sit right at a limit. message_long has four runs of ten digits and one more, 41
// characters against the 40 of a row. message_not_pc holds the euro sign, which is valid UTF-8 but
// has no character on the terminal, while message_not_utf8 ends after the first byte of a two-byte
// sequence. message_empty has spaces after the keyword, which do not count as text.
const ParseErrorCase PARSE_ERRORS[] = {
    {"no_start", "PAGE a\n", 0, "no DEPART"},
    {"second_start", "DEPART a\nDEPART b\n", 2, "second DEPART (the first is on line 1)"},
    {"start_without_name", "DEPART\n", 1, "DEPART takes one page name"},
    {"unknown_keyword", "DEPART a\nPAGE a\nRETOURNE b\n", 3, "unknown keyword RETOURNE"},
    {"lower_case", "DEPART a\nPAGE a\nsuite b\n", 3, "keyword in lower case: write SUITE"},
    {"key_before_page", "DEPART a\nSUITE b\n", 2, "SUITE before any PAGE"},
    {"zone_before_page", "DEPART a\nZONE 1 1 1\n", 2, "ZONE before any PAGE"},
    {"bad_page_name", "DEPART a\nPAGE m\xC3\xA9t\xC3\xA9o\n", 2, "is no page name"},
    {"name_with_dot", "DEPART a.src\n", 1, "is no page name"},
    {"bad_target", "DEPART a\nPAGE a\nSUITE ../b\n", 3, "'../b' is no page name"},
    {"page_twice", "DEPART a\nPAGE a\nPAGE a\n", 3, "page a is described already on line 2"},
    {"zone_words", "DEPART a\nPAGE a\nZONE 24 30\n", 3, "ZONE takes a row, a column and a length"},
    {"zone_numbers", "DEPART a\nPAGE a\nZONE 24 trente 2\n", 3, "ZONE takes three numbers"},
    {"zone_negative", "DEPART a\nPAGE a\nZONE -1 3 2\n", 3, "ZONE takes three numbers"},
    {"zone_twice", "DEPART a\nPAGE a\nZONE 1 1 1\nZONE 2 1 1\n", 4, "second ZONE for page a (the first is on line 3)"},
    {"envoi_three_words", "DEPART a\nPAGE a\nENVOI 1 b c\n", 3, "ENVOI takes a choice and a page"},
    {"suite_two_words", "DEPART a\nPAGE a\nSUITE 1 b\n", 3, "SUITE takes one page name"},
    {"choice_accent", "DEPART a\nPAGE a\nENVOI \xC3\xA9 b\n", 3, "holds a character the keyboard does not type"},
    {"message_empty", "DEPART a\nMESSAGE   \n", 2, "MESSAGE needs its text"},
    {"message_long", "DEPART a\nMESSAGE 12345678901234567890123456789012345678901\n", 2,
     "41 characters; row 00 takes 40"},
    {"message_not_pc", "DEPART a\nMESSAGE \xE2\x82\xAC\n", 2, "character the terminal cannot show"},
    {"message_not_utf8", "DEPART a\nMESSAGE \xC3\n", 2, "not UTF-8"},
    {"message_twice", "DEPART a\nPAGE a\nMESSAGE x\nMESSAGE y\n", 4, "second MESSAGE (the first is on line 3)"},
    {"indented", "DEPART a\n PAGE a\n", 2, "starts at the first position"},
    {"tab", "DEPART a\nPAGE\ta\n", 2, "a tab"},
};

class ServiceParseErrors : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ServiceParseErrors, NamesTheLineAndWhy) {
    const ParseErrorCase& c = GetParam();
    const ServiceParse p = parse_service(c.text);
    // When the count is wrong and not zero there are at least two errors, so errors[1] exists and
    // shows the one that was not expected.
    ASSERT_EQ(p.errors.size(), 1u) << (p.errors.empty() ? "no error" : p.errors[1].message);
    EXPECT_EQ(p.errors[0].line, c.line);
    EXPECT_NE(p.errors[0].message.find(c.says), std::string::npos) << p.errors[0].message;
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceParseErrors, ::testing::ValuesIn(PARSE_ERRORS),
                         case_name<ParseErrorCase>);

TEST(ServiceParse, ReportsEveryFaultyLineAndGoesOn) {
    // The statements after a faulty PAGE are read, but raise no error of
    // their own ("before any PAGE").
    const ServiceParse p = parse_service("DEPART a\nPAGE a\nPAGE a\nSUITE b\nFOO\nPAGE b\nZONE x y z\n");
    ASSERT_EQ(p.errors.size(), 3u);
    EXPECT_EQ(p.errors[0].line, 3);
    EXPECT_EQ(p.errors[1].line, 5);
    EXPECT_EQ(p.errors[2].line, 7);
    // The repeated PAGE a makes no second entry, while PAGE b after it is read as usual, which
    // leaves a and b.
    ASSERT_EQ(p.service.pages.size(), 2u);
    EXPECT_TRUE(p.service.pages[0].links.empty()) << "SUITE went to the first page a";
}

// Spaces around the typed text and the case of letters do not matter, but the whole choice must be
// typed: 12 does not match 1, and an inner space counts, so AB is not A B.
TEST(ServiceChoice, MatchesTheTypedTextInEitherCase) {
    EXPECT_TRUE(service_choice_matches("meteo", " METEO "));
    EXPECT_TRUE(service_choice_matches("1", "1"));
    EXPECT_FALSE(service_choice_matches("1", "12"));
    EXPECT_FALSE(service_choice_matches("1", ""));
    EXPECT_FALSE(service_choice_matches("A B", "AB"));
}

// ---- checks ----

CellSet cells_at(int row, int col) {
    CellSet s;
    // Rows count from 0 and columns from 1. With 40 columns, row 12, column 13 is bit 12 * 40 + 12
    // = 492. The index must agree with the one the checker uses, or the zone_over_drawn_cell row
    // would name another cell.
    s.set(static_cast<size_t>(row * VTX_COLS + col - 1));
    return s;
}

// The text must parse without errors, because the test checks a service only after a clean parse.
// A fault of the syntax belongs in PARSE_ERRORS instead.
struct CheckCase {
    const char* name;
    const char* text;
    std::vector<ServicePageFile> files;
    // Each problem expected, in order: its line and a piece of its message.
    std::vector<std::pair<int, const char*>> problems;
};

// Makes files that exist but show nothing, so a zone on such a page covers no drawn cell and rows
// about links or keys raise no zone problem.
std::vector<ServicePageFile> pages(std::initializer_list<const char*> names) {
    std::vector<ServicePageFile> out;
    for (const char* n : names) out.push_back({n, CellSet{}});
    return out;
}

const std::vector<CheckCase>& check_cases() {
    static const std::vector<CheckCase> cases = {
        {"sound", "DEPART a\nPAGE a\nZONE 24 1 3\nENVOI 1 b\nENVOI a\nPAGE b\nRETOUR a\n", pages({"a", "b"}), {}},
        {"missing_link", "DEPART a\nPAGE a\nSUITE b\nSOMMAIRE c\n", pages({"a", "b"}),
         {{4, "Sommaire on a leads to c, a page that does not exist (no c.src)"}}},
        {"missing_start", "DEPART z\nPAGE a\n", pages({"a"}),
         {{1, "the start page z does not exist"}, {2, "nothing leads to a from the start page z"}}},
        {"section_without_file", "DEPART a\nPAGE a\nSUITE b\nPAGE b\n", pages({"a"}),
         {{3, "leads to b, a page that does not exist"}, {4, "page b has no file b.src"}}},
        {"unreached_section", "DEPART a\nPAGE a\nPAGE b\nSUITE a\n", pages({"a", "b"}),
         {{3, "nothing leads to b from the start page a"}}},
        {"unreached_file", "DEPART a\nPAGE a\nSUITE b\n", pages({"a", "b", "c"}),
         {{0, "nothing leads to c.src from the start page a"}}},
        {"reached_through_a_chain", "DEPART a\nPAGE a\nSUITE b\nPAGE b\nGUIDE c\n", pages({"a", "b", "c"}), {}},
        {"zone_without_envoi", "DEPART a\nPAGE a\nZONE 24 1 3\nSUITE a\n", pages({"a"}),
         {{3, "a has an input zone and no Envoi"}}},
        {"zone_off_right", "DEPART a\nPAGE a\nZONE 24 38 4\nENVOI a\n", pages({"a"}),
         {{3, "(row 24, columns 38-41) leaves the screen"}}},
        {"zone_on_row_00", "DEPART a\nPAGE a\nZONE 0 1 4\nENVOI a\n", pages({"a"}), {{3, "leaves the screen"}}},
        {"zone_row_25", "DEPART a\nPAGE a\nZONE 25 1 4\nENVOI a\n", pages({"a"}), {{3, "leaves the screen"}}},
        {"zone_empty", "DEPART a\nPAGE a\nZONE 5 1 0\nENVOI a\n", pages({"a"}), {{3, "leaves the screen"}}},
        {"zone_column_0", "DEPART a\nPAGE a\nZONE 5 0 2\nENVOI a\n", pages({"a"}), {{3, "leaves the screen"}}},
        {"zone_last_cells", "DEPART a\nPAGE a\nZONE 24 38 3\nENVOI a\n", pages({"a"}), {}},
        {"zone_over_drawn_cell", "DEPART a\nPAGE a\nZONE 12 10 5\nENVOI a\n", {{"a", cells_at(12, 13)}},
         {{3, "covers what the page shows at row 12, column 13"}}},
        {"zone_beside_drawn_cells", "DEPART a\nPAGE a\nZONE 12 10 5\nENVOI a\n",
         {{"a", cells_at(12, 9) | cells_at(12, 15) | cells_at(11, 10)}}, {}},
        {"key_twice", "DEPART a\nPAGE a\nSUITE a\nRETOUR a\nSUITE a\n", pages({"a"}),
         {{5, "Suite is bound twice on a (lines 3 and 5)"}}},
        {"choice_twice_in_either_case", "DEPART a\nPAGE a\nZONE 1 1 5\nENVOI meteo a\nENVOI METEO a\n", pages({"a"}),
         {{5, "Envoi with METEO is bound twice on a (lines 4 and 5)"}}},
        {"plain_envoi_twice", "DEPART a\nPAGE a\nENVOI a\nENVOI a\n", pages({"a"}),
         {{4, "Envoi is bound twice"}}},
        {"two_choices_are_two_keys", "DEPART a\nPAGE a\nZONE 1 1 1\nENVOI 1 a\nENVOI 2 a\nENVOI a\n", pages({"a"}), {}},
        {"choice_without_zone", "DEPART a\nPAGE a\nENVOI 1 a\n", pages({"a"}),
         {{3, "the choice 1 cannot be typed: a has no input zone"}}},
        {"choice_longer_than_zone", "DEPART a\nPAGE a\nZONE 1 1 2\nENVOI 123 a\n", pages({"a"}),
         {{4, "the choice 123 is longer than the input zone of a (2)"}}},
    };
    return cases;
}

class ServiceChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ServiceChecks, FindEachFault) {
    const CheckCase& c = GetParam();
    const ServiceParse p = parse_service(c.text);
    ASSERT_TRUE(p.errors.empty()) << p.errors[0].message;
    const std::vector<ServiceProblem> found = check_service(p.service, c.files);
    // Collects every problem found, so that any failed comparison shows the full list.
    std::string all;
    for (const ServiceProblem& f : found) all += std::to_string(f.line) + ": " + f.message + "\n";
    // An assertion and not an expectation: the loop below indexes both lists with i and needs them
    // equally long.
    ASSERT_EQ(found.size(), c.problems.size()) << all;
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].line, c.problems[i].first) << all;
        EXPECT_NE(found[i].message.find(c.problems[i].second), std::string::npos) << all;
        EXPECT_FALSE(found[i].french.empty()) << found[i].message;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceChecks, ::testing::ValuesIn(check_cases()),
                         case_name<CheckCase>);

TEST(ServiceReach, BreadthFirstFromTheStartPage) {
    const ServiceParse p = parse_service(
        "DEPART a\nPAGE a\nSUITE b\nGUIDE c\nPAGE b\nSUITE d\nRETOUR a\nPAGE c\nPAGE e\nSUITE a\n");
    ASSERT_TRUE(p.errors.empty());
    // a leads to b and c, then b leads to d and back to a, which is not listed twice. Going depth
    // first would give a, b, d, c. d counts as reached though it has no PAGE statement, and e is
    // left out because nothing leads to it, even though it leads to a.
    EXPECT_EQ(service_reached_pages(p.service), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// ---- play ----

// One event of a reader: a character typed, or a key pressed ("{Envoi}").
struct PlayCase {
    const char* name;
    const char* from;                 // the page play starts on
    std::vector<const char*> events;  // characters or {KEYWORD}
    std::vector<std::string> sent;    // the pages sent, the first included
    const char* last_action;          // what the last event did
    const char* typed;                // what the zone holds at the end
};

// Each page lacks something the cases need: accueil has a plain ENVOI and no zone, menu has
// choices but no plain ENVOI, and soir has neither zone nor ENVOI. demain binds REPETITION and
// guide binds FIN, to set beside the pages where those keys are unbound.
const char PLAY_SERVICE[] =
    "DEPART accueil\n"
    "MESSAGE Choix non valable\n"
    "PAGE accueil\nENVOI menu\n"
    "PAGE menu\nZONE 22 16 2\nENVOI 1 soir\nENVOI 2 demain\nGUIDE guide\nMESSAGE Tapez 1 ou 2\n"
    "PAGE soir\nSUITE demain\nSOMMAIRE menu\n"
    "PAGE demain\nRETOUR soir\nSOMMAIRE menu\nREPETITION menu\n"
    "PAGE guide\nRETOUR menu\nFIN accueil\n";

// In zone_full the two cells of menu's zone take 1 and 2, and 3 is refused. In fin_unbound_ends
// the last 1 is refused although menu's zone is empty, which shows that play is over.
// unknown_choice ends with nothing typed: the message also empties the zone.
const PlayCase PLAY_CASES[] = {
    {"start", "accueil", {}, {"accueil"}, "send_page", ""},
    {"envoi_plain", "accueil", {"{ENVOI}"}, {"accueil", "menu"}, "send_page", ""},
    {"choice_1", "accueil", {"{ENVOI}", "1", "{ENVOI}"}, {"accueil", "menu", "soir"}, "send_page", ""},
    {"choice_2_then_retour", "menu", {"2", "{ENVOI}", "{RETOUR}"}, {"menu", "demain", "soir"}, "send_page", ""},
    {"suite_retour_sommaire", "soir", {"{SUITE}", "{RETOUR}", "{SOMMAIRE}"}, {"soir", "demain", "soir", "menu"},
     "send_page", ""},
    {"unknown_choice", "menu", {"9", "{ENVOI}"}, {"menu"}, "message", ""},
    {"empty_choice", "menu", {"{ENVOI}"}, {"menu"}, "message", ""},
    {"no_envoi_at_all", "soir", {"{ENVOI}"}, {"soir"}, "message", ""},
    {"zone_full", "menu", {"1", "2", "3"}, {"menu"}, "refuse", "12"},
    {"no_zone", "soir", {"1"}, {"soir"}, "refuse", ""},
    {"correction", "menu", {"3", "{CORRECTION}", "1", "{ENVOI}"}, {"menu", "soir"}, "send_page", ""},
    {"correction_empty", "menu", {"{CORRECTION}"}, {"menu"}, "refuse", ""},
    {"annulation", "menu", {"1", "2", "{ANNULATION}"}, {"menu"}, "clear", ""},
    {"repetition_resends", "menu", {"1", "{REPETITION}"}, {"menu", "menu"}, "send_page", ""},
    {"repetition_bound", "demain", {"{REPETITION}"}, {"demain", "menu"}, "send_page", ""},
    {"unbound_key", "soir", {"{GUIDE}"}, {"soir"}, "nothing", ""},
    {"fin_unbound_ends", "menu", {"{FIN}", "{SOMMAIRE}", "1"}, {"menu"}, "refuse", ""},
    {"fin_bound", "guide", {"{FIN}"}, {"guide", "accueil"}, "send_page", ""},
    {"choice_case_and_spaces", "menu", {" ", "1", "{ENVOI}"}, {"menu", "soir"}, "send_page", ""},
    {"page_not_described", "ailleurs", {"1", "{SUITE}", "{ENVOI}"}, {"ailleurs"}, "message", ""},
};

const char* action_name(PlayAction a) {
    switch (a) {
        case PlayAction::send_page: return "send_page";
        case PlayAction::message: return "message";
        case PlayAction::echo: return "echo";
        case PlayAction::erase: return "erase";
        case PlayAction::clear: return "clear";
        case PlayAction::refuse: return "refuse";
        case PlayAction::nothing: return "nothing";
        case PlayAction::end: return "end";
    }
    // Reached for a value without a case above. No row expects "?", so such an action fails the
    // comparison.
    return "?";
}

// The instantiated suite is called Table/ServicePlay, so the plain tests of the ServicePlay suite
// further down can share the name without sharing this fixture.
class ServicePlay : public ::testing::TestWithParam<PlayCase> {};

TEST_P(ServicePlay, SendsThePagesTheKeysLeadTo) {
    const PlayCase& c = GetParam();
    const ServiceParse p = parse_service(PLAY_SERVICE);
    ASSERT_TRUE(p.errors.empty());
    PlayState st;
    std::vector<std::string> sent;
    // play_begin gives the first page as a step of its own. A row without events, such as start,
    // is judged on this step.
    PlayStep step = play_begin(p.service, st, c.from);
    sent.push_back(step.page);
    for (const std::string e : c.events) {
        // The length test lets a lone "{" be typed as a character.
        if (e.size() > 2 && e.front() == '{') {
            int key = 0;
            // Cuts the braces off, "{ENVOI}" becoming ENVOI, and looks for the key with that
            // keyword.
            while (key < SERVICE_KEY_COUNT && e.substr(1, e.size() - 2) != service_key_keyword(static_cast<ServiceKey>(key)))
                ++key;
            // A misspelt key in the table stops the test here, before an index past the last key
            // is turned into a ServiceKey.
            ASSERT_LT(key, SERVICE_KEY_COUNT) << e;
            step = play_key(p.service, st, static_cast<ServiceKey>(key));
        } else {
            step = play_char(p.service, st, e[0]);
        }
        if (step.action == PlayAction::send_page) {
            sent.push_back(step.page);
            // The state must already be on the new page when the step is returned, as the next
            // event is looked up there.
            EXPECT_EQ(st.page, step.page);
        }
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_STREQ(action_name(step.action), c.last_action);
    EXPECT_EQ(st.typed, c.typed);
}

INSTANTIATE_TEST_SUITE_P(Table, ServicePlay, ::testing::ValuesIn(PLAY_CASES),
                         case_name<PlayCase>);

// menu has its own message and soir has none, so the same key gives first the page's text and then
// the service's.
TEST(ServicePlay, AChoiceThatLeadsNowhereShowsThePagesMessageOnRow00) {
    const ServiceParse p = parse_service(PLAY_SERVICE);
    PlayState st;
    play_begin(p.service, st, "menu");
    play_char(p.service, st, '7');
    const PlayStep s = play_key(p.service, st, ServiceKey::envoi);
    ASSERT_EQ(s.action, PlayAction::message);
    EXPECT_EQ(s.text, "Tapez 1 ou 2");
    play_begin(p.service, st, "soir");
    EXPECT_EQ(play_key(p.service, st, ServiceKey::envoi).text, "Choix non valable");

    // Its codes write row 00 whole and give the cursor back where it was.
    VtxDecoder d;
    vtx_reset(d);
    // Puts the cursor at row 22, column 16, away from row 00, so that a message which left it on
    // its own row would be noticed.
    const uint8_t at[] = {US, FIELD_BASE + 22, FIELD_BASE + 16};
    vtx_feed(d, at, sizeof at);
    const std::vector<uint8_t> codes = play_message_codes("Caf\xC3\xA9 ferm\xC3\xA9");
    vtx_feed(d, codes.data(), codes.size());
    std::string row;
    // The decoder keeps the plain letter and its accent apart, so the ten cells read without
    // accents. The accent of the first é is checked on its own, in the fourth cell.
    for (int c = 0; c < 10; ++c) row += static_cast<char>(d.screen.cells[0][c].code);
    EXPECT_EQ(row, "Cafe ferme");
    EXPECT_EQ(d.screen.cells[0][3].accent, 0x42) << "acute accent through SS2";
    EXPECT_EQ(d.screen.row, 22);
    EXPECT_EQ(d.screen.col, 16);
}

TEST(ServicePlay, ZoneCodesShowWhatIsTypedAndPlaceTheCursorAfterIt) {
    const ServiceZone z{22, 16, 3, 1};
    VtxDecoder d;
    vtx_reset(d);
    // Fills all three cells first, so that the shorter text sent next must blank the two it does
    // not use.
    std::vector<uint8_t> codes = play_zone_codes(z, "XYZ");
    vtx_feed(d, codes.data(), codes.size());
    codes = play_zone_codes(z, "1");
    vtx_feed(d, codes.data(), codes.size());
    // Cells count columns from 0 and the zone from 1: column 16 is index 15. After one typed
    // character the cursor is at column 16 + 1 = 17.
    EXPECT_EQ(d.screen.cells[22][15].code, '1');
    EXPECT_EQ(d.screen.cells[22][16].code, ' ');
    EXPECT_EQ(d.screen.cells[22][17].code, ' ');
    EXPECT_EQ(d.screen.row, 22);
    EXPECT_EQ(d.screen.col, 17);
    // A default zone, as a page without ZONE has, gives no codes at all, so nothing on the screen
    // moves.
    EXPECT_TRUE(play_zone_codes(ServiceZone{}, "1").empty());
}

}  // namespace
