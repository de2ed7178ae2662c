/*
 * Puts the global editor state into a known condition for a test, then lets the test write source
 * lines and read them, or the drawn screen, back as strings.
 */
#include "support/editor_fixture.h"

#include "editor/screen_view.h"

void EditorTest::reset_headless_editor() {
    reset_all_state();
    headless_console_install();
    recording_line_install();
}

void EditorTest::set_line(int n, const std::string& text) {
    unsigned char* s = line_slot(n);
    // A null slot ends this helper only; the calling test goes on.
    ASSERT_NE(s, nullptr);
    // Longer text is cut at LINE_TEXT.
    for (int i = 0; i < LINE_TEXT; ++i)
        s[i] = static_cast<unsigned char>(i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : ' ');
}

std::string EditorTest::line_text(int n) {
    std::string out;
    for (int i = 0; i < LINE_TEXT; ++i) out.push_back(static_cast<char>(line_char(n, i)));
    return out;
}

std::string EditorTest::screen_text(int row, int col, int len) {
    draw_screen();
    std::string out;
    for (int c = col; c < col + len; ++c) out.push_back(static_cast<char>(char_at(row, c)));
    return out;
}
