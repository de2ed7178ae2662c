// The lines to look at (not understood, suspect) and Alt-N, which goes from
// one to the next with its reason on the message row.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "editor/history.h"
#include "editor/problem_lines.h"
#include "support/editor_fixture.h"

namespace {

class ProblemLinesTest : public EditorTest {
protected:
    static void page(const std::vector<std::string>& lines) {
        program_start();
        for (size_t i = 0; i < lines.size(); ++i) set_line(static_cast<int>(i) + 1, lines[i]);
        g_edit.last_line = static_cast<int16_t>(lines.size());
        note_document_unchanged();
        reset_history();
    }
    // The message row as UTF-8, spaces around it cut.
    static std::string said() {
        std::string row = cp437_to_utf8(screen_text(MESSAGE_ROW, 0, 80));
        row.erase(row.find_last_not_of(' ') + 1);
        return row.erase(0, row.find_first_not_of(' '));
    }
};

TEST_F(ProblemLinesTest, ListsTheLinesNotUnderstoodAndTheSuspectOnesInOrder) {
    page({"CR", "XX", "", "POS 05 41", "\"texte\"", "cnx", "REP 64", "  commentaire"});
    std::vector<std::pair<int, std::string>> got;
    for (const ProblemLine& p : problem_lines(g_lines, 8, g_repeat)) got.emplace_back(p.line, p.reason);
    const std::vector<std::pair<int, std::string>> want = {
        {2, "mot-clé inconnu"},
        {4, "colonne 41 hors de l'écran"},
        {6, "texte sans guillemet en tête"},
        {7, "nombre 64 hors de 01-63"},
    };
    EXPECT_EQ(got, want);
    EXPECT_TRUE(problem_lines(g_lines, 1, g_repeat).empty()) << "only lines 1..last";
}

TEST_F(ProblemLinesTest, AltNStepsThroughThemFromTheCursorAndWraps) {
    std::vector<std::string> lines(300, "CR");
    lines[1] = "XX";         // line 2
    lines[3] = "POS 05 41";  // line 4
    lines[299] = "cnx";      // line 300
    page(lines);
    struct Step {
        int line;
        const char* said;
    } steps[] = {
        {2, "ligne 2 : mot-clé inconnu (1/3)"},
        {4, "ligne 4 : colonne 41 hors de l'écran (2/3)"},
        {300, "ligne 300 : texte sans guillemet en tête (3/3)"},
        {2, "ligne 2 : mot-clé inconnu (1/3)"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.said);
        go_to_next_problem();
        EXPECT_EQ(g_edit.current_line, s.line);
        EXPECT_EQ(g_edit.line_pos, 0);
        EXPECT_LE(g_edit.top_line, s.line);
        EXPECT_GE(g_edit.top_line + WINDOW_ROWS - 1, s.line) << "the window shows the line";
        EXPECT_EQ(screen_text(g_edit.cursor_row, WINDOW_LEFT, 3), line_text(s.line).substr(0, 3));
        EXPECT_EQ(said(), s.said);
    }
    EXPECT_EQ(headless_beeps(), 0);
    // The cursor put on a line to look at by another key: Alt-N names that
    // line first.
    show_edit_line(4, 3);
    go_to_next_problem();
    EXPECT_EQ(g_edit.current_line, 4);
    EXPECT_EQ(said(), "ligne 4 : colonne 41 hors de l'écran (2/3)");
    // From a line between them: the next one.
    show_edit_line(100, 0);
    go_to_next_problem();
    EXPECT_EQ(g_edit.current_line, 300);
}

TEST_F(ProblemLinesTest, AltNThroughTheKeysChangesNothingAndSendsNothing) {
    page({"CR", "XX"});
    const size_t sent_before = sent().size();
    g_edit.quit_requested = false;
    headless_push_scan(SCAN_ALT_N);
    command_loop();
    EXPECT_EQ(g_edit.current_line, 2);
    EXPECT_EQ(history_undo_depth(), 0u);
    EXPECT_FALSE(document_changed());
    EXPECT_EQ(sent().size(), sent_before);
    // Every line understood and none suspect: one beep, and the row says so.
    page({"CR", "EFFACE", "\"texte\""});
    headless_clear_beeps();
    show_edit_line(2, 0);
    go_to_next_problem();
    EXPECT_EQ(headless_beeps(), 1);
    EXPECT_EQ(g_edit.current_line, 2);
    EXPECT_EQ(said(), "Aucune ligne non comprise ni suspecte");
}

}  // namespace
