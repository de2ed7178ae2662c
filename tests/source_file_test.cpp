// F10 and F9: saving and loading source files, their conversation on the
// message row, and a save that never destroys the file it replaces.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "editor/document_file.h"
#include "editor/commands.h"
#include "console/file_write.h"
#include "editor/message_row.h"
#include "editor/source_file.h"
#include "editor/window.h"
#include "console/cp437.h"
#include "console/error_reason.h"
#include "support/editor_fixture.h"
#include "support/temp_cwd.h"

namespace fs = std::filesystem;

namespace {
const std::string PROMPT     = " Nom de l'image [.src] : ........  ";
const std::string SAVING     = " Sauvegarde en cours               ";
const std::string OVERWRITE  = " Fichier existant: ecraser?   ";
const std::string LOADING    = " Lecture en cours                  ";
const std::string READ_ERROR = " Erreur en lecture                 ";

// One record: `text` padded with spaces to 25 bytes.
std::string rec(const std::string& text) { return text + std::string(25 - text.size(), ' '); }
// The record of `text` followed by the number k.
std::string rec(const std::string& text, int k) { return rec(text + std::to_string(k)); }

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

mode_t mode_of(const fs::path& p) {
    struct stat st{};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Every entry below the current directory, as relative paths.
std::set<std::string> entries() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator("."))
        out.insert(e.path().lexically_relative(".").string());
    return out;
}

bool blank(int n) { return EditorTest::line_text(n) == std::string(25, ' '); }

// Every field of the edit state, for comparisons.
std::vector<int> edit_fields() {
    const EditState& e = g_edit;
    return {e.cursor_col, e.cursor_row,  e.line_pos,  e.current_line,   e.top_line,        e.last_line,
            e.block_start, e.block_end, e.quit_requested, e.document_changed};
}
}  // namespace

// Each test runs in a fresh temporary directory of its own (the cases run in
// parallel processes) with a known umask and the real file calls.
class SourceFileTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        blank_document();
        reset_file_layer();
        old_umask_ = umask(022);
    }
    void TearDown() override {
        reset_file_layer();
        umask(old_umask_);
    }

    // Lines 1..n hold `text` + their number; last_line is n.
    static void fill_document(int n, const std::string& text) {
        for (int i = 1; i <= n; ++i) set_line(i, rec(text, i));
        g_edit.last_line = static_cast<int16_t>(n);
    }
    static void save(const std::string& keys) {
        headless_push_keys(keys);
        save_source_file();
    }
    static void load(const std::string& keys) {
        headless_push_keys(keys);
        load_source_file();
    }

    TempCwd cwd_{"vtxed-files"};
    mode_t old_umask_ = 0;
};

// ---------------------------------------------------------------- names

TEST_F(SourceFileTest, TypedNameGivesTheFileName) {
    fs::create_directory("d.x");
    fs::create_directory("sub");
    struct Case {
        std::string typed, file;
    } cases[] = {
        {"PAGE", "PAGE.src"},     {"page", "page.src"},         {"PAGE.TXT", "PAGE.TXT"},
        {"PAGE.", "PAGE."},       {"d.x/PAGE", "d.x/PAGE.src"}, {"sub/PAGE", "sub/PAGE.src"},
        {"d.x/P.TXT", "d.x/P.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        set_line(1, "EFFACE");
        g_edit.last_line = 1;
        save(c.typed + "\r");
        EXPECT_EQ(entries(), (std::set<std::string>{"d.x", "sub", c.file}));
        EXPECT_EQ(read_file(c.file), rec("EFFACE"));

        load(c.typed + "\r");
        EXPECT_EQ(line_text(1), rec("EFFACE"));
        EXPECT_EQ(g_edit.last_line, 3);
        EXPECT_EQ(headless_beeps(), 0);
        fs::remove(c.file);
    }
}

// The name reaches the file system in UTF-8, converted from the PC bytes
// typed; the document keeps the name as typed.
TEST_F(SourceFileTest, TypedPcCharactersNameTheFileInUtf8) {
    struct Case {
        std::string typed, file;
    } cases[] = {
        {"Caf\x82", "Caf\xc3\xa9.src"},                 // é
        {"\x8e" "T\x90.TXT", "\xc3\x84T\xc3\x89.TXT"},  // Ä, É; the full stop kept
        {"A\xb3" "B", "A\xe2\x94\x82" "B.src"},           // a box line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        set_line(1, "EFFACE");
        g_edit.last_line = 1;
        save(c.typed + "\r");
        EXPECT_EQ(entries(), std::set<std::string>{c.file});
        EXPECT_EQ(read_file(c.file), rec("EFFACE"));
        const std::string shown = c.file.size() > 4 && c.file.substr(c.file.size() - 4) == ".src" ? c.typed + ".src" : c.typed;
        EXPECT_EQ(document_file_name(), shown);

        blank_document();
        load(c.typed + "\r");
        EXPECT_EQ(line_text(1), rec("EFFACE"));
        EXPECT_EQ(document_file_name(), shown);
        EXPECT_EQ(headless_beeps(), 0);
        fs::remove(c.file);
    }
}

// A control character typed into the name is refused with a beep and never
// reaches the file name.
TEST_F(SourceFileTest, ControlCharactersNeverReachTheFileName) {
    set_line(1, "EFFACE");
    g_edit.last_line = 1;
    save(std::string("PA\x01G\tE\n\r"));
    EXPECT_EQ(headless_beeps(), 3);
    EXPECT_EQ(entries(), std::set<std::string>{"PAGE.src"});
    load(std::string("P\x01" "AGE\r"));
    EXPECT_EQ(headless_beeps(), 4);
    EXPECT_EQ(line_text(1), rec("EFFACE"));
}

TEST_F(SourceFileTest, ExtensionIsAddedOnlyWhereItFits) {
    char name[9] = "ABCD";
    add_default_extension(name, 8);  // needs 9 bytes with the terminator
    EXPECT_STREQ(name, "ABCD");
    add_default_extension(name, sizeof name);
    EXPECT_STREQ(name, "ABCD.src");
}

TEST_F(SourceFileTest, OverlongNameIsRefusedAtThePrompt) {
    // 4095 characters fit the name buffer; the five beyond are refused one
    // beep each, and the save of a name that long fails with one beep more.
    set_line(1, "EFFACE");
    g_edit.last_line = 1;
    save(std::string(4100, 'A') + "\r");
    EXPECT_EQ(headless_beeps(), 5 + 1);
    EXPECT_EQ(screen_text(MESSAGE_ROW, 35, 1), " ");  // cleaned up
    EXPECT_TRUE(entries().empty());
}

// ---------------------------------------------------------------- round trips

TEST_F(SourceFileTest, SaveWritesLinesOneToLastLineAsRecords) {
    // Three lines ended with Enter leave last_line at 4, the blank line under
    // the cursor: three records, no blank one after them. Positions 25..29
    // are not saved.
    headless_push_keys("EFFACE" + std::string(19, ' ') + "ZZZZZ\r");
    headless_push_keys("CR\rEFFACE\r");
    headless_push_scan(SCAN_F10);
    headless_push_keys("PAGE\r");
    command_loop();
    EXPECT_EQ(g_edit.last_line, 4);
    EXPECT_EQ(read_file("PAGE.src"), rec("EFFACE") + rec("CR") + rec("EFFACE"));

    // A save changes neither the line store nor the editor's counters.
    const auto counters = [] {
        const EditState& e = g_edit;
        return std::vector<int>{e.cursor_col, e.cursor_row,  e.line_pos,  e.current_line,  e.top_line,
                                e.last_line,  e.block_start, e.block_end, e.quit_requested};
    };
    const LineStore lines = g_lines;
    const std::vector<int> before = counters();
    save("AGAIN\r");
    EXPECT_EQ(std::memcmp(&lines, &g_lines, sizeof lines), 0);
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(read_file("AGAIN.src"), read_file("PAGE.src"));
}

TEST_F(SourceFileTest, SaveWritesEveryLineHoldingTextAndNoTrailingBlankLines) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> lines;  // line number, text
        int last_line;
        std::string file;
    } cases[] = {
        {"a new document's line typed without Enter", {{1, "TYPED"}}, 0, rec("TYPED")},
        {"a line past last_line", {{1, "A"}, {4, "D"}}, 2, rec("A") + rec("") + rec("") + rec("D")},
        {"blank lines before the last text kept", {{3, "C"}}, 3, rec("") + rec("") + rec("C")},
        {"trailing blank lines left out", {{1, "A"}}, 9, rec("A")},
        {"text only in positions 25..29 is not text", {{1, "A"}, {2, std::string(27, ' ') + "Z"}}, 2, rec("A")},
        {"no text at all", {}, 5, ""},
        {"no text, last_line below 1", {}, -3, ""},
        {"line 999", {{999, "END"}}, 999, std::string(998 * 25, ' ') + rec("END")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blank_document();
        for (const auto& [n, text] : c.lines) {
            const std::string t = text.size() > 25 ? text.substr(0, 25) : text;
            set_line(n, t);
            for (size_t i = 25; i < text.size(); ++i) line_slot(n)[i] = static_cast<unsigned char>(text[i]);
        }
        g_edit.last_line = static_cast<int16_t>(c.last_line);
        write_file("OLD.src", rec("OLD"));
        save("NEW\r");
        save("OLD\rO");  // over an existing file alike
        EXPECT_EQ(read_file("NEW.src"), c.file);
        EXPECT_EQ(read_file("OLD.src"), c.file);
        EXPECT_EQ(g_edit.last_line, c.last_line);
        fs::remove("NEW.src");
    }
}

