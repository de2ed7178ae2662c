// Alt-F3 plays the service of the current page's folder: the pages the keys
// lead to go down COM1 whole, in order, typed characters reach the zone,
// the open pages are sent as they are edited, and the document is left as
// it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "editor/commands.h"
#include "editor/document_file.h"
#include "editor/history.h"
#include "editor/open_pages.h"
#include "editor/play.h"
#include "editor/screen_view.h"
#include "editor/service/service_model.h"
#include "editor/service/service_pages.h"
#include "editor/service/service_play.h"
#include "editor/source_file.h"
#include "editor/service_problems.h"
#include "editor/status_row.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"
#include "console/cp437.h"
#include "output/page_commands.h"
#include "output/terminal_talk.h"
#include "videotex/vtx_input.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Page files hold fixed-width records with no line ends: each line is padded with spaces to
// LINE_TEXT characters, and a longer one would be cut. The loop takes each string by copy because
// resize changes it.
void write_page(const std::string& name, const std::vector<std::string>& lines) {
    std::string out;
    for (std::string l : lines) {
        l.resize(LINE_TEXT, ' ');
        out += l;
    }
    std::ofstream(name, std::ios::binary) << out;
}

// An extended key is two bytes, a zero and then the scan code. The zero is built by count because
// a "\0" literal would convert to an empty string and lose it.
std::string scan(int s) { return std::string(1, '\0') + static_cast<char>(s); }
// Counts from 1, relying on the scan codes of the function keys following one another: fkey(8)
// gives SCAN_F1 + 7.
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
    // Built before SetUp runs, so the pages and service.txt written there land in the temporary
    // folder.
    TempCwd cwd_{"play"};
    void SetUp() override {
        EditorTest::SetUp();
        write_page("accueil.src", {"EFFACE", "\"Accueil\""});
        write_page("menu.src", {"EFFACE", "POS 02 02", "\"1 Soir\"", "POS 24 02", "\"Choix :\""});
        write_page("soir.src", {"EFFACE", "CR", "\"Ce soir\""});
        write_page("demain.src", {"EFFACE", "CV", "\"Demain\""});
        // The paths the tests walk: from menu, Envoi with 1 leads to soir; from soir, Suite leads
        // to demain and Sommaire back to menu; from demain, Retour leads to soir. Menu's zone is
        // at row 24, column 11, and takes two characters.
        std::ofstream("service.txt") << "DEPART accueil\n"
                                        "PAGE accueil\nENVOI menu\n"
                                        "PAGE menu\nZONE 24 11 2\nENVOI 1 soir\nSOMMAIRE accueil\nMESSAGE Tapez 1\n"
                                        "PAGE soir\nSUITE demain\nSOMMAIRE menu\n"
                                        "PAGE demain\nRETOUR soir\n";
        // The current page is menu, not the DEPART page accueil, so a play that began at the
        // service's start would fail the first case below.
        load_named_source("menu.src");
        reset_history();
    }
    // The keys are queued first because the dispatch returns only when the play is over. Clearing
    // the recording keeps the bytes of an earlier play out of the result.
    Bytes play(const std::string& keys) {
        g_recording.sent.clear();
        headless_push_keys(keys);
        dispatch_scan(SCAN_ALT_F3);
        return g_recording.sent;
    }
};

TEST_F(PlayTest, SendsThePagesTheKeysLeadTo) {
    // Row, column and length must agree with the ZONE line written in SetUp, or the expected
    // echoes would be drawn elsewhere.
    const ServiceZone zone{24, 11, 2, 1};
    struct Case {
        const char* name;
        std::string keys;
        Bytes sent;
    };
    // The zone is redrawn with its whole content after each accepted character: "123" gives the
    // codes for "1", then for "12", and nothing for the 3, which finds the zone full. A page
    // change sends the whole page again, even one already shown.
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
    // Replaces the "1 Soir" line in the editor only; menu.src on disk keeps the old text.
    set_line(3, "\"2 Demain\"");
    note_document_changed();
    history_step_end();  // the line set here is a step of its own, as typing it would be
    const std::string before = line_text(3);
    // Taken after the step is closed, so a play that added or merged an undo step would change the
    // depth.
    const size_t steps = history_undo_depth();
    const Bytes sent = play("");
    LineStore doc = g_lines;
    // The two comparisons work together: the bytes equal the edited lines compiled, and differ
    // from the saved file, so the play cannot have read the page from disk.
    EXPECT_EQ(sent, compile_store_codes(doc, 1, g_edit.last_line));
    EXPECT_NE(sent, codes_of("menu.src"));
    EXPECT_EQ(line_text(3), before);
    EXPECT_TRUE(document_changed());
    EXPECT_EQ(history_undo_depth(), steps);
    EXPECT_STREQ(document_file_name(), "menu.src");
}

