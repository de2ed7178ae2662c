#pragma once
// Why a line earns three beeps: the rules of the line compiler read as
// patterns, and a sentence for a line that matches none of them.
#include <string>

// True when some rule of compile_line matches the 25-character working copy
// (the blank rule included), so that compiling it gives no beeps.
bool line_matches_a_rule(const unsigned char* work);

// For a working copy that matches no rule, why, in one English sentence
// without a full stop: "unknown keyword XYZ", "CR is followed by 'X' at
// position 2: a keyword stands alone in positions 0-9", "keywords are upper
// case: cr is not CR" ... Empty for a line that some rule matches.
std::string explain_line(const unsigned char* work);
