#pragma once
// Source lines compiled as a page, for the tests of what writes lines (the
// import, the painter's drawings).
#include <cstdint>
#include <vector>

#include "compiler/import.h"

// Compiles lines 1..N of a fresh headless document with the whole-page pass
// and returns the codes sent. Every line must be recognised: `what` names a
// line in the failure ("an imported line").
std::vector<uint8_t> compile_fresh_page(const std::vector<SourceLine>& lines, const char* what);