TEST_F(SourceFileTest, LoadThenSaveGivesBackTheSameFile) {
    struct Case {
        const char* what;
        std::string file, resaved;
    } cases[] = {
        {"three records", rec("A") + rec("B") + rec("C"), rec("A") + rec("B") + rec("C")},
        {"a blank record inside", rec("A") + rec("") + rec("C"), rec("A") + rec("") + rec("C")},
        {"empty file", "", ""},
        {"ends in blank records: they go once", rec("A") + rec("") + rec(""), rec("A")},
        {"an incomplete last record is padded", rec("A") + "12345", rec("A") + rec("12345")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("PAGE.src", c.file);
        for (int round = 1; round <= 3; ++round) {
            load("PAGE\r");
            save("PAGE\rO");
            EXPECT_EQ(read_file("PAGE.src"), c.resaved) << "round " << round;
        }
        EXPECT_EQ(headless_beeps(), 0);
    }
}

TEST_F(SourceFileTest, LoadFillsLinesAndSetsLastLine) {
    struct Case {
        const char* what;
        std::string file;
        int last_line;
        std::vector<std::string> lines;  // lines 1.. after the load
        size_t resaved;                  // bytes a save right after writes
    } cases[] = {
        {"three records", rec("A") + rec("B") + rec("C"), 5, {rec("A"), rec("B"), rec("C"), rec(""), rec("")}, 75},
        {"empty file", "", 2, {rec(""), rec(""), rec("")}, 0},
        {"30 bytes", std::string(25, 'x') + "12345", 3, {std::string(25, 'x'), rec("12345"), rec("")}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("PAGE.src", c.file);
        fill_document(30, "JUNK");
        line_slot(1)[27] = 'Z';
        set_line(0, "SLOT ZERO");
        place_edit_cursor(52, 9, 4);  // line 6, position 5

        load("PAGE\r");
        EXPECT_EQ(g_edit.last_line, c.last_line);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(line_text(static_cast<int>(i) + 1), c.lines[i]) << i + 1;
        for (int n = static_cast<int>(c.lines.size()) + 1; n <= 30; ++n) EXPECT_TRUE(blank(n)) << n;
        EXPECT_EQ(line_char(1, 27), ' ');  // positions 25..29 are blanked, never filled from the file
        EXPECT_EQ(line_text(0), rec("SLOT ZERO"));
        EXPECT_EQ(g_edit.current_line, 1);
        EXPECT_EQ(g_edit.top_line, 1);
        EXPECT_EQ(g_edit.cursor_row, WINDOW_TOP);
        EXPECT_EQ(g_edit.cursor_col, WINDOW_LEFT);
        EXPECT_EQ(g_edit.line_pos, 0);
        EXPECT_EQ(headless_beeps(), 0);

        save("RESAVED\r");
        const std::string resaved = read_file("RESAVED.src");
        EXPECT_EQ(resaved.size(), c.resaved);
        EXPECT_EQ(resaved.substr(0, std::min(c.file.size(), resaved.size())), c.file.substr(0, resaved.size()));
        fs::remove("RESAVED.src");
    }
}

TEST_F(SourceFileTest, LoadStopsAtLine999) {
    // Beyond slot 999 nothing is read; bytes left out earn one beep and a
    // message that the next key clears, last_line never passes 999, and the
    // page is marked changed.
    struct Case {
        int records;
        std::string tail;
        int last_line;
        int beeps;
    } cases[] = {
        {996, "", 998, 0}, {997, "", 999, 0}, {998, "", 999, 0}, {998, "abc", 999, 0},
        {999, "", 999, 0}, {999, "abcde", 999, 1}, {1005, "", 999, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records + " + std::to_string(c.tail.size()) + " bytes");
        std::string file;
        for (int k = 1; k <= c.records; ++k) file += rec("R", k);
        write_file("BIG.src", file + c.tail);
        headless_clear_beeps();
        load("BIG\rx");
        EXPECT_EQ(g_edit.last_line, c.last_line);
        EXPECT_EQ(headless_beeps(), c.beeps);
        EXPECT_EQ(headless_pending_keys(), 1);  // no message waited for a key
        EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, 35),
                  c.beeps > 0 ? cp437_from_utf8(" Lignes au-delà de 999 omises      ") : std::string(35, ' '));
        EXPECT_EQ(failure_message_shown(), c.beeps > 0);
        // A page that left lines out is not the file: it counts as changed.
        EXPECT_EQ(document_changed(), c.beeps > 0);
        const int last_record = std::min(c.records, 999);
        EXPECT_EQ(line_text(last_record), rec("R", last_record));
        if (c.records == 998) {
            EXPECT_EQ(line_text(999), rec(c.tail));
        }
        headless_console_install();  // drop the unread key
    }
}

// ---------------------------------------------------------------- the question

TEST_F(SourceFileTest, OverwriteQuestionAnswers) {
    struct Case {
        std::string answer;
        bool overwrites;
    } cases[] = {{"o", true}, {"O", true}, {"N", false}, {"n", false}, {"\x1b", false}, {"\r", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("answer " + std::to_string(static_cast<unsigned char>(c.answer[0])));
        write_file("PAGE.src", rec("OLD"));
        set_line(1, "NEW");
        g_edit.last_line = 1;
        save("PAGE\r" + c.answer);
        EXPECT_EQ(read_file("PAGE.src"), rec(c.overwrites ? "NEW" : "OLD"));
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_EQ(headless_pending_keys(), 0);  // exactly one key was read
    }
}

TEST_F(SourceFileTest, ExtendedKeyAtTheQuestionIsOneAnswerNo) {
    // The whole key answers: its scan code is not typed afterwards. End's
    // scan code 79 is the letter O, and still means no.
    for (int scan : {int{SCAN_UP}, int{SCAN_RIGHT}, int{SCAN_F3}, int{SCAN_END}}) {
        SCOPED_TRACE(scan);
        reset_headless_editor();
        blank_document();
        write_file("PAGE.src", rec("OLD"));
        set_line(1, "NEW");
        g_edit.last_line = 1;
        headless_push_scan(SCAN_F10);
        headless_push_keys("PAGE\r");
        headless_push_scan(static_cast<uint8_t>(scan));
        command_loop();
        EXPECT_EQ(read_file("PAGE.src"), rec("OLD"));
        EXPECT_EQ(line_text(1), rec("NEW"));
        EXPECT_EQ(g_edit.cursor_col, WINDOW_LEFT);
        EXPECT_EQ(g_edit.current_line, 1);
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_EQ(headless_eof_reads(), 1);  // the loop waited for the next key
    }
}

// ---------------------------------------------------------------- message row

namespace {
// A console whose every key read (and every file read and write) first takes
// a picture of the message row, so each stage of a command can be checked.
struct Picture {
    std::string chars, attrs;
};
std::deque<int> g_script;
std::vector<Picture> g_pictures;

// The row of the frame drawn at that moment.
Picture message_row() {
    console_build_frame();
    Picture p;
    for (int c = 0; c < SCREEN_COLS; ++c) {
        p.chars.push_back(static_cast<char>(char_at(MESSAGE_ROW, c)));
        p.attrs.push_back(static_cast<char>(attr_at(MESSAGE_ROW, c)));
    }
    return p;
}
int picture_then_read(void*) {
    g_pictures.push_back(message_row());
    if (g_script.empty()) return -1;
    const int k = g_script.front();
    g_script.pop_front();
    return k;
}
ssize_t picture_then_write(int fd, const void* data, size_t size) {
    g_pictures.push_back(message_row());
    return ::write(fd, data, size);
}
ssize_t picture_then_read_file(int fd, void* data, size_t size) {
    g_pictures.push_back(message_row());
    return ::read(fd, data, size);
}
const ConsoleBackend kPictureConsole{picture_then_read, nullptr, nullptr, nullptr, nullptr};

// Row 23 as it starts ('#' over the whole row, attribute 0x07) with `text`
// written from column 10 and blanks after it to the row's end.
std::string row_of(const std::string& text) {
    std::string row(SCREEN_COLS, ' ');
    row.replace(0, MESSAGE_COL, std::string(MESSAGE_COL, '#'));
    row.replace(MESSAGE_COL, text.size(), text);
    return row;
}
}  // namespace

TEST_F(SourceFileTest, MessageRowAtEachStage) {
    const std::string untouched_attrs(SCREEN_COLS, '\x07');
    const std::string cleared(SCREEN_COLS, ' ');
    const std::string cleared_attrs(SCREEN_COLS, static_cast<char>(ATTR_TEXT));
    const std::string name = "LONGPAGENAME1";  // 13 characters: columns 35..47
    struct Case {
        const char* what;
        bool save;
        std::string keys;
        std::vector<std::string> stages;  // the row at each picture, in order
    } cases[] = {
        // Each message covers the row from column 10 to its end: nothing of
        // the prompt or of a long name stays beside a shorter message.
        {"save over an existing file", true, name + "\rN",
         {row_of(PROMPT),                                   // the first key of the name
          row_of(" Nom de l'image [.src] : " + name),       // Enter
          row_of(OVERWRITE)}},                              // the answer
        {"save to a new file", true, "NEW\r",
         {row_of(PROMPT), row_of(" Nom de l'image [.src] : NEW....."), row_of(SAVING)}},  // the write
        // Backspace gives the prompt's dots back.
        {"save, a name erased in part", true, "ERAXY\b\b\r",
         {row_of(PROMPT), row_of(" Nom de l'image [.src] : ERA....."), row_of(SAVING)}},
        {"load", false, name + "\r",
         {row_of(PROMPT), row_of(" Nom de l'image [.src] : " + name), row_of(LOADING),
          row_of(LOADING)}},  // two file reads
    };
    write_file(name + ".src", rec("OLD"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen image's row, which shows until a message is written.
        reset_failure_message();
        for (int col = 0; col < SCREEN_COLS; ++col) {
            put_char_at(MESSAGE_ROW, col, '#');
            put_attr_at(MESSAGE_ROW, col, 0x07);
        }
        set_line(1, "EFFACE");
        g_edit.last_line = 1;
        bind_no_document_file();  // F10 offers no name
        g_script.assign(c.keys.begin(), c.keys.end());
        g_pictures.clear();
        console_set_backend(&kPictureConsole);
        g_file_layer.write = picture_then_write;
        g_file_layer.read = picture_then_read_file;
        c.save ? save_source_file() : load_source_file();

        // The stages of interest: the prompt before the first key of the name,
        // the read of its Enter, and everything after.
        const size_t enter = c.keys.find('\r');
        std::vector<Picture> shown;
        for (size_t i = 0; i < g_pictures.size(); ++i)
            if (i == 0 || i >= enter) shown.push_back(g_pictures[i]);
        ASSERT_EQ(shown.size(), c.stages.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].chars, c.stages[i]) << "stage " << i;
            EXPECT_EQ(shown[i].attrs, untouched_attrs) << "stage " << i;
        }
        EXPECT_EQ(message_row().chars, cleared);
        EXPECT_EQ(message_row().attrs, cleared_attrs);
        EXPECT_TRUE(g_script.empty());
    }
}

TEST_F(SourceFileTest, EveryOutcomeEndsWithTheCleanUp) {
    write_file("OLD.src", rec("OLD"));
    struct Case {
        const char* what;
        std::string keys;
        std::function<void()> command;
        std::string message;  // left on the message row (PC bytes), after the cleared row's first 10 cells
    } cases[] = {
        {"save", "NEW\r", save_source_file, ""},
        {"save declined", "OLD\rN", save_source_file, ""},
        // A failed save says why; the next key clears it (the command loop's job).
        {"save failed", "FAIL\r", [] {
             g_file_layer.open_anonymous = [](const char*, mode_t) { errno = ENOSPC; return -1; };
             g_file_layer.make_temp = [](char*) { errno = ENOSPC; return -1; };
             save_source_file();
         }, cp437_from_utf8(" Écriture impossible : disque plein")},
        {"load", "OLD\r", load_source_file, ""},
        // The read error stays until the next key, which is left to act.
        {"load of a missing file", "MISSING\r", load_source_file, " Erreur en lecture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_file_layer();
        g_output.byte_count = 321;
        for (int col = 35; col <= 39; ++col) {  // what End wrote from column 35
            put_char_at(SECONDS_ROW, col, static_cast<uint8_t>('0' + col - 35));
            put_attr_at(SECONDS_ROW, col, ATTR_TIMING);
        }
        for (int col = 0; col < SCREEN_COLS; ++col) put_char_at(MESSAGE_ROW, col, '#');
        headless_push_keys(c.keys);
        c.command();
        EXPECT_EQ(g_output.byte_count, 0);
        EXPECT_EQ(screen_text(SECONDS_ROW, 35, 5), "    4");
        for (int col = 35; col <= 38; ++col) EXPECT_EQ(attr_at(SECONDS_ROW, col), ATTR_TEXT);
        EXPECT_EQ(attr_at(SECONDS_ROW, 39), ATTR_TIMING);
        std::string row(SCREEN_COLS, ' ');
        row.replace(MESSAGE_COL, c.message.size(), c.message);
        EXPECT_EQ(screen_text(MESSAGE_ROW, 0, SCREEN_COLS), row);
        EXPECT_EQ(headless_pending_keys(), 0);
    }
}

// ---------------------------------------------------------------- load

TEST_F(SourceFileTest, LoadKeepsTheBlockMarksAndTheKeyRedrawsTheWindow) {
    std::string file;
    for (int k = 1; k <= 6; ++k) file += rec("L", k);
    write_file("PAGE.src", file);
    g_edit.block_start = 3;
    g_edit.block_end = 5;
    headless_push_scan(SCAN_F9);
    headless_push_keys("PAGE\r");
    command_loop();
    EXPECT_EQ(g_edit.block_start, 3);
    EXPECT_EQ(g_edit.block_end, 5);
    for (int n = 1; n <= 8; ++n) {
        const int row = WINDOW_TOP + n - 1;
        EXPECT_EQ(screen_text(row, WINDOW_LEFT, 25), n <= 6 ? rec("L", n) : rec("")) << n;
        EXPECT_EQ(attr_at(row, WINDOW_LEFT), n >= 3 && n <= 5 ? ATTR_MARKED : ATTR_TEXT) << n;
    }
}

TEST_F(SourceFileTest, MissingFileLeavesTheDocumentAsItWas) {
    // Nothing is discarded: one beep, the message until a key, and the
    // document, cursor and window as they were. The next key then acts as
    // usual, as after every other failure message: Up moves up.
    fill_document(40, "LINE");
    place_edit_cursor(50, 12, 20);  // line 25, position 3
    redraw_window();
    const LineStore lines = g_lines;
    headless_push_scan(SCAN_F9);
    headless_push_keys("MISSING\r");
    headless_push_scan(SCAN_UP);
    command_loop();
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(std::memcmp(&lines, &g_lines, sizeof lines), 0);
    EXPECT_EQ(g_edit.last_line, 40);
    EXPECT_EQ(g_edit.current_line, 24);
    EXPECT_EQ(g_edit.top_line, 20);
    EXPECT_EQ(g_edit.cursor_row, 11);
    EXPECT_EQ(g_edit.cursor_col, 50);
    EXPECT_EQ(screen_text(WINDOW_TOP, WINDOW_LEFT, 25), rec("LINE", 20));
    EXPECT_EQ(screen_text(MESSAGE_ROW, 0, SCREEN_COLS), std::string(SCREEN_COLS, ' '));
    EXPECT_EQ(headless_eof_reads(), 1);

    // A letter after the message is typed, not lost.
    headless_push_scan(SCAN_F9);
    headless_push_keys("MISSING\rQ");
    g_edit.quit_requested = false;
    command_loop();
    EXPECT_EQ(line_char(24, 3), 'Q');
}

TEST_F(SourceFileTest, EmptyNameOrEscapeAtThePromptCancels) {
    struct Case {
        const char* what;
        bool save;
        std::string keys;
    } cases[] = {
        {"save, Enter alone", true, "\r"},
        {"save, Escape", true, "\x1b"},
        {"save, Escape after a name", true, "PAGE\x1b"},
        {"save, a name erased", true, "AB\b\b\r"},
        {"load, Enter alone", false, "\r"},
        {"load, Escape after a name", false, "PAGE\x1b"},
    };
    write_file("PAGE.src", rec("ON DISK"));
    write_file(".src", rec("HIDDEN"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill_document(12, "KEEP");
        place_edit_cursor(52, 9, 3);  // line 5, position 5
        note_document_changed();
        g_output.byte_count = 77;
        redraw_window();
        for (int col = 0; col < SCREEN_COLS; ++col) put_char_at(MESSAGE_ROW, col, '#');
        const LineStore lines = g_lines;
        const std::vector<int> edit = edit_fields();
        const std::vector<uint8_t> screen(g_console.cells, g_console.cells + SCREEN_BYTES);
        headless_push_keys(c.keys);
        headless_push_keys("z");  // the next key, left to the command loop
        dispatch_scan(c.save ? SCAN_F10 : SCAN_F9);
        EXPECT_EQ(std::memcmp(&lines, &g_lines, sizeof lines), 0);
        EXPECT_EQ(edit_fields(), edit);
        EXPECT_TRUE(document_changed());
        EXPECT_EQ(g_output.byte_count, 77);
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_EQ(headless_pending_keys(), 1);
        EXPECT_EQ(screen_text(MESSAGE_ROW, 0, SCREEN_COLS), std::string(SCREEN_COLS, ' '));
        // Apart from the message row, the screen is as it was.
        for (int row = 0; row < SCREEN_ROWS; ++row)
            if (row != MESSAGE_ROW)
                for (int col = 0; col < SCREEN_COLS; ++col) {
                    const size_t at = static_cast<size_t>(row * SCREEN_COLS + col) * 2;
                    ASSERT_EQ(g_console.cells[at], screen[at]) << row << "," << col;
                    ASSERT_EQ(g_console.cells[at + 1], screen[at + 1]) << row << "," << col;
                }
        EXPECT_EQ(entries(), (std::set<std::string>{"PAGE.src", ".src"}));
        EXPECT_EQ(read_file("PAGE.src"), rec("ON DISK"));
        EXPECT_EQ(read_file(".src"), rec("HIDDEN"));
        headless_console_install();  // drop the unread key
    }
}

TEST_F(SourceFileTest, LoadAndSaveMarkTheDocumentUnchanged) {
    write_file("PAGE.src", rec("ON DISK"));
    struct Case {
        const char* what;
        std::function<void()> command;
        bool changed_after;  // starting from a changed document
        const char* name_after;  // starting from PAGE.src, as the status row shows it
    } cases[] = {
        {"save", [] { save("NEW\r"); }, false, "NEW.src"},
        {"save over a file", [] { save("PAGE\rO"); }, false, "PAGE.src"},
        {"save declined", [] { save("PAGE\rN"); }, true, "PAGE.src"},
        {"save failed", [] {
             g_file_layer.write = [](int, const void*, size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
             save("NEW\r");
         }, true, "PAGE.src"},
        {"save cancelled", [] { save("NEW\x1b"); }, true, "PAGE.src"},
        {"load", [] { load("PAGE\r"); }, false, "PAGE.src"},
        {"load of a missing file", [] { load("MISSING\rx"); }, true, "PAGE.src"},
        {"load cancelled", [] { load("NEW\x1b"); }, true, "PAGE.src"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_file_layer();
        fs::remove("NEW.src");
        write_file("PAGE.src", rec("ON DISK"));
        load("PAGE\r");
        ASSERT_STREQ(document_file_name(), "PAGE.src");
        fill_document(3, "TEXT");
        note_document_changed();
        c.command();
        EXPECT_EQ(document_changed(), c.changed_after);
        EXPECT_STREQ(document_file_name(), c.name_after);
    }
}

namespace {
size_t g_read_budget = 0;
// Delivers g_read_budget bytes of the file, then fails as a damaged disk would.
ssize_t read_then_fail(int fd, void* data, size_t size) {
    if (g_read_budget == 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t n = ::read(fd, data, std::min(size, g_read_budget));
    if (n > 0) g_read_budget -= static_cast<size_t>(n);
    return n;
}
}  // namespace

TEST_F(SourceFileTest, ReadErrorIsReportedAndTheLinesReadStay) {
    const std::string a(25, 'a'), b(25, 'b');
    write_file("PAGE.src", a + b + std::string(25, 'c') + std::string(25, 'd'));
    fs::create_directory("DIR.src");
    ASSERT_EQ(mkfifo("FIFO.src", 0600), 0);
    alarm(10);  // a load that waited on the FIFO would end the test here
    struct Case {
        const char* what;
        std::string typed;
        size_t budget;  // 0: the real read calls
        int last_line;
        std::vector<std::string> lines;
    } cases[] = {
        // What is not a regular file is refused as a file that cannot be
        // opened (the document stays): a FIFO with no writer is not waited for.
        {"a directory", "DIR", 0, 2, {rec("KEEP1"), rec("KEEP2"), rec("")}},
        {"a FIFO", "FIFO", 0, 2, {rec("KEEP1"), rec("KEEP2"), rec("")}},
        // The third record breaks off after 10 bytes.
        {"failing after 60 bytes", "PAGE", 60, 4, {a, b, rec(std::string(10, 'c')), rec("")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_file_layer();
        fill_document(2, "KEEP");
        if (c.budget > 0) {
            g_read_budget = c.budget;
            g_file_layer.read = read_then_fail;
        }
        headless_clear_beeps();
        load(c.typed + "\r");
        EXPECT_EQ(headless_beeps(), 1);
        EXPECT_EQ(headless_eof_reads(), 0);  // the message waits for no key
        EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, 35), READ_ERROR);
        EXPECT_EQ(g_edit.last_line, c.last_line);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(line_text(static_cast<int>(i) + 1), c.lines[i]) << i + 1;
    }
    alarm(0);
}

// ---------------------------------------------------------------- safe replacement

namespace {
size_t g_write_budget = 0;
// Writes g_write_budget bytes, then fails as a full disk would.
ssize_t write_then_fail(int fd, const void* data, size_t size) {
    if (g_write_budget == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = ::write(fd, data, std::min(size, g_write_budget));
    if (n > 0) g_write_budget -= static_cast<size_t>(n);
    return n;
}
}  // namespace

TEST_F(SourceFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const std::string old = rec("OLD1") + rec("OLD2") + rec("OLD3");
    struct Case {
        const char* what;
        size_t write_budget;  // when failing the writes
        void (*arrange)();
        bool unnamed_only = false;
    } cases[] = {
        {"temporary file cannot be made", 0,
         [] {
             g_file_layer.open_anonymous = [](const char*, mode_t) { errno = ENOSPC; return -1; };
             g_file_layer.make_temp = [](char*) { errno = ENOSPC; return -1; };
         }},
        {"first write fails", 0, [] { g_file_layer.write = write_then_fail; }},
        {"write fails half-way", 30, [] { g_file_layer.write = write_then_fail; }},
        {"fsync fails", 0, [] { g_file_layer.sync = [](int) { errno = EIO; return -1; }; }},
        {"unnamed file cannot be linked", 0,
         [] { g_file_layer.link_anonymous = [](int, const char*) { errno = EMLINK; return -1; }; }, true},
        {"close fails", 0, [] { g_file_layer.close = [](int fd) { ::close(fd); errno = EIO; return -1; }; }},
        {"rename fails", 0, [] { g_file_layer.rename = [](const char*, const char*) { errno = EXDEV; return -1; }; }},
    };
    fill_document(10, "NEW");
    // Both kinds of temporary file: unnamed until complete, and named from
    // the start where the file system has no unnamed ones.
    for (const bool unnamed : {true, false}) {
        for (const Case& c : cases) {
            if (c.unnamed_only && !unnamed) continue;
            SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed temporary file" : ", named temporary file"));
            fs::remove("FRESH.src");
            write_file("PAGE.src", old);
            fs::permissions("PAGE.src", fs::perms(0640));
            reset_file_layer();
            if (!unnamed) g_file_layer.open_anonymous = [](const char*, mode_t) { errno = EOPNOTSUPP; return -1; };
            g_write_budget = c.write_budget;
            c.arrange();
            headless_clear_beeps();
            save("PAGE\rO");
            save("FRESH\r");  // a new file fails the same way and leaves nothing
            EXPECT_EQ(headless_beeps(), 2);
            EXPECT_EQ(read_file("PAGE.src"), old);
            EXPECT_EQ(mode_of("PAGE.src"), 0640u);
            EXPECT_EQ(entries(), std::set<std::string>{"PAGE.src"});
        }
    }
}

namespace {
// The first write call that would pass byte 30 fails as a full disk would;
// every later call works (the old content goes back).
int g_failures_left = 0;
size_t g_written = 0;
ssize_t write_fails_once(int fd, const void* data, size_t size) {
    if (g_failures_left > 0 && g_written + size > 30) {
        --g_failures_left;
        const ssize_t n = ::write(fd, data, 30 - g_written);  // a part goes out first
        g_written = 30;
        if (n < 0) return n;
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) g_written += static_cast<size_t>(n);
    return n;
}

// The current directory takes no new file: no temporary file, and no backup
// copy there (one elsewhere, under an absolute path, is made as usual).
void directory_takes_no_file() {
    g_file_layer.open_anonymous = [](const char*, mode_t) { errno = EACCES; return -1; };
    g_file_layer.make_temp = [](char*) { errno = EACCES; return -1; };
    g_file_layer.create = [](const char* path, int flags, mode_t mode) {
        if (path[0] != '/') {
            errno = EACCES;
            return -1;
        }
        return ::open(path, flags, mode);
    };
}

// The syncs so far: the backup copy's is the first of a rewrite in place.
int g_syncs = 0;
int counted_sync(int fd) {
    ++g_syncs;
    return ::fsync(fd);
}

// Once the backup copy is synced, the first write past byte 30 of the file
// writes a part and then fails as a full disk would.
ssize_t write_fails_after_backup(int fd, const void* data, size_t size) {
    if (g_syncs == 0) return ::write(fd, data, size);
    return write_fails_once(fd, data, size);
}

// HOME, where the backup copy goes when the current directory takes no
// file: home/ below the test's directory, made by the test.
struct HomeHere {
    std::string saved;
    bool had;
    HomeHere() : had(std::getenv("HOME") != nullptr) {
        if (had) saved = std::getenv("HOME");
        setenv("HOME", (fs::current_path() / "home").c_str(), 1);
        fs::create_directory("home");
    }
    ~HomeHere() {
        if (had) setenv("HOME", saved.c_str(), 1);
        else unsetenv("HOME");
    }
    HomeHere(const HomeHere&) = delete;
    HomeHere& operator=(const HomeHere&) = delete;
};

// The backup copy in home/ that process `pid` makes of `target` (its K-th).
std::string copy_in_home(const std::string& target, pid_t pid, int k = 1) {
    return "home/" + backup_copy_name(target, pid, k);
}

std::string backup_name() { return copy_in_home("PAGE.src", getpid()); }
}  // namespace

// A directory that takes no new file: the file is written in place after a
// backup copy of its old content (in $HOME here), which goes once the new
// content is on the disk. A failure writes the old content back, keeps the
// copy and names it until the next key.
TEST_F(SourceFileTest, ReadOnlyDirectoryWritesTheFileInPlace) {
    const HomeHere home;
    const std::string old = rec("OLD1") + rec("OLD2") + rec("OLD3");
    const std::string fresh = rec("NEW1") + rec("NEW2") + rec("NEW3") + rec("NEW4");
    const std::string kept = ", ancien contenu : ~/" + backup_copy_name("PAGE.src", getpid());
    struct Case {
        const char* what;
        const char* keys;
        void (*arrange)();
        int beeps;
        std::string page;   // PAGE.src afterwards
        bool backup_kept;
        std::string shown;  // columns 10..79 of the message row, trailing spaces cut (a text
                            // longer than 35 cells gives up its leading space)
    } cases[] = {
        {"written in place", "PAGE\rO", [] {}, 0, fresh, false, ""},
        {"write fails half-way", "PAGE\rO",
         [] {
             g_failures_left = 1;
             g_file_layer.write = write_fails_after_backup;
         },
         1, old, true, "Disque plein" + kept},
        {"fsync of the new content fails", "PAGE\rO",
         [] {
             g_file_layer.sync = [](int fd) {
                 if (++g_syncs == 2) {  // the backup's is the first, the old content's the third
                     errno = EIO;
                     return -1;
                 }
                 return ::fsync(fd);
             };
         },
         1, old, true, "Erreur d'E/S" + kept},
        {"no place takes the backup copy", "PAGE\rO",
         [] { g_file_layer.create = [](const char*, int, mode_t) { errno = EROFS; return -1; }; }, 1, old, false,
         "Pas de copie de secours : lecture seule"},
        {"a new file", "FRESH\r", [] {}, 1, old, false, " Dossier en lecture seule"},
    };
    fill_document(4, "NEW");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("PAGE.src", old);
        fs::permissions("PAGE.src", fs::perms(0640));
        fs::remove(backup_name());
        reset_file_layer();
        directory_takes_no_file();
        g_written = 0;
        g_syncs = 0;
        g_file_layer.sync = counted_sync;
        c.arrange();
        headless_clear_beeps();
        save(c.keys);
        EXPECT_EQ(headless_beeps(), c.beeps);
        EXPECT_EQ(read_file("PAGE.src"), c.page);
        EXPECT_EQ(mode_of("PAGE.src"), 0640u);
        std::set<std::string> expected{"PAGE.src", "home"};
        if (c.backup_kept) expected.insert(backup_name());
        EXPECT_EQ(entries(), expected);
        if (c.backup_kept) {
            EXPECT_EQ(read_file(backup_name()), old);
            EXPECT_EQ(mode_of(backup_name()), 0600u);
        }
        std::string shown = screen_text(MESSAGE_ROW, 10, SCREEN_COLS - 10);
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(g_output.byte_count, 0);  // the clean-up ran before the message
        dismiss_failure_message();
    }
}

// A rewrite in place of the document's own file that fails writes the old
// content back, which moves the file's time: that is no change by another
// program, so the next F10 asks the usual question.
TEST_F(SourceFileTest, FailedRewriteInPlaceOfTheDocumentIsNoChangeOnDisk) {
    const HomeHere home;
    write_file("PAGE.src", rec("OLD1") + rec("OLD2"));
    // An old time, which any write moves.
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "PAGE.src", times, 0), 0);
    load("PAGE\r");
    ASSERT_EQ(line_text(1), rec("OLD1"));
    fill_document(4, "NEW");
    directory_takes_no_file();
    g_syncs = 0;
    g_file_layer.sync = counted_sync;
    g_failures_left = 1;
    g_file_layer.write = write_fails_after_backup;
    save("PAGE\rO");
    EXPECT_EQ(headless_beeps(), 1);
    ASSERT_EQ(read_file("PAGE.src"), rec("OLD1") + rec("OLD2"));
    dismiss_failure_message();
    reset_file_layer();
    directory_takes_no_file();
    g_script.assign({'P', 'A', 'G', 'E', '\r', 'n'});
    g_pictures.clear();
    console_set_backend(&kPictureConsole);
    save_source_file();
    headless_console_install();
    ASSERT_FALSE(g_pictures.empty());
    EXPECT_EQ(g_pictures.back().chars.substr(10, 30), OVERWRITE);
}

// A kill between the truncation and the sync of a rewrite in place (the
// process ends inside a write of the new content) leaves the file torn, and
// the synced backup copy of the old content whole.
TEST_F(SourceFileTest, KillDuringARewriteInPlaceLeavesTheBackupCopy) {
    const HomeHere home;
    const std::string old = rec("OLD1") + rec("OLD2") + rec("OLD3");
    write_file("PAGE.src", old);
    fill_document(4, "NEW");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        directory_takes_no_file();
        g_syncs = 0;
        g_file_layer.sync = counted_sync;
        g_file_layer.write = [](int fd, const void* data, size_t size) -> ssize_t {
            if (g_syncs == 0) return ::write(fd, data, size);
            static_cast<void>(::write(fd, data, 10));
            _exit(0);  // killed half-way: nothing after this runs
        };
        save("PAGE\rO");
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the write in place was never reached";
    EXPECT_EQ(read_file("PAGE.src"), rec("NEW1").substr(0, 10));
    const std::string copy = copy_in_home("PAGE.src", pid);
    EXPECT_EQ(read_file(copy), old);

    // Loading the torn page says where the old one is, until the next key.
    load("PAGE\r");
    EXPECT_EQ(line_text(1), rec("NEW1").substr(0, 10) + std::string(15, ' '));
    const std::string said = "Copie de secours : ~/" + backup_copy_name("PAGE.src", pid);
    EXPECT_EQ(screen_text(MESSAGE_ROW, MESSAGE_COL, static_cast<int>(said.size()) + 1), said + " ");
    EXPECT_TRUE(failure_message_shown());
    // A save of the page that succeeds removes the copies whose process is
    // gone, of this name only; a running process's copy stays.
    const std::string running = copy_in_home("PAGE.src", getpid());
    const std::string numbered = copy_in_home("PAGE.src", pid, 2);
    const std::string other = copy_in_home("OTHER.src", pid);
    for (const std::string& f : {running, numbered, other}) write_file(f, old);
    fill_document(2, "SAVED");
    save("PAGE\rO");
    EXPECT_EQ(read_file("PAGE.src"), rec("SAVED1") + rec("SAVED2"));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(numbered));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
    // Loaded again: no word of a copy whose process is gone, but the running
    // one is named.
    load("PAGE\r");
    EXPECT_NE(screen_text(MESSAGE_ROW, 0, SCREEN_COLS).find(backup_copy_name("PAGE.src", getpid())), std::string::npos);
    fs::remove(running);
    dismiss_failure_message();
    load("PAGE\r");
    EXPECT_EQ(screen_text(MESSAGE_ROW, 0, SCREEN_COLS), std::string(SCREEN_COLS, ' '));
}

// Two pages of one name in two folders: a copy that a killed save left of
// the other one is not named at this one's load and outlives its save,
// which removes this one's own. A copy without a folder's key (made before
// copies had one) may be of either page: named at both loads, removed by
// neither save.
TEST_F(SourceFileTest, BackupCopiesBelongToTheFileOfTheirFolder) {
    const HomeHere home;
    fs::create_directory("elsewhere");
    write_file("PAGE.src", rec("HERE"));
    write_file("elsewhere/PAGE.src", rec("THERE"));
    const pid_t gone = ended_process();
    const pid_t gone_there = ended_process();
    const std::string own = copy_in_home("PAGE.src", gone);
    const std::string others = copy_in_home("elsewhere/PAGE.src", gone_there);
    ASSERT_NE(own, others);
    write_file(own, rec("OLD HERE"));
    write_file(others, rec("OLD THERE"));
    const std::string blank(SCREEN_COLS, ' ');
    const auto said_at_load = [](const std::string& keys) {
        load(keys);
        std::string said = screen_text(MESSAGE_ROW, MESSAGE_COL, SCREEN_COLS - MESSAGE_COL);
        said.erase(said.find_last_not_of(' ') + 1);
        dismiss_failure_message();
        return said;
    };
    EXPECT_EQ(said_at_load("PAGE\r"), "Copie de secours : ~/" + backup_copy_name("PAGE.src", gone));
    fill_document(2, "SAVED");
    save("PAGE\rO");
    EXPECT_EQ(read_file("PAGE.src"), rec("SAVED1") + rec("SAVED2"));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(read_file(others), rec("OLD THERE"));
    load("PAGE\r");
    EXPECT_EQ(screen_text(MESSAGE_ROW, 0, SCREEN_COLS), blank);
    EXPECT_EQ(said_at_load("elsewhere/PAGE\r"),
              "Copie de secours : ~/" + backup_copy_name("elsewhere/PAGE.src", gone_there));

    fs::remove(others);
    const std::string folderless = "vtxed-backup-" + std::to_string(gone) + "-PAGE.src";
    write_file("home/" + folderless, rec("OLD ONE"));
    for (const char* folder : {"", "elsewhere/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(said_at_load(std::string(folder) + "PAGE\r"), "Copie de secours : ~/" + folderless);
        fill_document(2, "SAVED");
        save(std::string(folder) + "PAGE\rO");
        EXPECT_EQ(read_file(std::string(folder) + "PAGE.src"), rec("SAVED1") + rec("SAVED2"));
        EXPECT_EQ(read_file("home/" + folderless), rec("OLD ONE"));
    }
}

TEST_F(SourceFileTest, FailureMessageStaysUntilTheNextKeyWhichActsAsUsual) {
    const HomeHere home;  // where the backup copy stays
    write_file("PAGE.src", rec("OLD"));
    directory_takes_no_file();
    g_written = 0;
    g_failures_left = 1;
    g_file_layer.write = write_fails_once;
    set_line(1, "CR");
    set_line(2, "CB");  // 50 bytes to write: the write fails after 30
    g_edit.last_line = 2;
    headless_push_keys(std::string("\0D", 2) + "PAGE\rO");
    headless_push_keys("x");
    command_loop();  // the keys run out: Escape
    EXPECT_EQ(screen_text(MESSAGE_ROW, 0, SCREEN_COLS), std::string(SCREEN_COLS, ' '));
    EXPECT_EQ(line_text(1).substr(0, 1), "X");
    EXPECT_FALSE(failure_message_shown());
    reset_file_layer();
    EXPECT_EQ(read_file("PAGE.src"), rec("OLD"));
}

// A save removes the temporary files that a process killed half-way left in
// the target's directory, and only those.
TEST_F(SourceFileTest, SaveRemovesTemporaryFilesWhoseProcessHasEnded) {
    fs::create_directory("sub");
    const std::string gone = std::to_string(ended_process());
    const std::string running = std::to_string(getppid());
    struct Entry {
        std::string name;
        bool kept;
    } entries_before[] = {
        {"sub/.vtxed-" + gone + "-Zz09aB", false},
        {"sub/.vtxed-" + running + "-Zz09aB", true},       // its process still runs
        {"sub/.vtxed-" + std::to_string(getpid()) + "-Zz09aB", true},
        {"sub/.vtxed-Zz09aB", true},                        // no process id in the name
        {"sub/.vtxed-" + gone + "-Zz09aBc", true},
        {"sub/image.cod.tmp-" + gone + "-Zz09aB", true},   // F7's, left to the next F7
        {".vtxed-" + gone + "-Zz09aB", true},              // another directory
    };
    for (const Entry& e : entries_before) write_file(e.name, "x");
    fill_document(2, "NEW");
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        reset_file_layer();
        if (!unnamed) g_file_layer.open_anonymous = [](const char*, mode_t) { errno = EOPNOTSUPP; return -1; };
        fs::remove("sub/PAGE.src");
        save("sub/PAGE\r");
        EXPECT_EQ(read_file("sub/PAGE.src"), rec("NEW1") + rec("NEW2"));
        std::set<std::string> expected{"sub", "sub/PAGE.src"};
        for (const Entry& e : entries_before)
            if (e.kept) expected.insert(e.name);
        EXPECT_EQ(entries(), expected);
    }
    EXPECT_EQ(headless_beeps(), 0);
}

TEST_F(SourceFileTest, FileSizeLimitStopsTheSaveHalfWay) {
    // A real failing write: the process may write no file past 100 bytes, so
    // the 250 bytes of the new content break off after the first 100.
    const std::string old = rec("OLD1") + rec("OLD2") + rec("OLD3");
    write_file("PAGE.src", old);
    fill_document(10, "NEW");
    struct rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 100;
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    save("PAGE\rO");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(read_file("PAGE.src"), old);
    EXPECT_EQ(entries(), std::set<std::string>{"PAGE.src"});
}

TEST_F(SourceFileTest, TargetThisUserMayNotWriteKeepsItsBytes) {
    // Root passes every permission check, so the save runs in a child process
    // under an unprivileged user id. Its exit status is its beep count.
    fs::permissions(".", fs::perms(0755));
    fs::create_directory("ro");
    write_file("ro/PAGE.src", rec("OLD"));
    fs::permissions("ro/PAGE.src", fs::perms(0666));
    fs::permissions("ro", fs::perms(0555));  // the file may be written, its directory not
    fs::create_directory("rw");
    write_file("rw/LOCKED.src", rec("OLD"));
    fs::permissions("rw/LOCKED.src", fs::perms(0444));  // the directory may be written, the file not
    fs::permissions("rw", fs::perms(0777));
    fill_document(3, "NEW");
    const std::string fresh = rec("NEW1") + rec("NEW2") + rec("NEW3");
    struct Case {
        const char* typed;
        int beeps;
        std::string content;
    } cases[] = {
        // No temporary file can be made there: the file is written in place.
        {"ro/PAGE", 0, fresh},
        {"rw/LOCKED", 1, rec("OLD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
            save(std::string(c.typed) + "\rO");
            _exit(headless_beeps());
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot drop privileges here";
        EXPECT_EQ(WEXITSTATUS(status), c.beeps);
        EXPECT_EQ(read_file(std::string(c.typed) + ".src"), c.content);
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"ro", "ro/PAGE.src", "rw", "rw/LOCKED.src"}));
    fs::permissions("ro", fs::perms(0755));
}

TEST_F(SourceFileTest, ReplacedFileKeepsItsPermissionBits) {
    struct Case {
        mode_t old_mode;  // 0: no file before
        mode_t umask_value;
        mode_t mode_after;
    } cases[] = {{0640, 022, 0640}, {0604, 077, 0604}, {0755, 022, 0755}, {0, 022, 0644}, {0, 077, 0600}};
    fill_document(2, "NEW");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.old_mode) + " " + std::to_string(c.umask_value));
        fs::remove("PAGE.src");
        if (c.old_mode != 0) {
            write_file("PAGE.src", rec("OLD"));
            ASSERT_EQ(chmod("PAGE.src", c.old_mode), 0);
        }
        umask(c.umask_value);
        save(c.old_mode != 0 ? "PAGE\rO" : "PAGE\r");
        EXPECT_EQ(read_file("PAGE.src"), rec("NEW1") + rec("NEW2"));
        EXPECT_EQ(mode_of("PAGE.src"), c.mode_after);
    }
}