TEST_F(PlayTest, AnOpenPageIsSentAsEdited) {
    // Answers the file name that Alt-F9 asks for, so it has to be queued before the dispatch. The
    // page opens as number 1, menu staying number 0.
    headless_push_keys("soir\r");
    dispatch_scan(SCAN_ALT_F9);
    set_line(3, "\"Modifie\"");
    // The play starts from the current page, so menu must be in front again for 1 and Envoi to
    // lead to soir.
    switch_to_page(0);
    const Bytes sent = play("1" + ENVOI);
    const Bytes edited = compile_store_codes(page_lines(1), 1, page_edit(1).last_line);
    ASSERT_GE(sent.size(), edited.size());
    // Only the tail is compared, since menu and the zone's echo come before it. The size check
    // above keeps the iterator from passing the start of the buffer.
    EXPECT_EQ(Bytes(sent.end() - static_cast<long>(edited.size()), sent.end()), edited);
    // Without a difference between the edited and saved codes, the match above would prove
    // nothing.
    EXPECT_NE(edited, codes_of("soir.src"));
}

// Three refusals in turn: no service.txt, a PAGE line that names no page, and a new document. The
// beep is counted after the first alone.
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
    // No key is queued here: with no problem to list, the answer is only a message.
    dispatch_scan(SCAN_ALT_K);
    EXPECT_NE(cp437_to_utf8(screen_text(MESSAGE_ROW, MESSAGE_COL, 40)).find("Service : 4 pages, aucun probl\u00e8me"),
              std::string::npos)
        << screen_text(MESSAGE_ROW, MESSAGE_COL, 40);

    // The page as edited draws over its zone; a page file nothing reaches.
    set_line(4, "POS 24 11");
    set_line(5, "\"XX\"");
    // No line of service.txt names this page, so no key can lead to it.
    write_page("perdue.src", {"EFFACE"});
    // The list opens on its first problem; one Down and Enter choose the second.
    headless_push_keys(std::string(1, '\0') + static_cast<char>(SCAN_DOWN) + "\r");
    dispatch_scan(SCAN_ALT_K);
    EXPECT_EQ(g_pages.count, 2) << "Enter on the second problem opens its page";
    EXPECT_STREQ(document_file_name(), "perdue.src");
    // Alt-N below works on the lines of the current page, so menu has to be brought back from
    // behind perdue.src.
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
    // Drops the blanks that fill the row, so the text can be compared whole. On a blank row npos +
    // 1 wraps to 0 and everything is erased.
    said.erase(said.find_last_not_of(' ') + 1);
    // The count is 1/1 although the service has two problems: the lost page is not caused by a
    // line of this one.
    EXPECT_EQ(said, "ligne 5 : \u00e9crit sous la zone de saisie (rang\u00e9e 24, col. 11) (1/1)");
    // Saved as it was, the page's zone is free again: only the lost page is left.
    set_line(4, "");
    set_line(5, "");
    EXPECT_EQ(service_problem_rows().size(), 1u);
}

