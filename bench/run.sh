#!/usr/bin/env bash
# Runs every benchmark against the build in $1 and prints one table.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
echo "== compile speed (no pacing)"
"$build/bench/compile_bench" --benchmark_counters_tabular=true
