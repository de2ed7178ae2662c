// The terminal's side of the line as the editor shows it, headless: the
// built-in terminal answers on the recording line, and the bytes a test puts
// in g_recording.incoming arrive as its keys.
#include <cstdlib>
#include <string>

#include "console/cp437.h"
#include "editor/commands.h"
#include "editor/status_row.h"
#include "editor/terminal_keys.h"
#include "output/page_commands.h"
#include "output/terminal_talk.h"
#include "support/editor_fixture.h"

namespace {

// Joins the headless editor to a simulated terminal of a chosen model. A test queues bytes in
// g_recording.incoming, lets the editor listen, then checks the text it shows.
class TerminalKeysTest : public EditorTest {
protected:
    // The answering line replaces the plain one that the reset installed, and has to be in place
    // before init_port runs on it.
    void answering(VtxModelId model) {
        recording_line_install_answering(model);
        init_port();
    }
    // The environment variable and the window size outlive the fixture object, so they are put
    // back here, or a later test in the same process would start with them.
    void TearDown() override {
        unsetenv("VTXED_COM1_SPEED");
        console_set_window_size(0, 0);  // the default window of tests: 80x26
    }
    static bool row_has(const std::string& text) { return status_row_text().find(text) != std::string::npos; }
};

TEST_F(TerminalKeysTest, KeysShowOnTheStatusRowAndAreNeverTyped) {
    answering(VTX_MINITEL_1B);
    const std::string before = line_text(1);
    const struct {
        std::vector<uint8_t> bytes;
        const char* shown;
    } steps[] = {
        {{0x31}, "Minitel : \xC2\xAB 1 \xC2\xBB"},
        {{0x13, 0x41}, "Minitel : \xC2\xAB 1 \xC2\xBB Envoi"},
        {{0x13, 0x48}, "Minitel : Suite"},
        {{0x19, 0x42, 0x65, 0x19, 0x4B, 0x63}, "Minitel : \xC2\xAB \xC3\xA9\xC3\xA7 \xC2\xBB"},
        {{0x1B, 0x5B, 0x41}, "Minitel : \xC2\xAB \xC3\xA9\xC3\xA7 \xC2\xBB Haut"},
        {{0x13, 0x5E}, "Minitel : r\xC3\xA9initialis\xC3\xA9"},
    };
    // The steps share one editor and their order matters: the 1 of the first step is still shown
    // when Envoi joins it in the second, while Suite then starts a new text.
    for (const auto& s : steps) {
        g_recording.incoming = s.bytes;
        terminal_keys_listen();
        update_status_row();
        EXPECT_EQ(terminal_keys_shown(), s.shown);
        EXPECT_TRUE(row_has(s.shown)) << "[" << status_row_text().size() << "] " << status_row_text();
    }
    // Keys from the terminal are shown but must leave the document, its changed flag and the
    // editing cursor alone.
    EXPECT_EQ(line_text(1), before);
    EXPECT_EQ(g_edit.cursor_col, WINDOW_LEFT);
    EXPECT_FALSE(document_changed());
}

TEST_F(TerminalKeysTest, WithoutAStatusRowTheMessageRowSaysIt) {
    answering(VTX_MINITEL_1B);
    // With 25 rows the PC screen fills the window and no row is left for the status, so the
    // message row has to carry the text.
    console_set_window_size(80, 25);
    g_recording.incoming = {0x32, 0x13, 0x41};
    terminal_keys_listen();
    // Screen cells hold one CP437 byte per character, so the length is taken after conversion:
    // each guillemet is two bytes in UTF-8 but one on the screen.
    const std::string said = cp437_from_utf8(" Minitel : \xC2\xAB 2 \xC2\xBB Envoi");
    EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, static_cast<int>(said.size())), said);
}

TEST_F(TerminalKeysTest, BadInputIsSaidOnceAndLosesNothing) {
    answering(VTX_MINITEL_1B);
    set_line(1, "CR");
    // The two 0x1A bytes account for the (2) in the expected parity message; the unknown bytes
    // show only in their own counter.
    g_recording.incoming = {0x1A, 0x1A, 0x1B, 0x39, 0x7E, 0x41};
    terminal_keys_listen();
    // Every kind is counted; the row says the worst, once.
    EXPECT_EQ(terminal_keys_shown(), "Minitel : erreur de parit\xC3\xA9 sur la ligne (2)");
    // Listening again with nothing queued must neither clear the message nor raise its count.
    g_recording.incoming.clear();
    terminal_keys_listen();
    EXPECT_EQ(terminal_keys_shown(), "Minitel : erreur de parit\xC3\xA9 sur la ligne (2)");
    EXPECT_EQ(g_line_heard.unknown_bytes, 3u);
    EXPECT_EQ(line_text(1).substr(0, 2), "CR");
}

