// The editor's key table against what the README says of the keys.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/scan_codes.h"
#include "console/text_console.h"
#include "editor/key_table.h"

namespace {

// The first column of each row of the README's table of keys.
std::vector<std::string> readme_key_column() {
    // A file that cannot be opened gives no lines and so an empty list, which the caller catches
    // by its check on the number of rows.
    std::ifstream in(std::string(VTXED_SOURCE_DIR) + "/README.md");
    std::vector<std::string> rows;
    std::string line;
    bool in_keys = false;
    while (std::getline(in, line)) {
        // Each second-level heading switches collecting on or off. A "###" heading does not match,
        // so subsections stay within the section they belong to.
        if (line.rfind("## ", 0) == 0) in_keys = line == "## Keys";
        if (!in_keys || line.rfind("| ", 0) != 0) continue;
        // Skips the "| " and stops before the next " |": in "| F1 | Help |" the end is found at 4,
        // so two characters from position 2 give "F1".
        const std::string first = line.substr(2, line.find(" |", 2) - 2);
        if (first == "Key" || first.find("---") != std::string::npos) continue;
        rows.push_back(first);
    }
    return rows;
}

// The key names in a cell such as "Ctrl-W (or Alt-F7) / Alt-W".
std::vector<std::string> key_names(const std::string& cell) {
    // An arrow takes several bytes in UTF-8, none equal to an ASCII separator, so the loop below
    // gathers it whole and can look it up here.
    static const std::map<std::string, std::string> arrows = {{"↑", "Up"}, {"↓", "Down"}, {"←", "Left"}, {"→", "Right"}};
    std::vector<std::string> names;
    std::string word;
    // Runs one step past the end, where a made-up space flushes the last word. The example above
    // gives Ctrl-W, Alt-F7 and Alt-W, with "or" left out.
    for (size_t i = 0; i <= cell.size(); ++i) {
        const char c = i < cell.size() ? cell[i] : ' ';
        if (c != ' ' && c != '(' && c != ')' && c != ',' && c != '/') {
            word += c;
            continue;
        }
        if (!word.empty() && word != "or") names.push_back(arrows.count(word) ? arrows.at(word) : word);
        word.clear();
    }
    return names;
}

// Holds pointers to the bindings in the table, not copies, so that a test can compare them by
// address. Slots without a name are unused and skipped.
std::map<std::string, const KeyBinding*> bindings_by_name() {
    std::map<std::string, const KeyBinding*> by_name;
    for (const KeyRow& row : key_rows())
        for (const KeyBinding& b : row.keys)
            if (b.name != nullptr) by_name[b.name] = &b;
    return by_name;
}

TEST(KeyTable, EveryReadmeKeyRowNamesBoundKeys) {
    const std::vector<std::string> rows = readme_key_column();
    // Without this check, a renamed heading or a moved file would leave the loop nothing to do and
    // the test would pass.
    ASSERT_GT(rows.size(), 20u) << "the README's table of keys was not found";
    const auto by_name = bindings_by_name();
    for (const std::string& row : rows) {
        if (row.rfind("letters", 0) == 0) {
            // Typing: no printable byte is bound to a command.
            for (int k = 0x20; k < 0x100; ++k) EXPECT_EQ(find_key_binding(k), nullptr) << k;
            continue;
        }
        const std::vector<std::string> names = key_names(row);
        EXPECT_FALSE(names.empty()) << row;
        for (const std::string& name : names) {
            const auto it = by_name.find(name);
            ASSERT_NE(it, by_name.end()) << "README row '" << row << "' names " << name << ", which the table lacks";
            // Only Ctrl-Z has no command: the console takes it (job control).
            if (name != "Ctrl-Z") {
                // Compares addresses: looking up the key code must lead back to the very entry
                // that carries this name, not to another one with the same command.
                EXPECT_EQ(find_key_binding(it->second->key), it->second) << name;
            }
        }
    }
}

TEST(KeyTable, EachKeyIsBoundOnceAndAltDigitsDoWhatAltFDoes) {
    std::set<int> keys;
    std::set<std::string> names;
    for (const KeyRow& row : key_rows()) {
        // Slot 0 has to be in use; later slots of a row may be empty and are passed over below.
        ASSERT_NE(row.keys[0].name, nullptr) << row.label << " binds no key";
        for (const KeyBinding& b : row.keys) {
            if (b.name == nullptr) continue;
            EXPECT_TRUE(keys.insert(b.key).second) << b.name << " is bound twice";
            EXPECT_TRUE(names.insert(b.name).second) << b.name << " is named twice";
        }
    }
    // Alt-1 .. Alt-9, Alt-0 give the commands of Alt-F1 .. Alt-F10, where those are bound.
    for (int n = 1; n <= 10; ++n) {
        // n = 10 pairs Alt-F10 with digit 0 through n % 10. Either both keys are bound or neither
        // is, and the ASSERT on that keeps `digit` from being read when null.
        const KeyBinding* f = find_key_binding(EXTENDED_KEY + kScanCodes[K_F1 + n - 1].alt);
        const KeyBinding* digit = find_key_binding(EXTENDED_KEY + alt_digit_scan(n % 10));
        ASSERT_EQ(f == nullptr, digit == nullptr) << "Alt-" << n % 10;
        if (f != nullptr) {
            EXPECT_EQ(f->command, digit->command) << "Alt-" << n % 10;
        }
    }
}

// Walks the text line by line and matches the lines that open a row with the table in order; a
// line starting with 15 spaces continues the row before it.
TEST(KeyTable, HelpHasOneLinePerRowAndIndentsTheRest) {
    const std::string help = key_help_text();
    size_t rows = 0, continued = 0;
    for (size_t at = 0; at < help.size();) {
        // The last line needs its newline too, or the search fails here.
        const size_t end = help.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = help.substr(at, end - at);
        if (line.rfind(std::string(15, ' '), 0) == 0) {
            ++continued;
        } else {
            ASSERT_LT(rows, key_rows().size()) << line;
            const std::string label = key_rows()[rows].label;
            EXPECT_EQ(line.rfind("  " + label + " ", 0), 0u) << line;
            // The search starts right behind the label, so this finds where the description
            // begins: at column 15 or later, in line with the continued lines.
            EXPECT_GE(line.find_first_not_of(' ', 2 + label.size()), 15u) << line;
            ++rows;
        }
        EXPECT_LE(line.size(), 80u) << line;
        at = end + 1;
    }
    EXPECT_EQ(rows, key_rows().size());
    // Makes sure the branch for continued lines was really exercised.
    EXPECT_GT(continued, 0u);
}

}  // namespace