// The terminal's readings and the PC's keys as the play takes them.
TEST(PlayInputTest, ReadingsAndKeysMapToThePlaysInput) {
    using K = PlayInputKind;
    using S = ServiceKey;
    struct Case {
        std::vector<uint8_t> bytes;  // what the terminal sends (timed out after)
        PlayInputKind kind;
        char c;
        // Checked for every kind: where no key is meant, the result must still hold envoi, just as
        // c must be 0 where no character is meant.
        ServiceKey key;
    };
    // One key can arrive in several forms: 0x13 0x41, the PAD-X3 sequence and the Teleinformatique
    // one all have to give envoi.
    const Case readings[] = {
        {{0x31}, K::character, '1', S::envoi},
        {{0x41}, K::character, 'A', S::envoi},
        {{0x61}, K::character, 'a', S::envoi},  // lower case, as the terminal sent it
        {{0x20}, K::character, ' ', S::envoi},
        {{0x13, 0x41}, K::key, 0, S::envoi},
        {{0x13, 0x42}, K::key, 0, S::retour},
        {{0x13, 0x43}, K::key, 0, S::repetition},
        {{0x13, 0x44}, K::key, 0, S::guide},
        {{0x13, 0x45}, K::key, 0, S::annulation},
        {{0x13, 0x46}, K::key, 0, S::sommaire},
        {{0x13, 0x47}, K::key, 0, S::correction},
        {{0x13, 0x48}, K::key, 0, S::suite},
        {{0x13, 0x49}, K::key, 0, S::fin},
        {{0x1B, 0x21, 0x34, 0x0D}, K::key, 0, S::envoi},  // PAD-X3 form
        {{0x1B, 0x28, 0x34, 0x0D}, K::key, 0, S::suite},
        {{0x1B, 0x4F, 0x4D}, K::key, 0, S::envoi},  // Teleinformatique form
        {{0x19, 0x42, 0x65}, K::refuse, 0, S::envoi},   // an accented letter
        {{0x19, 0x23}, K::refuse, 0, S::envoi},         // a G2 symbol
        {{0x1B, 0x5B, 0x41}, K::refuse, 0, S::envoi},   // a cursor key
        {{0x0D}, K::refuse, 0, S::envoi},               // Enter
        {{0x1B}, K::refuse, 0, S::envoi},               // Esc on the terminal
        {{0x13, 0x59}, K::none, 0, S::envoi},           // a notice
        {{0x1B, 0x3B, 0x63, 0x5A, 0x44}, K::none, 0, S::envoi},  // the echo's acknowledgement
        {{0x01, 0x43, 0x75, 0x3C, 0x04}, K::none, 0, S::envoi},  // an identification
        {{0x1A}, K::none, 0, S::envoi},                          // a parity error
    };
    for (const Case& c : readings) {
        // A fresh state for each case, so an unfinished sequence cannot run into the next.
        VtxInput in{};
        VtxInEvent ev[VTXIN_MAX_EVENTS];
        std::vector<VtxInEvent> got;
        for (const uint8_t b : c.bytes) {
            const int n = vtx_input_byte(in, b, ev);
            // Each call fills ev from its start, so the events are copied out before the next
            // byte.
            got.insert(got.end(), ev, ev + n);
        }
        // A lone 0x1B might be the start of a longer sequence; only the silence after it settles
        // that it is Esc.
        const int n = vtx_input_timeout(in, ev);
        got.insert(got.end(), ev, ev + n);
        std::string hex;
        // The bytes are written in decimal: 0x13 0x41 shows as "19 65 ".
        for (const uint8_t b : c.bytes) hex += std::to_string(b) + " ";
        SCOPED_TRACE(hex);
        // However many bytes it takes, each case must make one reading, not one for each byte.
        // Stopping here also protects got[0].
        ASSERT_EQ(got.size(), 1u);
        const PlayInput p = play_input_of_reading(got[0]);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.c, c.c);
        EXPECT_EQ(p.key, c.key);
    }
    // The PC side differs from the terminal's in two ways: Esc leaves the play instead of being
    // refused, and 'a' is already made 'A' here, while the terminal's 0x61 stays lower case at
    // this stage.
    const struct {
        int k;
        PlayInputKind kind;
        char c;
        ServiceKey key;
    } keys[] = {
        {27, K::leave, 0, S::envoi},
        {EXTENDED_KEY + SCAN_F1, K::key, 0, S::envoi},
        {EXTENDED_KEY + SCAN_F1 + 7, K::key, 0, S::suite},
        {EXTENDED_KEY + SCAN_F1 + 8, K::key, 0, S::fin},
        {EXTENDED_KEY + SCAN_F1 + 9, K::refuse, 0, S::envoi},  // F10
        {'a', K::character, 'A', S::envoi},
        {'1', K::character, '1', S::envoi},
        {8, K::refuse, 0, S::envoi},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(c.k);
        const PlayInput p = play_input_of_key(c.k);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.c, c.c);
        EXPECT_EQ(p.key, c.key);
    }
}

// A console whose key reads note the play's status row, then take the script.
std::vector<std::string> g_rows_at_reads;
std::string g_play_keys;
// The row is noted before the script is looked at, so the last status is caught even by the read
// that finds no key left. That read returns -1, which ends the play. The cast keeps a byte above
// 127 from looking negative; a function key takes two reads, 0 and then its scan code.
int noting_read(void*) {
    g_rows_at_reads.push_back(g_view.play_text);
    if (g_play_keys.empty()) return -1;
    const uint8_t b = static_cast<uint8_t>(g_play_keys[0]);
    g_play_keys.erase(0, 1);
    return b;
}
int g_noted_beeps = 0;
void noting_bell(void*) { ++g_noted_beeps; }
// Only the key read and the bell are supplied. The play uses this through its address, so it must
// outlive the dispatch.
const ConsoleBackend kNoting{noting_read, nullptr, nullptr, noting_bell, nullptr};