TEST_F(TerminalKeysTest, F5SaysWhoTheTerminalIs) {
    const struct {
        VtxModelId model;
        const char* said;
    } cases[] = {
        {VTX_MINITEL_1B, "COM1 : Minitel 1B \xC2\xB7 4800 bauds max \xC2\xB7 80 colonnes"},
        {VTX_MINITEL_2, "COM1 : Minitel 2 \xC2\xB7 9600 bauds max \xC2\xB7 80 colonnes"},
        {VTX_MINITEL_1, "COM1 : pas de r\xC3\xA9ponse"},
    };
    // SetUp ran once for the whole test, so each case resets the editor itself. The reset comes
    // first because it installs the plain recording line again.
    for (const auto& c : cases) {
        reset_headless_editor();
        answering(c.model);
        select_port_0();
        // The 20 counts bytes, not characters. In these three texts the cut falls between
        // characters; a new case should not split an accented one.
        EXPECT_EQ(terminal_keys_shown().rfind(c.said, 0), 0u) << terminal_keys_shown();
        // The row holds what its width leaves room for.
        EXPECT_TRUE(row_has(std::string(c.said).substr(0, 20))) << "[" << status_row_text() << "]";
    }
}

TEST_F(TerminalKeysTest, TheSpeedSettingTakesTheLineThereOrSaysWhyNot) {
    const struct {
        VtxModelId model;
        const char* setting;
        int baud;
        const char* said;
    } cases[] = {
        {VTX_MINITEL_1B, "4800", 4800, "COM1 \xC3\xA0 4800 bauds : Minitel 1B"},
        {VTX_MINITEL_1B, "9600", 1200, "COM1 : le Minitel 1B va jusqu'\xC3\xA0 4800 bauds"},
        {VTX_MINITEL_2, "9600", 9600, "COM1 \xC3\xA0 9600 bauds : Minitel 2"},
        {VTX_MINITEL_1, "4800", 1200, "COM1 : pas de r\xC3\xA9ponse du Minitel"},
        {VTX_MINITEL_1B, "vite", 1200, "VTXED_COM1_SPEED : vitesse inconnue"},
        {VTX_MINITEL_1B, "2400", 1200, "VTXED_COM1_SPEED : vitesse inconnue"},
    };
    // Where the setting is refused the line stays at 1200: a Minitel 1B asked for 9600 stops at
    // its 4800 limit, and 2400 is turned down as unknown just like a word.
    for (const auto& c : cases) {
        reset_headless_editor();
        answering(c.model);
        setenv("VTXED_COM1_SPEED", c.setting, 1);
        terminal_start_up();
        EXPECT_EQ(line_baud(), c.baud) << c.setting;
        EXPECT_EQ(terminal_keys_shown().rfind(c.said, 0), 0u) << terminal_keys_shown();
    }
}

TEST_F(TerminalKeysTest, AutoFindsTheTerminalsSpeed) {
    answering(VTX_MINITEL_1B);
    // The simulated terminal is set to 4800 before start-up, and the setting names no speed, so
    // 4800 can only be reached by finding it.
    g_recording.terminal.answer.speed = vtx_speed_byte(4800);
    setenv("VTXED_COM1_SPEED", "auto", 1);
    terminal_start_up();
    EXPECT_EQ(line_baud(), 4800);
    EXPECT_EQ(terminal_keys_shown().rfind("COM1 \xC3\xA0 4800 bauds : Minitel 1B", 0), 0u) << terminal_keys_shown();
}

// End's seconds follow the line: the same page takes a quarter of the time
// at 4800 baud.
TEST_F(TerminalKeysTest, EndsSecondsFollowTheLineSpeed) {
    for (int n = 1; n <= 50; ++n) set_line(n, "\"xxxxxxxxxxxxxxxxxxxxxxx\"");
    g_edit.last_line = 51;
    for (int baud : {1200, 4800}) {
        set_line_baud(baud);
        // The codes of the pass at 1200 baud would otherwise be counted again in the one at 4800.
        g_recording.sent.clear();
        estimate_time();
        const size_t codes = g_recording.sent.size();
        ASSERT_GT(codes, 1000u);
        // Ten bits per code make 120 codes a second at 1200 baud and 480 at 4800, rounded down:
        // 1100 codes would show 9 s, then 2 s. Three columns hold a single digit and its unit, so
        // the page must stay under 1200 codes for this comparison to work.
        EXPECT_EQ(screen_text(SECONDS_ROW, SECONDS_COL, 3), std::to_string(codes / static_cast<size_t>(baud / 10)) + " s")
            << baud;
    }
}

}  // namespace