TEST_F(SourceFileTest, ReplacedFileKeepsItsOwnerWherePermitted) {
    write_file("PAGE.src", rec("OLD"));
    if (chown("PAGE.src", 65534, 65534) != 0) GTEST_SKIP() << "only a privileged process may give a file away";
    fill_document(1, "NEW");
    save("PAGE\rO");
    struct stat st{};
    ASSERT_EQ(stat("PAGE.src", &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(read_file("PAGE.src"), rec("NEW1"));
}

TEST_F(SourceFileTest, SymbolicLinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory("sub");
    struct Case {
        const char* what;
        std::string link, points_to, replaced;  // link name, its target, the file that gets the records
        std::string keys;
    } cases[] = {
        {"link", "link.src", "real.src", "real.src", "link\rO"},
        {"relative link in a directory", "sub/link.src", "../real.src", "real.src", "sub/link\rO"},
        {"absolute link", "abs.src", "", "real.src", "abs\rO"},
        {"chain of links", "a.src", "link.src", "real.src", "a\rO"},
        {"dangling link", "new.src", "sub/made.src", "sub/made.src", "new\r"},
    };
    fill_document(2, "NEW");
    write_file("real.src", rec("OLD"));
    fs::permissions("real.src", fs::perms(0640));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = c.points_to.empty() ? (fs::current_path() / "real.src").string() : c.points_to;
        fs::create_symlink(target, c.link);
        write_file("real.src", rec("OLD"));
        save(c.keys);
        EXPECT_EQ(headless_beeps(), 0);
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link).string(), target);
        EXPECT_EQ(read_file(c.replaced), rec("NEW1") + rec("NEW2"));
        EXPECT_EQ(headless_pending_keys(), 0);
    }
    EXPECT_EQ(mode_of("real.src"), 0640u);
    // Nothing but the links and the files they lead to.
    EXPECT_EQ(entries(), (std::set<std::string>{"sub", "sub/link.src", "sub/made.src", "link.src", "abs.src", "a.src",
                                                "new.src", "real.src"}));
}

