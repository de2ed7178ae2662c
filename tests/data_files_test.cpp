// The data files the build writes beside the editor, and how the screen
// library finds data files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/keywords.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/message_row.h"
#include "editor/screen_view.h"
#include "output/output_channel.h"
#include "screenlib/data_path.h"
#include "screenlib/screen_cache.h"
#include "screenlib/screen_library.h"
#include "screenlib/window_stack.h"
#include "screenlib_test_dir.h"
#include "support/editor_fixture.h"

namespace {

const std::string kBuild = VTXED_BUILD_DIR;

std::vector<uint8_t> built(const std::string& name) { return read_file(kBuild + "/" + name); }
std::string help_name(int k) { return numbered("help%d.scr", k); }

uint8_t cell_char(const std::vector<uint8_t>& img, int row, int col) { return img[static_cast<size_t>(row * 160 + col * 2)]; }
uint8_t cell_attr(const std::vector<uint8_t>& img, int row, int col) { return img[static_cast<size_t>(row * 160 + col * 2 + 1)]; }

TEST(StartUpImage, LeavesBlankTheCellsTheEditorDraws) {
    const std::vector<uint8_t> img = built("morvalis");
    ASSERT_EQ(img.size(), static_cast<size_t>(SCREEN_BYTES));
    auto expect_blank = [&](int row, int col) {
        EXPECT_EQ(cell_char(img, row, col), ' ') << row << "," << col;
        EXPECT_EQ(cell_attr(img, row, col), ATTR_TEXT) << row << "," << col;
    };
    for (int r = WINDOW_TOP; r <= WINDOW_BOTTOM; ++r)
        for (int c = WINDOW_LEFT; c <= CURSOR_COL_MAX; ++c) expect_blank(r, c);
    for (int c = 0; c < SCREEN_COLS; ++c) expect_blank(MESSAGE_ROW, c);
    // The seconds field and the columns a long result reaches: End counts in
    // 64 bits, and up to 99999 s ("99999 s", 7 cells) stays inside the box.
    for (int c = SECONDS_COL; c < SECONDS_COL + 7; ++c) expect_blank(SECONDS_ROW, c);
    EXPECT_EQ(cell_char(img, SECONDS_ROW, SECONDS_COL + 7), 0xB3);
    // A frame around the edit window: corners just outside it.
    EXPECT_EQ(cell_char(img, WINDOW_TOP - 1, WINDOW_LEFT - 1), 0xDA);
    EXPECT_EQ(cell_char(img, WINDOW_BOTTOM + 1, CURSOR_COL_MAX + 1), 0xD9);
}

TEST(StartUpImage, TimingIndicatorTakesTheColoursTheEndCommandWrites) {
    const std::vector<uint8_t> img = built("morvalis");
    ASSERT_EQ(img.size(), static_cast<size_t>(SCREEN_BYTES));
    // End gives these four cells ATTR_TEXT back: they are the clock's hand,
    // drawn and already in that colour, while every cell of the indicator
    // lies on the background both of End's attributes share.
    const int hand[4][2] = {{4, 12}, {4, 13}, {4, 14}, {5, 15}};
    for (const auto& h : hand) {
        EXPECT_NE(cell_char(img, h[0], h[1]), ' ');
        EXPECT_EQ(cell_attr(img, h[0], h[1]), ATTR_TEXT);
    }
    static_assert((ATTR_TEXT & 0x70) == (ATTR_TIMING & 0x70));
    int drawn = 0;
    for (int r = 4; r <= 6; ++r)
        for (int c = 11; c <= 20; ++c) {
            EXPECT_EQ(cell_attr(img, r, c) & 0x70, ATTR_TIMING & 0x70) << r << "," << c;
            if (cell_char(img, r, c) != ' ') ++drawn;
        }
    EXPECT_GT(drawn, 4);  // a face around the hand
}

TEST(HelpPages, AreWellFormedFramedWindowsOnTheScreen) {
    for (int k = 1; k <= 11; ++k) {  // the ten pages and the painter's
        SCOPED_TRACE(k);
        const std::vector<uint8_t> f = built(help_name(k));
        ASSERT_GE(f.size(), 6u);
        const int left = f[0], top = f[1], right = f[2], bottom = f[3];
        ASSERT_TRUE(left >= 1 && left <= right && right <= SCREEN_COLS && top >= 1 && top <= bottom &&
                    bottom <= SCREEN_ROWS);
        const int w = right - left + 1, h = bottom - top + 1;
        // Each page covers the whole screen: nothing of the start-up screen
        // shows at its edges.
        EXPECT_EQ(left, 1);
        EXPECT_EQ(top, 1);
        EXPECT_EQ(right, SCREEN_COLS);
        EXPECT_EQ(bottom, SCREEN_ROWS);
        EXPECT_EQ(f.size(), static_cast<size_t>(6 + 2 * w * h));
        EXPECT_EQ(static_cast<size_t>(f[4] | f[5] << 8), f.size());
        auto ch = [&](int r, int c) { return f[static_cast<size_t>(6 + 2 * (r * w + c))]; };
        EXPECT_EQ(ch(0, 0), 0xC9);
        EXPECT_EQ(ch(0, w - 1), 0xBB);
        EXPECT_EQ(ch(h - 1, 0), 0xC8);
        EXPECT_EQ(ch(h - 1, w - 1), 0xBC);
        for (int r = 1; r < h - 1; ++r) {
            EXPECT_EQ(ch(r, 0), 0xBA) << "row " << r;
            EXPECT_EQ(ch(r, w - 1), 0xBA) << "row " << r;
        }
    }
}

// The characters of a help page, row by row, one line each.
std::string page_text(int k) {
    const std::vector<uint8_t> f = built(help_name(k));
    if (f.size() < 6) return {};
    const int w = f[2] - f[0] + 1, h = f[3] - f[1] + 1;
    std::string out;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) out.push_back(static_cast<char>(f[static_cast<size_t>(6 + 2 * (r * w + c))]));
        out.push_back('\n');
    }
    return out;
}

