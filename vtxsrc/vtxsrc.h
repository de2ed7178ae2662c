#pragma once
// vtxsrc: the source language outside the editor. Each verb is one entry of
// the verb table in vtxsrc.cpp (name, usage, options it takes, the function
// that runs it), which the argument parser, the help text and the dispatch
// all read; a new verb is one more entry and its function.
//
// Exit status: 0 success, 1 any failure (a message names the file and, where
// there is one, the line), 2 bad use (a message and the usage line). Nothing
// is written on failure: a file goes through a temporary file and a rename,
// standard output receives the whole result or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "videotex/vtx_pack.h"

constexpr int VTXSRC_OK = 0;
constexpr int VTXSRC_FAILED = 1;
constexpr int VTXSRC_BAD_USE = 2;

// Runs vtxsrc with `argv[1..argc)` (argv[0] is not read); results go to
// `out`, messages to `err`. Every global instance of the editor's core it
// uses is reset first, so it may run more than once in a process.
int vtxsrc_run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// The rewrite the pack verb runs (vtx_pack). Tests put a faulty one here to
// see the verb's own check refuse what it returns.
using VtxsrcPackFn = VtxPacked (*)(const uint8_t* in, size_t n, VtxPackMode mode);
extern VtxsrcPackFn g_vtxsrc_pack;
