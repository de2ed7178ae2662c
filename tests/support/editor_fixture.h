#pragma once
// A headless editor for tests: every global reset, the headless console and
// the recording line installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless_console.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_store.h"
#include "output/output_channel.h"
#include "output/recording_line.h"

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override { reset_headless_editor(); }

public:
    static void reset_headless_editor();
    // Writes `text` into positions 0.. of line n, the rest of positions 0..24 spaces.
    static void set_line(int n, const std::string& text);
    // Positions 0..24 of line n, trailing spaces kept.
    static std::string line_text(int n);
    // Characters of screen row `row`, columns [col, col + len), of the frame
    // drawn from the state as it now stands.
    static std::string screen_text(int row, int col, int len);
    static std::vector<uint8_t> sent() { return g_recording.sent; }
};