bool has_word(const std::string& text, const std::string& word) {
    auto is_word_char = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
    };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool start_ok = at == 0 || !is_word_char(text[at - 1]);
        const size_t end = at + word.size();
        const bool end_ok = end >= text.size() || !is_word_char(text[end]);
        if (start_ok && end_ok) return true;
    }
    return false;
}

TEST(HelpPages, NumberThemselvesAndPageOneSaysHowToTurnAndLeave) {
    for (int k = 1; k <= 10; ++k) {
        const std::string text = page_text(k);
        EXPECT_NE(text.substr(0, text.find('\n')).find(numbered(" %d/10 ", k)), std::string::npos) << k;
    }
    const std::string first = page_text(1);
    EXPECT_NE(first.find("Espace : page suivante"), std::string::npos);
    EXPECT_NE(first.find("autre touche : retour"), std::string::npos);
}

TEST(HelpPages, ExplainEveryKeyAndEveryLineForm) {
    std::string all;
    for (int k = 1; k <= 10; ++k) all += page_text(k);
    // Keys, as the pages name them (code page 437: 0x82 e acute, 0x90 E acute).
    const char* const keys[] = {"Entr\x82" "e", "\x90" "chap", "Retour arri\x8A" "re", "Haut", "Bas", "Gauche",
                                "Droite", "Pg Pr\x82" "c", "Pg Suiv", "Fin", "F1", "F2", "F3", "F4", "F5", "F6",
                                "F7", "F8", "F9", "F10", "Alt-F1", "Alt-F2", "Alt-F4", "Alt-F5", "Alt-F6", "Alt-F10",
                                "Inser", "Suppr", "Origine", "Ctrl-V", "Ctrl-W", "Alt-W", "Ctrl-_", "Alt-U", "Alt-E",
                                "Alt-N"};
    for (const char* key : keys) EXPECT_TRUE(has_word(all, key)) << key;
    for (const Keyword& kw : KEYWORDS) EXPECT_TRUE(has_word(all, kw.word)) << kw.word;
    // The parameterised and marked forms, each with an example line.
    for (const char* example : {"POS 05 10", "REP 39", "FIL 01 01 03 40 B", ")03", "#78", "\"Bonjour\""})
        EXPECT_NE(all.find(example), std::string::npos) << example;
}

