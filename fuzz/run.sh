#!/bin/bash
# Runs every libFuzzer target of a VTXED_FUZZ build for a set time each.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
# The seed corpus fuzz/corpus/NAME_fuzz is read, never written; what the run
# finds goes to BUILD_DIR/fuzz-corpus/NAME_fuzz, crashes to BUILD_DIR/fuzz-crashes.
# Exit status 1 when any target found a crash, a leak or a timeout.
set -u
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/fuzz-crashes"
status=0
for src in "$here"/*_fuzz.cpp; do
    name=$(basename "$src" .cpp)
    seeds="$here/corpus/$name"
    [ -d "$seeds" ] || { echo "no seed corpus $seeds" >&2; status=1; continue; }
    exe="$build/fuzz/$name"
    [ -x "$exe" ] || { echo "missing $exe" >&2; status=1; continue; }
    work="$build/fuzz-corpus/$name"
    mkdir -p "$work"
    # Real pages run to kilobytes: the terminal's target takes inputs up to
    # 64 KiB from the start, without the slow growth of the length limit.
    lengths=(-max_len=32768)
    [ "$name" = videotex_fuzz ] && lengths=(-max_len=65536 -len_control=0)
    echo "== $name, ${seconds}s"
    if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${lengths[@]}" \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-crashes/$name-" "$work" "$seeds" \
        >"$build/fuzz-$name.log" 2>&1; then
        echo "FAILED: $name (see $build/fuzz-$name.log)"
        tail -30 "$build/fuzz-$name.log"
        status=1
    else
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)|cov:' "$build/fuzz-$name.log" | tail -3
    fi
done
exit $status