TEST_F(SourceFileTest, LinkLoopAndNonFilesAreRefused) {
    fs::create_symlink("loop.src", "loop.src");
    fs::create_directory("DIR.src");
    fill_document(2, "NEW");
    save("loop\r");
    save("DIR\rO");
    EXPECT_EQ(headless_beeps(), 2);
    EXPECT_TRUE(fs::is_symlink("loop.src"));
    EXPECT_TRUE(fs::is_empty("DIR.src"));
    EXPECT_EQ(entries(), (std::set<std::string>{"loop.src", "DIR.src"}));
}

// Every errno a save or a load can meet is said in French, none as a number.
TEST_F(SourceFileTest, EveryErrorHasAPhraseAndNoNumber) {
    const std::string fallback = error_reason(-1);
    for (int err = 1; err < 134; ++err) {
        const std::string phrase = error_reason(err);
        EXPECT_FALSE(phrase.empty());
        EXPECT_EQ(phrase.find_first_of("0123456789"), std::string::npos) << err << ": " << phrase;
    }
    for (const int err : {ELOOP, ENAMETOOLONG, EISDIR, ENOSPC, EDQUOT, EROFS, EACCES, ENOENT, EIO, ENOTDIR, EFBIG,
                          EXDEV, EMLINK, EMFILE, ENOMEM, EINVAL, EPERM, ETXTBSY, ENXIO})
        EXPECT_NE(error_reason(err), fallback) << err;
    // F10 onto a link loop.
    fs::create_symlink("loop.src", "loop.src");
    fill_document(1, "NEW");
    save("loop\r");
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(screen_text(MESSAGE_ROW, 10, 37), cp437_from_utf8("Écriture impossible : boucle de liens"));
}

