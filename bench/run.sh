#!/usr/bin/env bash
# Runs every benchmark against the build in $1 and prints one table (stdout);
# progress goes to stderr, the raw results to $1/bench-results/.
#
# The six line-pacing runs (End, F7 and Alt-F2 over pages of 1,200 and 12,000
# codes) take 10 s and 100 s of line time; End at 4800 and 9600 baud, 10 s
# each. They run in parallel, each in its
# own process, while the other benchmarks run: a paced send sleeps on the
# absolute monotonic clock until its byte has left the line, so the runs use
# almost no CPU and do not disturb one another; they are timed on the wall
# clock. VTXED_BENCH_LONG_CODES sets the size of the long page (12000; 0
# leaves the long runs out).
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
long=${VTXED_BENCH_LONG_CODES:-12000}

sizes=(1200)
[ "$long" != 0 ] && sizes+=("$long")
# Scratch space of the runs (code files, pictures), removed on every way out;
# an interrupted run takes its pacing runs with it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vtxed-bench-XXXXXX")
export TMPDIR="$scratch"
pids=()
trap 'rm -rf "$scratch"' EXIT
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; exit 130' INT TERM
for codes in "${sizes[@]}"; do
    for command in end f7 altf2; do
        "$build/bench/pacing_bench" "$command" "$codes" \
            >"$results/pacing-$command-$codes.json.part" 2>"$results/pacing-$command-$codes.err" &
        pids+=($!)
    done
done
# End at the faster speeds a terminal takes (Ctrl-F5, VTXED_COM1_SPEED): 10 s of line time each.
for baud in 4800 9600; do
    "$build/bench/pacing_bench" end "$baud" "$baud" \
        >"$results/pacing-end-$baud-$baud.json.part" 2>"$results/pacing-end-$baud-$baud.err" &
    pids+=($!)
done
echo "== line pacing: ${#pids[@]} runs in parallel, up to $(( (long > 1200 ? long : 1200) / 120 )) s" >&2

echo "== compile speed (Google Benchmark)" >&2
"$build/bench/compile_bench" --benchmark_out="$results/compile.json" --benchmark_out_format=json \
    >"$results/compile.txt" 2>&1 || echo "compile_bench failed: see $results/compile.txt" >&2

if [ -x "$build/bench/videotex_bench" ]; then
    echo "== videotex decoder and PNG renderer (Google Benchmark)" >&2
    "$build/bench/videotex_bench" --benchmark_out="$results/videotex.json" --benchmark_out_format=json \
        >"$results/videotex.txt" 2>&1 || echo "videotex_bench failed: see $results/videotex.txt" >&2
fi

echo "== packer: the example pages' image.cod, and the corpus when present" >&2
mkdir -p "$scratch/examples"
for src in examples/*.src; do
    "$build/vtxsrc" compile "$src" -o "$scratch/examples/$(basename "$src" .src).cod" 2>>"$results/pack.err" ||
        echo "cannot compile $src: see $results/pack.err" >&2
done
"$build/bench/pack_bench" --per-page "$scratch/examples" >"$results/pack-examples.json" 2>>"$results/pack.err" ||
    echo "pack_bench failed: see $results/pack.err" >&2
# Streams of 1 MB of the kinds that once made the packer slow or large.
"$build/bench/pack_bench" --growth 1048576 >"$results/pack-growth.json" 2>>"$results/pack.err" ||
    echo "pack_bench --growth failed: see $results/pack.err" >&2
corpus=${VTXED_CORPUS:-../shared/corpus}
[ -d "$corpus/pages" ] && corpus="$corpus/pages"
if [ -d "$corpus" ]; then
    "$build/bench/pack_bench" "$corpus" >"$results/pack-corpus.json" 2>>"$results/pack.err" ||
        echo "pack_bench failed on the corpus: see $results/pack.err" >&2
else
    echo "no corpus at $corpus: the packer is measured on the examples only" >"$results/pack-corpus.absent"
fi

echo "== the painter: key to frame, and its codes against the packer's redraw" >&2
"$build/bench/painter_bench" >"$results/painter.json" 2>"$results/painter.err" ||
    echo "painter_bench failed: see $results/painter.err" >&2

echo "== the editor's keys at 122x26 beside the built-in terminal, key to frame" >&2
"$build/bench/editor_bench" >"$results/editor.json" 2>"$results/editor.err" ||
    echo "editor_bench failed: see $results/editor.err" >&2

echo "== the undo history's resident memory against its bound" >&2
# It writes its two pages in the scratch directory.
history_bench=$(cd "$build" && pwd)/bench/history_bench
(cd "$scratch" && "$history_bench") >"$results/history.json" 2>"$results/history.err" ||
    echo "history_bench failed: see $results/history.err" >&2

echo "== keystrokes and start-up on a pseudo-terminal (vtxed, vim)" >&2
keys_args=(--vtxed "$build/vtxed" --out "$results/keys.json")
[ -x "$build/vtxview" ] && keys_args+=(--vtxview "$build/vtxview" --peak-rss "$build/bench/peak_rss")
python3 bench/keys_bench.py "${keys_args[@]}" 2>"$results/keys.err" || echo "keys_bench failed: see $results/keys.err" >&2

echo "== the preview as a picture, on a pseudo-terminal answering as a sixel terminal" >&2
python3 bench/picture_bench.py --vtxed "$build/vtxed" --out "$results/picture.json" 2>"$results/picture.err" ||
    echo "picture_bench failed: see $results/picture.err" >&2

echo "== waiting for the line-pacing runs" >&2
for pid in "${pids[@]}"; do wait "$pid" || true; done
for part in "$results"/pacing-*.json.part; do
    [ -s "$part" ] && mv "$part" "${part%.part}" || rm -f "$part"
done

echo >&2
python3 bench/report.py "$results" | tee "$results/table.md"

# The import over the real pages, when the corpus is beside the project
# (VTXED_CORPUS names another folder); a clone without it says so.
corpus=${VTXED_CORPUS:-../shared/corpus/pages}
echo
if [ -d "$corpus" ]; then
    echo "Import of the pages under $corpus (import, compile back, decode both):"
    "$build/bench/import_corpus" "$corpus" | tee "$results/import.txt" || echo "import_corpus: some pages differ" >&2
else
    echo "Import over real pages: no corpus at $corpus, not measured."
fi

# vtxview over the real pages: no crash, no failure, no run slower than 50 ms.
echo
if [ -d "$corpus" ] && [ -x "$build/vtxview" ]; then
    echo "vtxview over the pages under $corpus (each page in its own process, once per output):"
    "$build/bench/vtxview_corpus" "$build/vtxview" "$corpus" 2>"$results/vtxview_corpus.err" \
        | tee "$results/vtxview_corpus.txt" || echo "vtxview_corpus: some runs failed: see $results/vtxview_corpus.err" >&2
else
    echo "vtxview over real pages: no corpus at $corpus (or no vtxview), not measured."
fi