// What the pages say holds: the fields are checked and suspect lines named,
// with the key that goes to them; undo takes back a drawing; the built-in
// terminal shows beside the screen in a wide window (code page 437 text).
TEST(HelpPages, SayWhatTheEditorDoesNow) {
    std::string all;
    for (int k = 1; k <= 10; ++k) all += page_text(k);
    EXPECT_EQ(all.find("Rien ne v\x82rifie"), std::string::npos);
    for (const char* said : {"Une ligne suspecte", "couleur X inconnue", "guillemet final manquant",
                             "colonne 41 hors de l'\x82" "cran", "au moins 122 colonnes"})
        EXPECT_NE(all.find(said), std::string::npos) << said;
    const std::string undo = page_text(3);
    EXPECT_NE(undo.find("dessin du peintre"), std::string::npos);
}

TEST(HelpPages, ThePaintersPageNamesItsKeys) {
    const std::string text = page_text(11);
    EXPECT_NE(text.substr(0, text.find('\n')).find("le peintre (F8)"), std::string::npos);
    for (const char* key : {"Entr\x82" "e", "\x90" "chap", "Tab", "Espace", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
                            "F8", "F9", "F10", "AZERTY", "Souris"})
        EXPECT_TRUE(has_word(text, key)) << key;
    for (const char* letters : {"Q W / A S / Z X", "7 8 / 4 5 / 1 2", "N R V J B M C L"})
        EXPECT_NE(text.find(letters), std::string::npos) << letters;
}

// Finding data files: the current directory first, then the data directories.
class DataPathTest : public ::testing::Test {
protected:
    void SetUp() override { reset_screen_library(); }
    void TearDown() override { reset_screen_library(); }
    ScratchDir scratch;
};

TEST_F(DataPathTest, TheDataDirectoryServesWhenTheCurrentOneHasNoSuchFile) {
    std::filesystem::create_directory("share");
    const std::string share = (scratch.dir / "share").string();
    write_file("share/screen", std::vector<uint8_t>(SCREEN_BYTES, 'S'));
    write_file("share/win", solid_window(1, 1, 1, 1, 'W', 0x07));
    EXPECT_EQ(load_screen("screen"), 0);
    EXPECT_EQ(open_window("win"), WINDOW_NO_FILE);

    set_data_dirs({"/nonexistent-dir", share});
    EXPECT_EQ(load_show_screen("screen"), 1);
    EXPECT_EQ(char_at(0, 0), 'S');
    EXPECT_STREQ(g_screen_cache.slots[0].name, "screen");  // the key is the name as given
    EXPECT_EQ(open_window("win"), WINDOW_OK);
    EXPECT_EQ(char_at(0, 0), 'W');

    // A file of that name in the current directory comes first.
    write_file("screen", std::vector<uint8_t>(SCREEN_BYTES, 'C'));
    EXPECT_EQ(load_show_screen("screen"), 1);
    EXPECT_EQ(show_screen("screen"), 1);  // the lower slot: still the image from share
    EXPECT_EQ(char_at(0, 0), 'S');
    EXPECT_EQ(free_screen("screen"), 1);
    EXPECT_EQ(show_screen("screen"), 1);
    EXPECT_EQ(char_at(0, 0), 'C');
}

TEST_F(DataPathTest, NamesWithADirectoryAreOnlyTakenAsGiven) {
    std::filesystem::create_directories("share/sub");
    write_file("share/sub/img", std::vector<uint8_t>(SCREEN_BYTES, 'S'));
    set_data_dirs({(scratch.dir / "share").string()});
    EXPECT_EQ(load_screen("sub/img"), 0);
    EXPECT_EQ(load_screen("share/sub/img"), 1);
    // A directory or an empty name is never taken for a file.
    std::filesystem::create_directory("share/adir");
    EXPECT_EQ(load_screen("adir"), 0);
    EXPECT_EQ(load_screen(""), 0);
    EXPECT_EQ(count_screens(), 1);
}

