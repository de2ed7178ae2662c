#pragma once
// vtxsrc's service verbs: `service check DIR` and `service build DIR -o OUT`.
// Messages go to `err`, the summary to `out`; the result is an exit status
// (vtxsrc.h).
#include <cstdio>

int vtxsrc_service_check(const char* dir, std::FILE* out, std::FILE* err);
// Every page as OUT/NAME.vdt (packed and proven with `pack`), the links as
// OUT/service.json; nothing is written unless the service checks clean and
// every page compiles.
int vtxsrc_service_build(const char* dir, const char* out_dir, bool pack, int baud, std::FILE* out, std::FILE* err);