// F10 onto the document's own file that another program changed since F9 (or
// the last F10) read or wrote it asks the question that says so; any other
// existing file gets the usual one.
TEST_F(SourceFileTest, FileChangedOnDiskSinceItWasReadSaysSo) {
    const std::string changed = cp437_from_utf8(" Fichier modifié depuis sa lecture : écraser ?");
    struct Case {
        const char* what;
        void (*meanwhile)();  // what happens to the files between the load and the save
        const char* save_as;
        bool says_changed;
    } cases[] = {
        {"nothing", [] {}, "PAGE", false},
        {"new content", [] { write_file("PAGE.src", rec("OTHER") + rec("PROGRAM")); }, "PAGE", true},
        {"same size, new time",
         [] {
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, "PAGE.src", times, 0), 0);
         },
         "PAGE", true},
        {"replaced by another file",
         [] {
             write_file("NEW.tmp", read_file("PAGE.src"));
             const struct stat before = [] { struct stat st{}; stat("PAGE.src", &st); return st; }();
             const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, "NEW.tmp", times, 0), 0);
             fs::rename("NEW.tmp", "PAGE.src");
         },
         "PAGE", true},
        {"another file changed", [] { write_file("OTHER.src", rec("X")); }, "OTHER", false},
        {"the file saved last, unchanged", [] { save("OTHER\rO"); }, "OTHER", false},
        {"the file saved last, changed since",
         [] {
             save("OTHER\rO");
             write_file("OTHER.src", rec("X"));
         },
         "OTHER", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("PAGE.src", rec("OLD1") + rec("OLD2"));
        write_file("OTHER.src", rec("OTHER"));
        load("PAGE\r");
        ASSERT_EQ(line_text(1), rec("OLD1"));
        c.meanwhile();
        // The row as the answer is read: "n" keeps the file; a save answered
        // "o" then writes it.
        const std::string before = read_file(std::string(c.save_as) + ".src");
        const std::string keys = std::string(c.save_as) + "\rn";
        g_script.assign(keys.begin(), keys.end());
        g_pictures.clear();
        console_set_backend(&kPictureConsole);
        save_source_file();
        headless_console_install();
        ASSERT_FALSE(g_pictures.empty());
        const std::string asked = g_pictures.back().chars.substr(10, 46);
        if (c.says_changed)
            EXPECT_EQ(asked, changed);
        else
            EXPECT_EQ(asked.substr(0, 30), OVERWRITE) << asked;
        EXPECT_EQ(read_file(std::string(c.save_as) + ".src"), before);
        save(std::string(c.save_as) + "\rO");
        EXPECT_EQ(read_file(std::string(c.save_as) + ".src"), rec("OLD1") + rec("OLD2"));
        EXPECT_EQ(headless_beeps(), 0);
    }
}
