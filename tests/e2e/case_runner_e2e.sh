#!/bin/bash
# The case runner (run_cases.sh) itself: each check must fail when what it
# expects is not so, and must not change what it looks at; the scene steps
# that write files must write them, before and after `start`.
# Usage: case_runner_e2e.sh path/to/vtxed
set -u
VTXED=$(realpath "$1")
RUNNER=$(cd "$(dirname "$0")" && pwd)/run_cases.sh
E2E_NAME=case_runner
. "$(dirname "$0")/lib.sh"
cd "$WORK" || exit 1

# A step name given twice in the runner's dispatch would only ever reach its
# first meaning (a check shadowed by a scene step passes whatever it is fed).
twice=$(sed -n '/^run_step()/,/^}/p' "$RUNNER" | grep -oE '^    [a-z][a-z| -]*\)' | tr -d ') ' | tr '|' '\n' |
    sort | uniq -d)
[ -z "$twice" ] || fail "step names dispatched twice: $twice"

# Runs one case (its steps as text, one a line) with the cases' directories
# kept; sets RC to the runner's status and KEPT to the case's directory.
run_case() {  # name steps
    printf '%s\n' "$2" >"$1.case"
    E2E_KEEP=1 bash "$RUNNER" "$VTXED" "$WORK/$1.case" >"$1.out" 2>"$1.err"
    RC=$?
    local root
    root=$(sed -n 's/^kept: //p' "$1.err" | tail -1)
    KEPT=""
    if [ -n "$root" ]; then
        mv "$root" "$WORK/$1.kept" || fail "$1: cannot keep $root"
        KEPT="$WORK/$1.kept/$1"
    fi
}

# The scene every case starts from: a file written before the start, a line,
# and the program waiting for keys.
SCENE="file a.txt 'abc'
file b.txt 'abd'
record r.src 'abc'
pty com1 com1.rec
env VTXED_COM1=\${W}/com1
start
timeout 1"

# name | a check that does not hold in that scene
WRONG=(
    "file_content|file a.txt 'abd'"
    "file_missing|file nothing.txt 'abc'"
    "file_empty|file a.txt ''"
    "file_size|file-size a.txt 4"
    "file_same|file-same a.txt b.txt"
    "file_record|file-record r.src 1 'abd'"
    "no_file|no-file a.txt"
    "line|line com1.rec 12"
    "line_has|line-has com1.rec 12"
    "line_min|line-min com1.rec 2"
    "screen|screen 0 0 'no such text'"
)
CHECK_LINE=$(($(printf '%s\n' "$SCENE" | wc -l) + 1))
for row in "${WRONG[@]}"; do
    name=${row%%|*}
    check=${row#*|}
    run_case "$name" "$SCENE
$check
key Esc
exit 0"
    [ "$RC" -ne 0 ] || fail "$name: '$check' passed"
    grep -qF "FAIL: $name: line $CHECK_LINE: $check" "$name.err" || fail "$name: not failed by its check: $(cat "$name.err")"
    # Looking must not touch: the files are as the scene wrote them.
    [ "$(cat "$KEPT/a.txt")" = abc ] || fail "$name: a.txt became '$(cat "$KEPT/a.txt")'"
    [ ! -e "$KEPT/nothing.txt" ] || fail "$name: the check created nothing.txt"
done

# The same checks where they hold, and the writing steps after the start.
run_case holds "$SCENE
file a.txt 'abc'
file-size a.txt 3
file-record r.src 1 'abc'
no-file nothing.txt
line com1.rec 11
line-has com1.rec 11
line-min com1.rec 1
write c.txt 'planted'
file c.txt 'planted'
append c.txt '+more'
file c.txt 'planted+more'
key Esc
exit 0"
[ "$RC" = 0 ] || fail "holds: $(cat holds.err)"
grep -q '^ok   holds' holds.out || fail "holds: $(cat holds.out)"
[ "$(cat "$KEPT/c.txt")" = planted+more ] || fail "holds: c.txt is '$(cat "$KEPT/c.txt")'"

echo "case runner e2e: ${#WRONG[@]} failing checks and the holding ones ok"
