// The host's dialogue with the terminal, headless: the recording line with
// the built-in terminal answering at its far end.
#include <gtest/gtest.h>

#include <string>

#include "output/output_channel.h"
#include "output/recording_line.h"
#include "output/terminal_talk.h"

namespace {

struct TerminalTalk : ::testing::Test {
    void start(VtxModelId model) {
        reset_output_channel();
        reset_line_heard();
        g_terminal_ident = TerminalIdent{};
        recording_line_install_answering(model);
        init_port();
    }
    void TearDown() override { output_set_backend(nullptr); }
    // The bytes sent since `from`, as hex.
    static std::string sent_from(size_t from) {
        static const char* hex = "0123456789ABCDEF";
        std::string s;
        for (size_t i = from; i < g_recording.sent.size(); ++i) {
            if (!s.empty()) s += ' ';
            s += hex[g_recording.sent[i] >> 4];
            s += hex[g_recording.sent[i] & 15];
        }
        return s;
    }
};

TEST_F(TerminalTalk, IdentifiesEachModel) {
    const struct {
        VtxModelId model;
        const char* text;
    } cases[] = {
        {VTX_MINITEL_1B, "Minitel 1B \xC2\xB7 4800 bauds max \xC2\xB7 80 colonnes \xC2\xB7 T\xC3\xA9lic ou Matra"},
        {VTX_MINITEL_2, "Minitel 2 \xC2\xB7 9600 bauds max \xC2\xB7 80 colonnes \xC2\xB7 T\xC3\xA9lic ou Matra"},
        {VTX_MINITEL_1, "pas de r\xC3\xA9ponse"},
    };
    for (const auto& c : cases) {
        start(c.model);
        const TerminalIdent id = identify_terminal();
        EXPECT_EQ(terminal_ident_text(id), c.text);
        EXPECT_EQ(sent_from(0), "1B 39 7B");
    }
}

TEST_F(TerminalTalk, ChangesSpeedInTheSafeOrderAndBack) {
    start(VTX_MINITEL_1B);
    std::string message;
    ASSERT_TRUE(change_line_speed(4800, message)) << message;
    EXPECT_EQ(message, "ligne \xC3\xA0 4800 bauds");
    EXPECT_EQ(line_baud(), 4800);
    EXPECT_EQ(line_codes_per_second(), 480);
    EXPECT_EQ(vtx_answer_baud(g_recording.terminal.answer), 4800);
    // Identification, then the command at 1200, then the line at 4800.
    EXPECT_EQ(sent_from(0), "1B 39 7B 1B 3A 6B 76");
    ASSERT_GE(g_recording.inits.size(), 2u);
    EXPECT_EQ(g_recording.inits.back().params, line_params_7e1(4800));
    ASSERT_TRUE(change_line_speed(1200, message)) << message;
    EXPECT_EQ(line_baud(), 1200);
    EXPECT_EQ(vtx_answer_baud(g_recording.terminal.answer), 1200);
    EXPECT_EQ(g_recording.inits.back().params, LINE_PARAMS_1200_7E1);
}

TEST_F(TerminalTalk, RefusesASpeedTheModelLacks) {
    start(VTX_MINITEL_1B);
    std::string message;
    EXPECT_FALSE(change_line_speed(9600, message));
    EXPECT_EQ(message, "le Minitel 1B va jusqu'\xC3\xA0 4800 bauds");
    EXPECT_EQ(line_baud(), 1200);
    // Nothing but the identification went out.
    EXPECT_EQ(sent_from(0), "1B 39 7B");

    start(VTX_MINITEL_2);
    EXPECT_TRUE(change_line_speed(9600, message)) << message;
    EXPECT_EQ(line_baud(), 9600);

    start(VTX_MINITEL_1);
    EXPECT_FALSE(change_line_speed(4800, message));
    EXPECT_EQ(message, "pas de r\xC3\xA9ponse du Minitel : la ligne reste \xC3\xA0 1200 bauds");
    EXPECT_EQ(line_baud(), 1200);

    EXPECT_FALSE(change_line_speed(2400, message));
    EXPECT_EQ(message, "vitesse inconnue : 2400 bauds (300, 1200, 4800 ou 9600)");
}

// A terminal that refuses answers at its old speed, which the host reading at
// the new one never hears: the line goes back and asks the speed in use.
TEST_F(TerminalTalk, GoesBackWhenTheTerminalRefuses) {
    start(VTX_MINITEL_1B);
    g_terminal_ident = TerminalIdent{true, true, 0x43, 0x76, 0x35};  // taken for a Minitel 2
    std::string message;
    EXPECT_FALSE(change_line_speed(9600, message));
    EXPECT_EQ(message, "le Minitel refuse 9600 bauds : la ligne reste \xC3\xA0 1200 bauds");
    EXPECT_EQ(line_baud(), 1200);
    EXPECT_EQ(sent_from(0), "1B 3A 6B 7F 1B 39 74");
    EXPECT_EQ(g_recording.inits.back().params, LINE_PARAMS_1200_7E1);
}

TEST_F(TerminalTalk, FindsAnUnknownSpeed) {
    start(VTX_MINITEL_1B);
    g_recording.terminal.answer.speed = vtx_speed_byte(4800);  // set on the terminal's own keys
    EXPECT_EQ(find_line_speed(), 4800);
    EXPECT_EQ(line_baud(), 4800);
    // Asked at 1200 (not understood), then at 4800.
    EXPECT_EQ(sent_from(0), "1B 39 74 1B 39 74");

    start(VTX_MINITEL_1);
    EXPECT_EQ(find_line_speed(), 0);
    EXPECT_EQ(line_baud(), 1200);
}

// Keys typed before and during a request are kept, in order; the reply is
// not among them.
TEST_F(TerminalTalk, KeysAroundARequestAreKept) {
    start(VTX_MINITEL_1B);
    g_recording.incoming = {0x31, 0x13, 0x41};
    identify_terminal();
    EXPECT_TRUE(g_terminal_ident.answered);
    ASSERT_EQ(g_line_heard.events.size(), 2u);
    EXPECT_EQ(g_line_heard.events[0].kind, VTXIN_CHAR);
    EXPECT_EQ(g_line_heard.events[1].kind, VTXIN_FUNCTION);
    EXPECT_EQ(g_line_heard.events[1].code, KEY_ENVOI);
}

TEST_F(TerminalTalk, ListeningCountsRubbishAndKeepsTheLatestReadings) {
    start(VTX_MINITEL_1B);
    for (int i = 0; i < 100; ++i) g_recording.incoming.push_back(0x1A);
    for (int i = 0; i < 200; ++i) g_recording.incoming.push_back(static_cast<uint8_t>(0x41 + i % 26));
    g_recording.incoming.insert(g_recording.incoming.end(), {0x1B, 0x39, 0x7E});
    EXPECT_EQ(line_listen(0, 1000), 303u);
    EXPECT_EQ(g_line_heard.parity_errors, 100u);
    EXPECT_EQ(g_line_heard.unknown_bytes, 3u);
    EXPECT_EQ(g_line_heard.events.size(), LINE_HEARD_KEPT);
    EXPECT_EQ(g_line_heard.dropped, 200u - LINE_HEARD_KEPT);
    EXPECT_EQ(g_line_heard.events.back().code, 0x41 + 199 % 26);
    // A budget bounds one call: a flood never holds the editor.
    for (int i = 0; i < 50; ++i) g_recording.incoming.push_back(0x41);
    EXPECT_EQ(line_listen(0, 20), 20u);
    EXPECT_EQ(line_listen(0, 1000), 30u);
}

}  // namespace
