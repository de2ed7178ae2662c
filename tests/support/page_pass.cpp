/*
 * Loads source lines into a freshly reset editor, runs the page pass over them and hands back what
 * the recording line captured.
 */
#include "support/page_pass.h"

#include <gtest/gtest.h>

#include <string>

#include "output/page_commands.h"
#include "support/editor_fixture.h"

std::vector<uint8_t> compile_fresh_page(const std::vector<SourceLine>& lines, const char* what) {
    EditorTest::reset_headless_editor();
    for (size_t i = 0; i < lines.size(); ++i)
        EditorTest::set_line(static_cast<int>(i) + 1, std::string(lines[i].begin(), lines[i].end()));
    g_edit.last_line = static_cast<int16_t>(lines.size() + 1);
    const PagePassResult r = run_page_pass(PagePass{1, static_cast<int>(lines.size()), nullptr, nullptr, nullptr});
    // Not fatal: the codes sent are still returned after a line went unmatched.
    EXPECT_EQ(r.unmatched, 0) << what << " was not recognised";
    return g_recording.sent;
}
