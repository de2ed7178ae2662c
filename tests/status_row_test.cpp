// The status row under the PC screen: the look-ahead of the line under the
// cursor, the lines not understood, the notes of a stopped send, and the
// failure messages that the next key clears.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/line_diagnosis.h"
#include "compiler/line_lookahead.h"
#include "compiler/line_rules.h"
#include "console/cp437.h"
#include "editor/commands.h"
#include "editor/compile_line.h"
#include "editor/message_row.h"
#include "editor/status_row.h"
#include "output/page_commands.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"

namespace {
namespace fs = std::filesystem;

class StatusRowTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
    }
    // Runs the command loop over `keys` (it ends when the script runs out).
    static void run(const std::string& keys) {
        g_edit.quit_requested = false;
        headless_push_keys(keys);
        command_loop();
    }
    static void run_scan(uint8_t scan) {
        g_edit.quit_requested = false;
        headless_push_scan(scan);
        command_loop();
    }
    // What the row says after its fixed part (line, column, file).
    static std::string described() {
        const std::string row = status_row_text();
        const size_t bar = row.find(" │ ");
        return bar == std::string::npos ? row : row.substr(bar + std::string(" │ ").size());
    }
    static void set_page(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) set_line(static_cast<int>(i) + 1, lines[i]);
        g_edit.last_line = static_cast<int16_t>(lines.size() + 1);
    }
};

