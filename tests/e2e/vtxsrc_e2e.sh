#!/bin/bash
# vtxsrc (built beside vtxed) as a program: its exit statuses, compile of the
# example pages against a replay of their codes in vtxview, list and records
# through a pipe, import of their codes compiled back, pack of their codes
# shown again by vtxview, and the messages on standard error.
# Usage: vtxsrc_e2e.sh path/to/vtxed
set -u
export LC_ALL=C.UTF-8
BIN=$(dirname "$(realpath "$1")")
SRC=$BIN/vtxsrc
VIEW=$BIN/vtxview
EXAMPLES=$(cd "$(dirname "$0")/../../examples" && pwd)
E2E_NAME=vtxsrc
. "$(dirname "$0")/lib.sh"
[ -x "$SRC" ] || fail "no vtxsrc next to vtxed: $SRC"
cd "$WORK" || exit 1

status_of() { "$SRC" "$@" >out.bin 2>err.txt; echo $?; }

[ "$(status_of --help)" = 0 ] || fail "--help: not 0"
grep -q '^  vtxsrc compile PAGE.src' out.bin || fail "--help lacks compile"
[ "$(status_of)" = 2 ] || fail "no verb: not 2"
grep -q '^usage: vtxsrc compile' err.txt || fail "no usage line: $(cat err.txt)"
[ "$(status_of frobnicate)" = 2 ] || fail "unknown verb: not 2"
[ "$(status_of compile missing)" = 1 ] || fail "missing file: not 1"
grep -q 'cannot open missing.src' err.txt || fail "missing file message: $(cat err.txt)"

# A write past the file-size limit fails with a message; the old file stays
# (the limit's signal would end the program without a word).
for i in $(seq 1 100); do printf '%-25s' '"ABCDEFGHIJKLMNOPQRSTUVWX'; done >long.src
echo old >long.cod
st=$( (ulimit -f 1; "$SRC" compile long -o long.cod 2>err.txt); echo $?)
[ "$st" = 1 ] || fail "compile past the file-size limit: status $st"
grep -q "cannot write long.cod: File too large" err.txt || fail "file-size limit: '$(cat err.txt)'"
[ "$(cat long.cod)" = old ] || fail "file-size limit: long.cod is no longer the old file"

# Every example compiles without a report, and its codes draw a page.
for f in "$EXAMPLES"/*.src; do
    name=$(basename "$f" .src)
    cp "$f" .
    [ "$(status_of compile "$name" --strict --stats -o "$name.cod")" = 0 ] || fail "$name: $(cat err.txt)"
    grep -q "^$name.src: [0-9]* codes, [0-9.]* s at 1200 baud" err.txt || fail "$name --stats: $(cat err.txt)"
    [ -s "$name.cod" ] || fail "$name: no codes"
    # -o /dev/stdout in a pipeline writes down the pipe.
    "$SRC" compile "$name" -o /dev/stdout | cmp -s - "$name.cod" || fail "$name: -o /dev/stdout into a pipe differs"
    if [ -x "$VIEW" ]; then "$VIEW" "$name.cod" >/dev/null || fail "vtxview cannot show $name.cod"; fi
    # list | records gives back the file byte for byte.
    "$SRC" list "$name" | "$SRC" records - -o back.src || fail "$name: list | records failed"
    cmp -s back.src "$name.src" || fail "$name: list | records differs"
    # import of the codes compiles back to the same codes.
    [ "$(status_of import "$name.cod" -o "imported-$name.src")" = 0 ] || fail "$name import: $(cat err.txt)"
    [ "$(status_of compile "imported-$name.src" --strict -o "imported-$name.cod")" = 0 ] ||
        fail "$name: imported lines: $(cat err.txt)"
    cmp -s "imported-$name.cod" "$name.cod" || fail "$name: import then compile differs"
    "$SRC" import - <"$name.cod" | cmp -s - "imported-$name.src" || fail "$name: import - differs"
    # pack: no more codes, the same screen in vtxview, the counts on standard error.
    for mode in --keep-order --redraw; do
        [ "$(status_of pack $mode "$name.cod" -o "packed-$name.cod")" = 0 ] || fail "$name pack $mode: $(cat err.txt)"
        grep -q "^$name.cod: [0-9]* codes → [0-9]* codes (−[0-9.]* %), [0-9.]* s saved at 1200 baud$" err.txt ||
            fail "$name pack $mode report: $(cat err.txt)"
        [ "$(stat -c %s "packed-$name.cod")" -le "$(stat -c %s "$name.cod")" ] || fail "$name pack $mode: longer"
        if [ -x "$VIEW" ]; then
            "$VIEW" --json "$name.cod" >view-in.json && "$VIEW" --json "packed-$name.cod" >view-out.json ||
                fail "$name pack $mode: vtxview failed"
            cmp -s view-in.json view-out.json || fail "$name pack $mode: vtxview shows another screen"
        fi
    done
    "$SRC" pack --redraw - <"$name.cod" 2>/dev/null | cmp -s - "packed-$name.cod" || fail "$name: pack - differs"
done

# A page written as text, compiled from the command line.
printf '%s\n' EFFACE 'POS 02 05' '"Café à Noël"' 'XYZ' >page.txt
[ "$(status_of records page.txt -o page.src)" = 0 ] || fail "records: $(cat err.txt)"
[ "$(stat -c %s page.src)" = 100 ] || fail "records: not 4 records"
[ "$(status_of compile page.src)" = 0 ] || fail "compile: not 0"
[ "$(od -An -tx1 out.bin | tr -d ' \n')" = 0c1f424543616619426520194161204e6f1948656c ] ||
    fail "codes: $(od -An -tx1 out.bin)"
grep -q '^page.src:4: \[XYZ\] unknown keyword XYZ$' err.txt || fail "report: $(cat err.txt)"
[ "$(status_of compile page.src --strict -o strict.cod)" = 1 ] || fail "--strict: not 1"
[ ! -e strict.cod ] || fail "--strict failure wrote a file"

# A suspect line is a warning: its codes are written as the line spells
# them, unless --strict.
printf '%s\n' 'POS 05 41' CR >suspect.txt
"$SRC" records suspect.txt -o suspect.src || fail "records of suspect.txt"
[ "$(status_of compile suspect.src)" = 0 ] || fail "compile with a suspect line: not 0"
[ "$(od -An -tx1 out.bin | tr -d ' \n')" = 1f45691b41 ] || fail "suspect codes: $(od -An -tx1 out.bin)"
grep -q '^suspect.src:1: warning: \[POS 05 41\] column 41 is off the screen (01-40)$' err.txt ||
    fail "warning: $(cat err.txt)"
[ "$(status_of compile suspect.src --strict -o strict.cod)" = 1 ] || fail "--strict with a suspect line: not 1"
[ ! -e strict.cod ] || fail "--strict failure on a suspect line wrote a file"

echo "vtxsrc e2e: ok"