// The keys of the terminal on COM1 drive the play as the PC keys do.
TEST_F(PlayTest, TheTerminalsKeysDriveThePlay) {
    const ServiceZone zone{24, 11, 2, 1};
    struct Case {
        const char* name;
        Bytes terminal;   // what the terminal sends during the play
        std::string pc;   // then the PC keys
        Bytes sent;
        // A part of a row is enough, and it may have been shown at any read, not just the last.
        const char* row;  // a status row the play showed
        int beeps;
    };
    // The expected bytes are the same as for PC keys; only the status row tells the source, with
    // "au Minitel". In the Correction case the zone shows 2, is emptied, then shows 1. In the last
    // case the Sommaire after Connexion/Fin must send nothing.
    const Case cases[] = {
        {"1 then Envoi", {0x31, 0x13, 0x41}, "",
         cat({codes_of("menu.src"), play_zone_codes(zone, "1"), codes_of("soir.src")}),
         "Jeu : soir \u00b7 Envoi 1 au Minitel \u00b7 ", 0},
        {"typed on the terminal, sent from the PC", {0x31}, ENVOI,
         cat({codes_of("menu.src"), play_zone_codes(zone, "1"), codes_of("soir.src")}),
         "Jeu : menu \u00b7 zone : 1 \u00b7 au Minitel", 0},
        {"Suite, Retour, Sommaire", {0x31, 0x13, 0x41, 0x13, 0x48, 0x13, 0x42, 0x13, 0x46}, "",
         cat({codes_of("menu.src"), play_zone_codes(zone, "1"), codes_of("soir.src"), codes_of("demain.src"),
              codes_of("soir.src"), codes_of("menu.src")}),
         "Jeu : menu \u00b7 Sommaire au Minitel \u00b7 ", 0},
        {"Correction, then another choice", {0x32, 0x13, 0x47, 0x31, 0x13, 0x41}, "",
         cat({codes_of("menu.src"), play_zone_codes(zone, "2"), play_zone_codes(zone, ""), play_zone_codes(zone, "1"),
              codes_of("soir.src")}),
         "Jeu : soir \u00b7 Envoi 1 au Minitel", 0},
        {"notices do nothing, an accented letter is refused", {0x13, 0x59, 0x19, 0x42, 0x65, 0x31}, "",
         cat({codes_of("menu.src"), play_zone_codes(zone, "1")}), "Jeu : menu \u00b7 zone : 1 \u00b7 au Minitel", 1},
        {"Connexion/Fin ends", {0x13, 0x49, 0x13, 0x46}, "", codes_of("menu.src"),
         "Jeu : Connexion/Fin au Minitel : fin de la session", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording_line_install_answering(VTX_MINITEL_1B);
        init_port();
        g_noted_beeps = 0;
        // Cleared after init_port, so whatever opening the line sends is not counted as the
        // play's; the terminal's keys are loaded after it too, so that opening cannot read them.
        g_recording.sent.clear();
        g_recording.incoming = c.terminal;
        g_rows_at_reads.clear();
        g_play_keys = c.pc;
        console_set_backend(&kNoting);
        dispatch_scan(SCAN_ALT_F3);
        // The headless console comes back before the checks, so a failed one cannot leave the
        // noting console in place.
        headless_console_install();
        EXPECT_EQ(g_recording.sent, c.sent);
        bool shown = false;
        for (const std::string& r : g_rows_at_reads) shown = shown || r.find(c.row) != std::string::npos;
        EXPECT_TRUE(shown) << (g_rows_at_reads.empty() ? "" : g_rows_at_reads.back());
        EXPECT_EQ(g_noted_beeps, c.beeps);
        // The play must leave no reading of the terminal waiting behind it, not even the key sent
        // after Connexion/Fin.
        EXPECT_TRUE(g_line_heard.events.empty());
    }
}

// Each step's seconds are counted at COM1's speed, as End's are.
TEST_F(PlayTest, TheSecondsOfAStepFollowTheLineSpeed) {
    const size_t codes = codes_of("soir.src").size();
    for (int baud : {1200, 4800, 9600}) {
        SCOPED_TRACE(baud);
        set_line_baud(baud);
        char seconds[32];
        // Each code counts as 10 bits on the line: 120 codes at 1200 baud would take 1,0 s, and at
        // 4800 baud 0,2 s once rounded. The cast keeps the division from dropping the fraction.
        std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(codes) * 10 / baud);
        // The status row writes its decimals with a comma.
        if (char* dot = std::strchr(seconds, '.')) *dot = ',';
        g_rows_at_reads.clear();
        g_play_keys = "1" + ENVOI;
        console_set_backend(&kNoting);
        dispatch_scan(SCAN_ALT_F3);
        headless_console_install();
        const std::string want = std::string("Jeu : soir \u00b7 Envoi 1 \u00b7 ") + seconds;
        bool shown = false;
        // The whole row must match, so the seconds are those of soir alone, without menu or the
        // echo of the 1.
        for (const std::string& r : g_rows_at_reads) shown = shown || r == want;
        EXPECT_TRUE(shown) << want << " / " << (g_rows_at_reads.empty() ? "" : g_rows_at_reads.back());
    }
    // The loop makes only EXPECT checks, so the speed is put back even when one of them fails.
    set_line_baud(1200);
}

}  // namespace