// The line under the cursor, as the row describes it. Nothing is sent or
// counted, no beep sounds, and the repeat markers do not run: the repeat
// state is the same afterwards.
TEST_F(StatusRowTest, LookAheadTable) {
    struct Case {
        std::string line;
        std::string shown;
    } cases[] = {
        {"POS 05 10", "1F 45 4A · 3 codes"},
        {"CRLF", "0D 0A · 2 codes"},
        {"VALIDE    a space", "20 · 1 code"},
        {"DEBROLL", "1B 3A 69 43 · 4 codes"},
        {"#784512", "5F · 1 code"},
        {"\"Bonjour\"", "42 6F 6E 6A 6F 75 72 · 7 codes"},
        {"\"\"", "aucun code"},
        {"  a comment", "ligne vide : rien n'est envoyé"},
        {"", "ligne vide : rien n'est envoyé"},
        {"(", "début de répétition"},
        // The start marker stands at line 5, below this end marker.
        {")03", "répétition : aucune ligne"},
        // At 80 columns the warning keeps its room, the description gives way.
        {")  ", "répétition : aucune .. · chiffres attendus en 2-3"},
        {"POS 05 41", "1F 45 69 · 3 codes · colonne 41 hors de l'écran"},
        {"REP 200", "12 54 · 2 codes · chiffre de trop en 7"},
        {"#9", "00 · 1 code · bloc 9 inconnu en 2"},
        {"CR ROUGE", "commentaire avant la 11e colonne"},
        {"CR        ROUGE", "1B 41 · 2 codes"},
        {"CNX", "mot-clé inconnu"},
        {"CNX ROUGE", "mot-clé inconnu"},
        {"CR1", "mot-clé suivi d'un caractère"},
        {"5", "chiffre en tête"},
        {"bonjour", "texte sans guillemet en tête"},
        {"*", "aucune règle pour ce caractère"},
        {std::string(25, '\0'), "que des octets nuls"},
        {"cr", "mot-clé en minuscules"},
        {"pos 05 10", "mot-clé en minuscules"},
        {"POS05 10", "espace attendue après le mot-clé"},
        {"REP10", "espace attendue après le mot-clé"},
        {"\bCR", "caractère de contrôle en tête"},
        // 24 rows of 8 codes: as many as the row holds, then "..".
        {"FIL 01 01 24 40 B", "1F 41 41 1B 54 20 12 67 1F 42 41 .. · 192 codes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_headless_editor();
        blank_document();
        set_line(1, c.line);
        g_repeat = RepeatState{5, 9, 3, 2};
        g_output.byte_count = 7;
        update_status_row();
        EXPECT_EQ(described(), c.shown);
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(g_output.byte_count, 7);
        EXPECT_EQ(codes_sent_total(), 0u);
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_EQ(g_repeat.loop_start_line, 5);
        EXPECT_EQ(g_repeat.loop_end_line, 9);
        EXPECT_EQ(g_repeat.pass_count, 3);
        EXPECT_EQ(g_repeat.pass_index, 2);
        EXPECT_EQ(g_edit.current_line, 1);
    }
}

// An end marker says which lines its passes replay and how often they reach
// the terminal in all, the time they were compiled before it included.
TEST_F(StatusRowTest, EndMarkerSaysWhatItRepeats) {
    struct Case {
        int16_t loop_start;
        const char* line;
        const char* shown;
    } cases[] = {
        {5, ")03", "répétition : lignes 5-6, 4 fois en tout"},
        {5, ")00", "répétition : lignes 5-6, 2 fois en tout"},
        {6, ")02", "répétition : ligne 6, 3 fois en tout"},
        {0, ")03", "fin de répétition · sans début de répétition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        set_page({"(", "CR", "CL", "(", "CR", "CL", c.line});
        g_repeat = RepeatState{c.loop_start, 0, 0, 0};
        place_edit_cursor(g_edit.cursor_col, 13, 1);  // line 7
        update_status_row();
        EXPECT_EQ(described(), c.shown);
        EXPECT_EQ(g_repeat.loop_start_line, c.loop_start);
    }
}

// Every reason has a French text that the PC can show and that fits its room.
TEST(LineFaultText, EveryReasonFitsInFrench) {
    for (int f = static_cast<int>(LineFault::zero_bytes); f <= static_cast<int>(LineFault::other_char); ++f) {
        SCOPED_TRACE(f);
        const std::string text = line_fault_text(static_cast<LineFault>(f));
        const std::string pc = cp437_from_utf8(text);
        EXPECT_FALSE(pc.empty());
        EXPECT_LE(pc.size(), 32u);
        EXPECT_EQ(pc.find('?'), std::string::npos) << "a character the PC lacks";
    }
}

// The look-ahead gives the same codes as the compiler sends, for every kind of
// line that sends some.
TEST_F(StatusRowTest, LookAheadCodesAreTheCompiledCodes) {
    for (const std::string line : {"POS 24 40", "FIL 03 40 01 01 B", "REP 10", "#78", "\"x\"", "MASQOFF", "\"abc"}) {
        SCOPED_TRACE(line);
        reset_headless_editor();
        blank_document();
        set_line(1, line);
        const LineLookahead la = lookahead_line(g_lines, 1);
        compile_line();
        const std::vector<uint8_t> codes = sent();
        ASSERT_EQ(la.kind, LookaheadKind::codes);
        ASSERT_EQ(la.count, codes.size());
        const size_t kept = std::min<size_t>(la.count, LOOKAHEAD_KEPT_CODES);
        EXPECT_EQ(std::vector<uint8_t>(la.first, la.first + kept),
                  std::vector<uint8_t>(codes.begin(), codes.begin() + static_cast<long>(kept)));
    }
}

// The line, the last line holding text, the column, and the file last loaded
// or saved with a mark while the document differs from it.
TEST_F(StatusRowTest, FixedPartNamesLineColumnAndFile) {
    const TempCwd cwd("vtxed-status");
    set_page({"CR", "CV", "CB"});
    run("\r\r");
    EXPECT_EQ(status_row_text(), "Ligne 3/3  col 1  (sans nom) │ 1B 44 · 2 codes");
    run("ab");
    EXPECT_EQ(status_row_text(), "Ligne 3/3  col 3  (sans nom)* │ mot-clé inconnu");
    headless_push_scan(SCAN_F10);
    run("page\r");
    EXPECT_EQ(status_row_text(), "Ligne 3/3  col 3  page.src │ mot-clé inconnu");
    run("\b");
    EXPECT_EQ(status_row_text(), "Ligne 3/3  col 2  page.src* │ mot-clé inconnu");
    headless_push_scan(SCAN_F9);
    run("page\r");
    EXPECT_EQ(status_row_text(), "Ligne 1/3  col 1  page.src │ 1B 41 · 2 codes");
    headless_push_scan(SCAN_ALT_F10);
    run("");
    EXPECT_EQ(status_row_text().substr(0, 29), "Ligne 1/0  col 1  (sans nom) ");
    // A long name keeps its end.
    headless_push_scan(SCAN_F10);
    run("un-nom-de-page-vraiment-long\r");
    const std::string shown = "Ligne 1/0  col 1  ..page-vraiment-long.src │";
    EXPECT_EQ(status_row_text().substr(0, shown.size()), shown);
}

// The m of "Ligne n/m" is the last line holding text, whatever last_line
// says (the blank line under the cursor after Enter, the lines a load adds
// under the text), before and after a block deletion.
TEST_F(StatusRowTest, LineCountIsTheLastLineHoldingText) {
    set_page({"P", "Q", "R"});
    place_edit_cursor(g_edit.cursor_col, 8, 1);  // line 2
    g_edit.block_start = 5;
    g_edit.block_end = 6;
    run_scan(SCAN_ALT_F6);
    EXPECT_EQ(status_row_text().rfind("Ligne 2/3  col 1", 0), 0u) << status_row_text();
    g_edit.block_start = 1;
    g_edit.block_end = 3;
    run_scan(SCAN_ALT_F6);
    // Every line deleted: the cursor goes to line 1, the last one left.
    EXPECT_EQ(status_row_text().rfind("Ligne 1/0  col 1", 0), 0u) << status_row_text();
}

// Enter on a line that earns three beeps names it until the next key.
TEST_F(StatusRowTest, EnterNamesTheLineNotUnderstoodUntilTheNextKey) {
    run("CR\rCNX ROUGE\r");
    EXPECT_EQ(headless_beeps(), 3);
    EXPECT_EQ(described(), "ligne 2 : mot-clé inconnu « CNX ROUGE »");
    run("D");
    EXPECT_EQ(described().find("ligne 2"), std::string::npos);
}

// "Until the next key" holds also when that key opens a wait of its own (the
// name prompt, the help pages): the row the author sees while it waits no
// longer names the line of the previous Enter.
std::deque<uint8_t> g_script;
std::vector<std::string> g_rows_at_reads;
int scripted_read(void*) {
    if (g_script.empty()) return -1;
    const uint8_t b = g_script.front();
    g_script.pop_front();
    return b;
}
void record_row(void*, bool) { g_rows_at_reads.push_back(status_row_text()); }

TEST_F(StatusRowTest, NoteOfTheLastEnterIsGoneWhileTheNextKeyWaits) {
    const ConsoleBackend scripted{scripted_read, record_row, nullptr, nullptr, nullptr};
    const std::string note = "ligne 1 : mot-clé inconnu « CNX »";
    for (const uint8_t scan : {SCAN_F9, SCAN_F10, SCAN_ALT_F1}) {
        SCOPED_TRACE(static_cast<int>(scan));
        reset_headless_editor();
        blank_document();
        console_set_backend(&scripted);
        g_script = {'C', 'N', 'X', '\r', 0, scan};
        g_rows_at_reads.clear();
        g_edit.quit_requested = false;
        command_loop();
        // Reads: C, N, X, Enter, the key's 0 and scan code, then the wait
        // the key opened (the script has ended there: it gives up).
        ASSERT_GE(g_rows_at_reads.size(), 7u);
        EXPECT_NE(g_rows_at_reads[4].find(note), std::string::npos) << g_rows_at_reads[4];
        EXPECT_EQ(g_rows_at_reads[6].find(note), std::string::npos) << g_rows_at_reads[6];
        EXPECT_EQ(g_rows_at_reads[6].rfind("Ligne 2/1  col 1", 0), 0u) << g_rows_at_reads[6];
    }
}

// End and F7 count the lines that earned three beeps, each once (repeat
// passes included), and name the key that goes through them, until a command
// changes the document.
TEST_F(StatusRowTest, PassCountsTheLinesNotUnderstood) {
    struct Case {
        std::vector<std::string> page;
        uint8_t scan;
        std::string note;
    } cases[] = {
        {{"CR", "XX", "(", "YY", ")02", "CNX"}, SCAN_END, "3 lignes non comprises (Alt-N)"},
        {{"CR", "XX", "(", "YY", ")02", "CNX"}, SCAN_F7, "3 lignes non comprises (Alt-N)"},
        {{"A", "B", "CR", "C", "D", "E"}, SCAN_END, "5 lignes non comprises (Alt-N)"},
        {{"CR", "QQ"}, SCAN_END, "1 ligne non comprise (Alt-N)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        reset_headless_editor();
        blank_document();
        set_page(c.page);
        run_scan(c.scan);
        const std::string row = status_row_text();
        ASSERT_GE(row.size(), c.note.size());
        EXPECT_EQ(row.substr(row.size() - c.note.size()), c.note) << row;
    }

    // It stays while the cursor moves and goes once the document changes.
    reset_headless_editor();
    blank_document();
    set_page({"CR", "XX"});
    run_scan(SCAN_END);
    const std::string note = "1 ligne non comprise (Alt-N)";
    run_scan(SCAN_UP);
    EXPECT_NE(status_row_text().find(note), std::string::npos);
    run("Z");
    EXPECT_EQ(status_row_text().find(note), std::string::npos);

    // A pass in which every line matches removes it.
    set_page({"CR", "XX"});
    run_scan(SCAN_END);
    EXPECT_NE(status_row_text().find(note), std::string::npos);
    set_line(2, "CV");
    run_scan(SCAN_END);
    EXPECT_EQ(status_row_text().find("non compris"), std::string::npos);
}

// The counts of the pass are never cut, whatever the width and the file
// name beside them: the longest form that fits, the description of the line
// giving way first.
TEST_F(StatusRowTest, PassCountsStayWholeBesideALongName) {
    const TempCwd cwd("vtxed-status-counts");
    const std::vector<std::string> forms = {
        "1 ligne non comprise · 9 lignes suspectes (Alt-N)", "1 non comprise · 9 suspectes (Alt-N)",
        "1 non comprise · 9 suspectes", "10 à revoir (Alt-N)", "10 à revoir"};
    struct Case {
        int cols;
        const char* name;  // saved as, "" for none
        bool insert;
        size_t form;  // the one shown
    } cases[] = {
        {110, "", false, 0},
        {80, "", false, 2},
        {80, "page", false, 2},
        {80, "un-nom-de-page-vraiment-long", false, 3},
        {80, "une-autre-page-vraiment-longue", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " " + c.name);
        reset_headless_editor();
        console_set_window_size(c.cols, 26);
        blank_document();
        std::vector<std::string> page(9, "POS 05 41");
        page.push_back("XX");
        set_page(page);
        if (c.name[0] != '\0') {
            headless_push_scan(SCAN_F10);
            run(std::string(c.name) + "\r");
        }
        g_edit.insert_mode = c.insert;
        run_scan(SCAN_END);
        const std::string row = status_row_text();
        const std::string& want = forms[c.form];
        ASSERT_GE(row.size(), want.size());
        EXPECT_EQ(row.substr(row.size() - want.size()), want) << row;
    }
    console_set_window_size(0, 0);
}

// Beside them, the suspect lines, each once; line slot 0, which an end
// marker with no start marker replays, is never listed: that end marker is a
// suspect line.
TEST_F(StatusRowTest, PassCountsTheSuspectLines) {
    struct Case {
        std::vector<std::string> page;
        std::string note;
    } cases[] = {
        {{"CR", "POS 05 41", "REP 64"}, "2 lignes suspectes (Alt-N)"},
        {{"CR", ")02", "XX"}, "1 ligne non comprise · 1 ligne suspecte (Alt-N)"},
        {{"(", "CR", ")02", "#9"}, "1 ligne suspecte (Alt-N)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        reset_headless_editor();
        blank_document();
        console_set_window_size(110, 26);
        set_page(c.page);
        run_scan(SCAN_END);
        const std::string row = status_row_text();
        ASSERT_GE(row.size(), c.note.size());
        EXPECT_EQ(row.substr(row.size() - c.note.size()), c.note) << row;
    }
    console_set_window_size(0, 0);
}

// Enter on a suspect line names it with its warning until the next key; a
// window without the status row (80x25) says it on the message row.
TEST_F(StatusRowTest, EnterWarnsOfASuspectLine) {
    // Types a line and presses Enter, without the command loop's next key.
    auto enter = [](const std::string& text) {
        set_line(g_edit.current_line, text);
        enter_line();
        update_status_row();
    };
    for (const int rows : {26, 25}) {
        SCOPED_TRACE(rows);
        reset_headless_editor();
        blank_document();
        console_set_window_size(100, rows);
        // What the message row shows: nothing where the status row says it.
        auto message = [rows](const char* utf8) {
            EXPECT_EQ(failure_message_shown(), rows == 25);
            if (rows == 25) {
                EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, 35), cp437_from_utf8(utf8));
            }
        };
        enter("CR");
        enter("POS 05 41");
        EXPECT_EQ(sent(), (std::vector<uint8_t>{0x1B, 0x41, 0x1F, 0x45, 0x69}));
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_EQ(described(), "ligne 2 : colonne 41 hors de l'écran « POS 05 41 »");
        message(" colonne 41 hors de l'écran        ");
        // A line no rule matches: its reason, where only the bell was.
        enter("CNX");
        EXPECT_EQ(headless_beeps(), 3);
        message(" mot-clé inconnu                   ");
        run("D");
        EXPECT_FALSE(failure_message_shown());
        EXPECT_EQ(described().find("ligne 3"), std::string::npos);

        // An end marker with no start marker: the warning, not "line 0".
        reset_headless_editor();
        blank_document();
        enter("CR");
        enter(")02");
        EXPECT_EQ(headless_beeps(), 6);  // slot 0 in each of the two passes
        EXPECT_EQ(described(), "ligne 2 : sans début de répétition « )02 »");
        message(" sans début de répétition          ");
        // A line its repeat replays is named.
        enter("(");
        enter("CNX");
        enter(")01");
        EXPECT_EQ(described(), "ligne 4 : mot-clé inconnu « CNX »");
        message(" ligne 4 : mot-clé inconnu         ");
    }
    console_set_window_size(0, 0);
}

// Escape during a send stops it at the next code; the Escape does not quit
// and the keys after it run as usual.
TEST_F(StatusRowTest, EscapeStopsASendAndDoesNotQuit) {
    struct Case {
        const char* what;
        std::vector<std::string> page;  // set before the keys
        std::string keys;               // typed from line 1
        bool end;                       // then End
        size_t codes;                   // sent in all
    } cases[] = {
        {"End", {"\"abcdefghijklmnopqrstuvwx", "\"abcdefghijklmnopqrstuvwx"}, "", true, 10},
        // CR goes out once on its Enter, then ")99" would replay it 99 times.
        {"a repeat on Enter", {}, "(\rCR\r)99\r", false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_headless_editor();
        blank_document();
        set_page(c.page);
        put_char_at(SECONDS_ROW, SECONDS_COL, '9');
        headless_escape_during_send(static_cast<int>(c.codes));
        if (c.end) headless_push_scan(SCAN_END);
        run(c.keys);
        EXPECT_EQ(sent().size(), c.codes);
        EXPECT_EQ(described(), "envoi interrompu");
        if (c.end) {
            EXPECT_EQ(screen_text(SECONDS_ROW, SECONDS_COL, 4), "    ");
        }
        // The loop went on to the script's end: the Escape did not quit.
        EXPECT_EQ(headless_eof_reads(), 1);
        // A key typed afterwards acts, and clears the note.
        const int line = g_edit.current_line;
        run("Q");
        EXPECT_EQ(line_char(line, 0), 'Q');
        EXPECT_EQ(described().find("interrompu"), std::string::npos);
        EXPECT_EQ(sent().size(), c.codes);
    }
}

// While a long send goes on (End, F7, Alt-F2, Enter on an end marker) the row
// says that Escape stops it; a short line's Enter does not flicker it.
std::string g_row_during_send;
bool capture_row(void*) {
    // The frame a terminal shows during the send.
    console_build_frame();
    if (g_row_during_send.empty()) g_row_during_send = status_row_text();
    return false;
}

TEST_F(StatusRowTest, LongSendsSayThatEscapeStopsThem) {
    const ConsoleBackend watch{nullptr, nullptr, capture_row, nullptr, nullptr};
    struct Case {
        const char* what;
        std::vector<std::string> page;
        int line;      // Enter on this line, or 0 for End
        bool noted;
    } cases[] = {
        {"End", {"CR", "CV"}, 0, true},
        {"Enter on an end marker", {"(", "CR", ")03"}, 3, true},
        {"Enter on a keyword", {"CR"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_headless_editor();
        blank_document();
        set_page(c.page);
        console_set_backend(&watch);
        g_row_during_send.clear();
        if (c.line == 0) {
            estimate_time();
        } else {
            show_edit_line(c.line, 0);
            enter_line();
        }
        EXPECT_FALSE(sent().empty());
        EXPECT_EQ(g_row_during_send.find("envoi en cours · Échap : interrompre") != std::string::npos, c.noted)
            << g_row_during_send;
    }
}

// A failure message stays until the next key, which then acts as usual.
TEST_F(StatusRowTest, FailureMessageIsClearedByTheNextKeyWhichActs) {
    {
        const TempCwd cwd("vtxed-status");  // no image.cod there
        dispatch_scan(SCAN_ALT_F2);
    }
    EXPECT_TRUE(failure_message_shown());
    EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, 22), " image.cod introuvable");
    run("A");
    EXPECT_FALSE(failure_message_shown());
    EXPECT_EQ(screen_text(MESSAGE_ROW, 0, SCREEN_COLS), std::string(SCREEN_COLS, ' '));
    EXPECT_EQ(line_text(1).substr(0, 1), "A");
    EXPECT_EQ(screen_text(7, 47, 1), "A");
}

}  // namespace