TEST_F(DataPathTest, DefaultsAreTheExecutablesDirectoryThenTheInstalledShares) {
    reset_data_dirs();
    const std::vector<std::string>& dirs = data_dirs();
    ASSERT_EQ(dirs.size(), 3u);
    char exe[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exe_dir = std::filesystem::path(exe).parent_path().string();
    EXPECT_EQ(dirs[0], exe_dir);
    EXPECT_EQ(dirs[1], exe_dir + "/../share/vtxed");
    EXPECT_EQ(std::filesystem::path(dirs[2]).filename(), "vtxed");
    EXPECT_EQ(std::filesystem::path(dirs[2]).parent_path().filename(), "share");
}

// The start-up display: the image found is shown and stays held; without
// one the editor starts on whatever the screen showed, the message row saying
// which image it did not find.
class StartUpDisplayTest : public EditorTest {
protected:
    ScratchDir scratch;
};

TEST_F(StartUpDisplayTest, ShowsTheImageFoundOrNamesTheMissingOne) {
    for (int i = 0; i < SCREEN_BYTES; ++i) g_console.cells[i] = static_cast<uint8_t>(i * 3);
    const std::vector<uint8_t> before(g_console.cells, g_console.cells + SCREEN_BYTES);
    program_start();
    const int message_row = MESSAGE_ROW * SCREEN_COLS * 2;
    EXPECT_EQ(std::vector<uint8_t>(g_console.cells, g_console.cells + message_row),
              std::vector<uint8_t>(before.begin(), before.begin() + message_row));
    EXPECT_EQ(std::vector<uint8_t>(g_console.cells + message_row + SCREEN_COLS * 2, g_console.cells + SCREEN_BYTES),
              std::vector<uint8_t>(before.begin() + message_row + SCREEN_COLS * 2, before.end()));
    EXPECT_TRUE(failure_message_shown());
    EXPECT_NE(screen_text(MESSAGE_ROW, MESSAGE_COL, 70).find("morvalis"), std::string::npos);
    EXPECT_EQ(count_screens(), 0);
    EXPECT_EQ(sent(), std::vector<uint8_t>{0x11});  // the start went on all the same

    reset_headless_editor();
    std::vector<uint8_t> image(SCREEN_BYTES);
    for (int i = 0; i < SCREEN_BYTES; ++i) image[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 5 + 1);
    write_file("morvalis", image);
    program_start();
    EXPECT_EQ(std::vector<uint8_t>(g_console.cells, g_console.cells + SCREEN_BYTES), image);
    EXPECT_EQ(count_screens(), 1);
    EXPECT_STREQ(g_screen_cache.slots[0].name, "morvalis");
}

// The start-up image's two labels of the line's speed show COM1's speed as it is now; an
// image without them is drawn as it is.
TEST_F(StartUpDisplayTest, TheSpeedLabelsFollowTheLine) {
    const std::vector<uint8_t> img = built("morvalis");
    ASSERT_EQ(img.size(), static_cast<size_t>(SCREEN_BYTES));
    write_file("morvalis", img);
    program_start();
    const auto row = [](int r) { return screen_text(r, 0, SCREEN_COLS); };
    ASSERT_NE(row(3).find("1200 bauds (Fin)"), std::string::npos) << row(3);
    ASSERT_NE(row(4).find("COM1, 1200 bauds, 7E1"), std::string::npos) << row(4);
    for (int baud : {4800, 9600, 300, 1200}) {
        SCOPED_TRACE(baud);
        set_line_baud(baud);
        draw_screen();
        char want[16];
        std::snprintf(want, sizeof want, "%4d bauds", baud);
        EXPECT_NE(row(3).find(std::string(want) + " (Fin)"), std::string::npos) << row(3);
        EXPECT_NE(row(4).find("COM1, " + std::string(want) + ", 7E1"), std::string::npos) << row(4);
    }
    reset_headless_editor();
    std::vector<uint8_t> other(SCREEN_BYTES, ' ');
    const std::string words = "12 bauds 123456 bauds";  // no four-cell field before " bauds"
    for (size_t i = 0; i < words.size(); ++i) other[(4 * SCREEN_COLS + i) * 2] = static_cast<uint8_t>(words[i]);
    write_file("morvalis", other);
    program_start();
    set_line_baud(4800);
    draw_screen();
    EXPECT_EQ(screen_text(4, 0, static_cast<int>(words.size())), words);
    set_line_baud(1200);
}

// The generator writes exactly what a source says and refuses a source that
// does not describe a sound image, writing nothing then.
TEST_F(DataPathTest, TheGeneratorBuildsWhatItsSourceSaysAndRefusesTheRest) {
    const std::string tool = kBuild + "/data/make_screens";
    auto build = [&](const std::string& source) {
        std::ofstream("src.txt", std::ios::binary) << source;
        std::filesystem::remove("out");
        return std::system((tool + " build src.txt out 2>/dev/null").c_str());
    };
    const std::string head = "@window 2 3 4 3\n@attr n 70\n@attr k 1F\n@default n\n";
    ASSERT_EQ(build(head + "@text\n\xE2\x95\x90" "A\n@end\n@attrs\nnk\n@end\n"), 0);
    EXPECT_EQ(read_file("out"), (std::vector<uint8_t>{2, 3, 4, 3, 12, 0, 0xCD, 0x70, 'A', 0x1F, ' ', 0x70}));
    // @margin 1: rows of 3 cells in a window of 5; the border rows repeat
    // their line into the margin, the others get spaces, each new cell with
    // the attribute of the cell beside it.
    ASSERT_EQ(build("@window 1 1 5 3\n@margin 1\n@attr n 70\n@attr f 7F\n@attr k 1F\n@default n\n"
                    "@text\n+-+\n|x|\n+-+\n@end\n@attrs\nfff\nfkf\nfff\n@end\n"),
              0);
    const std::vector<uint8_t> framed = read_file("out");
    ASSERT_EQ(framed.size(), 6u + 2 * 15);
    std::string chars, attrs;
    for (size_t i = 6; i < framed.size(); i += 2) {
        chars.push_back(static_cast<char>(framed[i]));
        attrs.push_back(framed[i + 1] == 0x7F ? 'f' : framed[i + 1] == 0x1F ? 'k' : '?');
    }
    EXPECT_EQ(chars, "+---+| x |+---+");
    EXPECT_EQ(attrs, "ffffffkkkffffff");

    const std::string screen = "@screen\n@attr n 07\n@default n\n";
    const std::string bad[] = {
        head + "@attrs\n.k\n@end\n",                                  // a key without @attr
        screen + "@text\n" + std::string(81, 'x') + "\n@end\n",         // a row too wide
        head + "@text\nabcd\n@end\n",                                 // a row too wide for the window
        head + "@text\na\nb\n@end\n",                                 // more rows than the window
        "@window 1 1 81 1\n@attr n 07\n@default n\n",                   // off the screen
        "@window 3 1 2 1\n@attr n 07\n@default n\n",                    // inside out
        screen + "@text\n\xE2\x82\xAC\n@end\n",                        // no code page 437 glyph
        screen + "@text\n\xC3\n@end\n",                                // not UTF-8
        "@screen\n@attr n 07\n@text\n@end\n",                          // no @default
        screen + "@text\nab\n",                                        // no @end
        "@window 1 1 4 1\n@margin 2\n@attr n 07\n@default n\n",         // a margin wider than the window
    };
    for (const std::string& source : bad) {
        SCOPED_TRACE(source);
        EXPECT_NE(build(source), 0);
        EXPECT_FALSE(std::filesystem::exists("out"));
    }
}

}  // namespace
