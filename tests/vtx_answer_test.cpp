// The built-in terminal's answers, held to the table the fake terminal of the
// end-to-end tests is held to, and its keyboard with the local echo.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "videotex/vtx_answer.h"
#include "videotex/vtx_input.h"

namespace {

// Feeds requests and keys byte by byte to the built-in terminal and compares what it sends back.
// The expected replies come from a text table, whose hex fields are turned into byte strings here,
// with "-" standing for no bytes. One terminal serves all consecutive rows of a model, so a row's
// result can depend on the rows above it. Further tests pass a reply on to the host's input
// reader, and follow keys to the host and to the local echo as requests switch these paths.
std::string bytes_of(const std::string& hex) {
    std::string out;
    std::istringstream in(hex);
    std::string tok;
    while (in >> tok)
        if (tok != "-") out.push_back(static_cast<char>(std::stoi(tok, nullptr, 16)));
    return out;
}

// Strips spaces only, not tabs. For a blank string both searches find nothing, so the start is
// tested before the length is worked out.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The line number serves only to name the row in a failure message; the speed is the one expected
// after the request has been handled.
struct Row {
    int line;
    std::string model, request, reply;
    int baud;
};

std::vector<Row> table() {
    std::ifstream f(VTXED_SOURCE_DIR "/tests/e2e/terminal_answers.txt");
    std::vector<Row> rows;
    std::string line;
    // Skipped lines are counted too, so n stays the line number in the file.
    for (int n = 1; std::getline(f, line); ++n) {
        // The blank test comes first, which guarantees that line[0] exists. A '#' marks a comment
        // only in the first column.
        if (trim(line).empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        // Splitting yields no field after a final '|', so an empty last field would leave the row
        // one short of four.
        for (std::string field; std::getline(in, field, '|');) fields.push_back(trim(field));
        // A malformed row fails the test but does not stop the reading, so one run reports them
        // all.
        if (fields.size() != 4) {
            ADD_FAILURE() << "line " << n << " of the table has " << fields.size() << " fields";
            continue;
        }
        rows.push_back({n, fields[0], bytes_of(fields[1]), bytes_of(fields[2]), std::stoi(fields[3])});
    }
    return rows;
}

TEST(VtxAnswer, AnswersAsTheTableSays) {
    const std::vector<Row> rows = table();
    // A table that could not be opened gives no rows, and the loop below would then pass without
    // checking a thing.
    ASSERT_GT(rows.size(), 30u);
    VtxAnswer t{};
    std::string model;
    for (const Row& r : rows) {
        // The terminal is reset only where the model changes, so a speed set by one row still
        // holds for the next; reordering rows can change what they should expect.
        if (r.model != model) {
            VtxModelId id{};
            ASSERT_TRUE(vtx_model_from_name(r.model.c_str(), id)) << r.model;
            vtx_answer_reset(t, id);
            model = r.model;
        }
        // Fresh for each row, because the bytes of an answer are added to the end of the string.
        std::string reply;
        for (char c : r.request) vtx_answer_byte(t, static_cast<uint8_t>(c), reply);
        EXPECT_EQ(reply, r.reply) << "table line " << r.line;
        EXPECT_EQ(vtx_answer_baud(t), r.baud) << "table line " << r.line;
    }
}

// What the built-in terminal answers, the host's reader reads back.
TEST(VtxAnswer, ItsIdentificationReadsAsItsModel) {
    const struct {
        VtxModelId id;
        const char* name;
        int baud;
    } models[] = {{VTX_MINITEL_1B, "Minitel 1B", 4800}, {VTX_MINITEL_2, "Minitel 2", 9600}};
    for (const auto& m : models) {
        VtxAnswer t{};
        vtx_answer_reset(t, m.id);
        std::string reply;
        for (uint8_t b : {0x1B, 0x39, 0x7B}) vtx_answer_byte(t, b, reply);
        VtxInput in{};
        VtxInEvent ev[VTXIN_MAX_EVENTS];
        int n = 0;
        // n and ev keep only the last byte's outcome, so the check below also says that the
        // identification is complete exactly at the end of the reply.
        for (char c : reply) n = vtx_input_byte(in, static_cast<uint8_t>(c), ev);
        ASSERT_EQ(n, 1);
        ASSERT_EQ(ev[0].kind, VTXIN_IDENT);
        const VtxModelInfo info = vtx_model_info(ev[0].b);
        // Stops here for a model without a name, before the string comparison uses it.
        ASSERT_NE(info.name, nullptr);
        EXPECT_STREQ(info.name, m.name);
        EXPECT_EQ(info.max_baud, m.baud);
        EXPECT_TRUE(info.cols80);
    }
}

TEST(VtxAnswer, KeysReachTheHostAndEchoWhileTheEchoIsOn) {
    VtxAnswer t{};
    vtx_answer_reset(t, VTX_MINITEL_1B);
    std::string host, echo, reply;
    vtx_answer_key(t, "A", host, echo);
    EXPECT_EQ(host, "A");
    EXPECT_EQ(echo, "A");
    // Echo off: the key still reaches the host, no longer the screen.
    for (uint8_t b : {0x1B, 0x3B, 0x60, 0x5A, 0x51}) vtx_answer_byte(t, b, reply);
    // Keys are appended to both strings, so the 'A' from above has to go first.
    host.clear();
    echo.clear();
    vtx_answer_key(t, "\x13\x41", host, echo);
    EXPECT_EQ(host, "\x13\x41");
    EXPECT_EQ(echo, "");
    // Keyboard to socket cut: nothing reaches the host.
    for (uint8_t b : {0x1B, 0x3B, 0x60, 0x5B, 0x51}) vtx_answer_byte(t, b, reply);
    host.clear();
    vtx_answer_key(t, "B", host, echo);
    EXPECT_EQ(host, "");
}

// The same key is tried before and after the five-byte request that turns the extended keyboard
// on, and only the second press reaches the host.
TEST(VtxAnswer, CursorKeysNeedTheExtendedKeyboard) {
    VtxAnswer t{};
    vtx_answer_reset(t, VTX_MINITEL_1B);
    std::string host, echo, reply;
    vtx_answer_key(t, "\x1B[A", host, echo);
    EXPECT_EQ(host, "");
    for (uint8_t b : {0x1B, 0x3B, 0x69, 0x59, 0x41}) vtx_answer_byte(t, b, reply);
    vtx_answer_key(t, "\x1B[A", host, echo);
    vtx_answer_key(t, "\x1B[4h", host, echo);
    vtx_answer_key(t, "\x1B[4h", host, echo);
    // The dropped first press left nothing. The two presses of one key came out differently,
    // ending in 'h' and then 'l', so the terminal keeps an on/off state for it.
    EXPECT_EQ(host, "\x1B[A\x1B[4h\x1B[4l");
    // A Minitel 1 has no extended keyboard to turn on.
    vtx_answer_reset(t, VTX_MINITEL_1);
    for (uint8_t b : {0x1B, 0x3B, 0x69, 0x59, 0x41}) vtx_answer_byte(t, b, reply);
    host.clear();
    vtx_answer_key(t, "\x1B[A", host, echo);
    vtx_answer_key(t, "\x19\x42\x65", host, echo);
    // The cursor key is still dropped after the request, while the three-byte accented letter
    // passes: it does not depend on the extended keyboard.
    EXPECT_EQ(host, "\x19\x42\x65");
}

// Names are matched whole: "12" is refused although "2" is a name. Empty and null names are
// refused as well.
TEST(VtxAnswer, ModelNames) {
    VtxModelId id{};
    EXPECT_TRUE(vtx_model_from_name("1b", id));
    EXPECT_EQ(id, VTX_MINITEL_1B);
    EXPECT_TRUE(vtx_model_from_name("2", id));
    EXPECT_EQ(id, VTX_MINITEL_2);
    EXPECT_FALSE(vtx_model_from_name("12", id));
    EXPECT_FALSE(vtx_model_from_name("", id));
    EXPECT_FALSE(vtx_model_from_name(nullptr, id));
}

}  // namespace
