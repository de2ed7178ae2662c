// What the lines of a page draw: the line that last changed each cell, and
// the cells the line under the cursor changes.
#include "compiler/line_cells.h"

#include <string>
#include <vector>

#include "support/editor_fixture.h"

namespace {
class LineCellsTest : public EditorTest {
protected:
    static void page(const std::vector<std::string>& lines) {
        blank_document();
        for (size_t i = 0; i < lines.size(); ++i) set_line(static_cast<int>(i) + 1, lines[i]);
    }
};

TEST_F(LineCellsTest, EachCellNamesTheLineThatLastChangedIt) {
    page({"POS 01 01", "\"AB\"", "POS 01 02", "\"C\"", "POS 03 05", "(", "\"X\"", ")02", "POS 01 01", "\"A\""});
    const CellLines m = page_cell_lines(g_lines, 1, 10);
    EXPECT_EQ(m.line[1][0], 2);  // A, written again as it was by line 10
    EXPECT_EQ(m.line[1][1], 4);  // C over B
    EXPECT_EQ(m.line[1][2], 0);
    // Line 7 and the two passes of its end marker: XXX, each X line 7's.
    EXPECT_EQ(m.line[3][4], 7);
    EXPECT_EQ(m.line[3][5], 7);
    EXPECT_EQ(m.line[3][6], 7);
    EXPECT_EQ(m.line[3][7], 0);
    int owned = 0;
    for (const auto& row : m.line)
        for (int16_t l : row) owned += l != 0;
    EXPECT_EQ(owned, 5);
    // The lines compiled are only those asked for.
    EXPECT_EQ(page_cell_lines(g_lines, 1, 3).line[1][1], 2);
}

// A zone attribute's delimiter changes the cells after it on its row: they
// show on another background.
TEST_F(LineCellsTest, ADelimiterChangesTheZoneAfterIt) {
    page({"POS 02 01", "\"abc\"", "POS 02 02", "FB", "VALIDE"});
    const CellLines m = page_cell_lines(g_lines, 1, 5);
    EXPECT_EQ(m.line[2][0], 2);
    EXPECT_EQ(m.line[2][1], 5);  // the delimiter over b
    EXPECT_EQ(m.line[2][2], 5);  // c, now on blue
    // The cleared cells after it are mosaic blanks, which carry their own
    // background: the zone does not reach them.
    EXPECT_EQ(m.line[2][3], 0);
}

TEST_F(LineCellsTest, CellsTheLineChangesOnThePageAboveIt) {
    page({"POS 01 01", "\"AB\"", "POS 01 01", "\"AX\"", "(", "\"Y\"", ")02"});
    auto cells = [](int n) {
        std::vector<int> out;
        const CellSet s = line_changed_cells(g_lines, n);
        for (size_t i = 0; i < s.size(); ++i)
            if (s.test(i)) out.push_back(static_cast<int>(i));
        return out;
    };
    EXPECT_EQ(cells(2), (std::vector<int>{40, 41}));  // row 01, columns 1 and 2
    EXPECT_EQ(cells(4), (std::vector<int>{41}));      // A was there already
    EXPECT_TRUE(cells(1).empty());                    // a positioning draws nothing
    // The end marker's two passes write two more Y after line 6's.
    EXPECT_EQ(cells(7), (std::vector<int>{43, 44}));
    EXPECT_EQ(g_repeat.loop_start_line, 0) << "the editor's repeat state is not used";
    EXPECT_TRUE(sent().empty());
}
}  // namespace

// A line that downloads a glyph again changes every cell drawn from it: they
// show the new dots. Lines of text carry the download's bytes as they are.
TEST_F(LineCellsTest, ALineThatDownloadsAGlyphAgainChangesItsCells) {
    // The 14 data bytes of a glyph whose 10 rows are all `row`.
    auto glyph = [](uint8_t row) {
        std::string bits, out;
        for (int r = 0; r < 10; ++r)
            for (int b = 7; b >= 0; --b) bits += (row >> b) & 1 ? '1' : '0';
        bits += "0000";
        for (size_t i = 0; i < bits.size(); i += 6) out += static_cast<char>(0x40 + std::stoi(bits.substr(i, 6), nullptr, 2));
        return out;
    };
    const std::string start = "\x1f\x23" "A" "\x30";  // US 0x23: the glyph of code A follows
    page({"POS 01 01", "\"" + start + glyph(0xF0) + "\"", "\"\x1b\x28\x20\x42" "A\"",  // G'0 chosen, A drawn
          "\"" + start + glyph(0x0F) + "\"", "\"" + start + glyph(0x0F) + "\""});
    const CellLines m = page_cell_lines(g_lines, 1, 5);
    EXPECT_EQ(m.line[1][0], 4);  // other dots; line 5 downloads the same again
    auto cell_count = [](int n) { return line_changed_cells(g_lines, n).count(); };
    EXPECT_EQ(cell_count(3), 1u);
    EXPECT_EQ(cell_count(4), 1u);
    EXPECT_EQ(cell_count(5), 0u);
}
