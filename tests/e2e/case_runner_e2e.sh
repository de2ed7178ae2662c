#!/bin/bash
# The case runner (run_cases.py) itself: every check must fail at its own
# step when what it expects is not so, and must not change what it looks at;
# the scene steps that write files must write them, before and after `start`.
# Usage: case_runner_e2e.sh path/to/vtxed
set -u
VTXED=$(realpath "$1")
RUNNER=$(cd "$(dirname "$0")" && pwd)/run_cases.py
E2E_NAME=case_runner
. "$(dirname "$0")/lib.sh"
cd "$WORK" || exit 1

# The runner refuses a step table that names a step twice (one of the two
# meanings would never be reached).
steps=$(python3 "$RUNNER" --steps) || fail "the runner refuses its own step table"
checks=$(printf '%s\n' "$steps" | awk '$2 == "check" { print $1 }')
[ -n "$checks" ] || fail "no checks listed: $steps"

# Writes the case (its steps as text, one a line) and runs it in the
# background with the cases' directories kept.
start_case() {  # name steps
    printf '%s\n' "$2" >"$1.case"
    (E2E_KEEP=1 python3 "$RUNNER" "$VTXED" "$WORK/$1.case" >"$1.out" 2>"$1.err"; echo $? >"$1.rc") &
}
# Once it ended: RC is the runner's status, KEPT the case's directory.
case_result() {  # name
    wait_for "[ -e $1.rc ]" || fail "$1: the runner did not end"
    RC=$(cat "$1.rc")
    local root
    root=$(sed -n 's/^kept: //p' "$1.err" | tail -1)
    KEPT=""
    if [ -n "$root" ]; then
        mv "$root" "$WORK/$1.kept" || fail "$1: cannot keep $root"
        KEPT="$WORK/$1.kept/$1"
    fi
}

# The scene every case starts from: a file written before the start, a line,
# a shell's text on the terminal, a snapshot of the screen, and the program
# waiting for keys; the same scene with the program ended.
SCENE="file a.txt 'abc'
shell-text '$ ls\\na.txt\\n$ '
file b.txt 'abd'
record r.src 'abc'
pty com1 com1.rec
env VTXED_COM1=\${W}/com1
start
pane 23 COM1 : pas de r
snapshot first
timeout 1"
ENDED="$SCENE
key Esc
exit 0"

# name | scene | a check that does not hold in that scene
WRONG=(
    "file_content|SCENE|file a.txt 'abd'"
    "file_missing|SCENE|file nothing.txt 'abc'"
    "file_empty|SCENE|file a.txt ''"
    "file_size|SCENE|file-size a.txt 4"
    "file_same|SCENE|file-same a.txt b.txt"
    "file_record|SCENE|file-record r.src 1 'abd'"
    "json_cell|SCENE|json-cell a.txt 1 1 code=98"
    "no_file|SCENE|no-file a.txt"
    "line|SCENE|line com1.rec 12"
    "line_has|SCENE|line-has com1.rec 12"
    "line_min|SCENE|line-min com1.rec 5"
    "line_speed|SCENE|line-speed com1 9600"
    "screen|SCENE|screen 0 0 'no such text'"
    "attr|SCENE|attr 7 47 2 13"
    "cursor|SCENE|cursor 0 0"
    "pane|SCENE|pane 7 'no such text'"
    "pane_has|SCENE|pane-has 'no such text'"
    "same_screen|SCENE|type x
screen 7 47 X
same-screen first"
    "bells|SCENE|bells 1"
    "stopped|SCENE|stopped"
    "stopped_any|SCENE|stopped-any"
    "exit|SCENE|exit 0"
    "ended|SCENE|ended 0"
    "no_alt|SCENE|no-alt"
    "stderr|SCENE|stderr 'no such text'"
    "pane_as_before|SCENE|pane-as-before"
    "alive|ENDED|alive"
    "alt_screen|ENDED|alt-screen"
    "exit_status|ENDED|exit 1"
    "ended_status|ENDED|ended 1"
)
# Every check of the table has its row (the step of a row is its last line).
covered=$(for row in "${WRONG[@]}"; do last=${row##*[|$'\n']}; echo "${last%% *}"; done)
for check in $checks; do
    grep -qx -- "$check" <<<"$covered" || fail "no case where the check '$check' must fail"
done

# A row's name, its check and the scene steps before it.
read_row() {
    name=${1%%|*}
    local rest=${1#*|}
    local scene=${rest%%|*}
    check=${rest#*|}
    [ "$scene" = SCENE ] && steps=$SCENE || steps=$ENDED
}

for row in "${WRONG[@]}"; do
    read_row "$row"
    start_case "$name" "$steps
$check
key Esc
exit 0"
done
for row in "${WRONG[@]}"; do
    read_row "$row"
    case_result "$name"
    [ "$RC" -ne 0 ] || fail "$name: '$check' passed"
    # The step that fails is the check's last line.
    line=$(($(printf '%s\n' "$steps" "$check" | wc -l)))
    grep -qF "FAIL: $name: line $line: ${check##*$'\n'}" "$name.err" ||
        fail "$name: not failed by its check: $(cat "$name.err")"
    # Looking must not touch: the files are as the scene wrote them.
    [ "$(cat "$KEPT/a.txt")" = abc ] || fail "$name: a.txt became '$(cat "$KEPT/a.txt")'"
    [ ! -e "$KEPT/nothing.txt" ] || fail "$name: the check created nothing.txt"
done

# The same checks where they hold, and the writing steps after the start.
start_case holds "$SCENE
file a.txt 'abc'
file-size a.txt 3
file-record r.src 1 'abc'
json-cell a.txt 1 3 ch=c code=99 fg=7
no-file nothing.txt
line com1.rec 11 1b397b
line-has com1.rec 11
line-min com1.rec 1
line-speed com1 1200
screen 24 1 'Alt-F1'
cursor 47 7
pane-has 'Alt-F1'
same-screen first
alive
alt-screen
bells 0
write c.txt 'planted'
file c.txt 'planted'
append c.txt '+more'
file c.txt 'planted+more'
key Esc
exit 0
ended 0
pane-as-before"
case_result holds
[ "$RC" = 0 ] || fail "holds: $(cat holds.err)"
grep -q '^ok   holds' holds.out || fail "holds: $(cat holds.out)"
[ "$(cat "$KEPT/c.txt")" = planted+more ] || fail "holds: c.txt is '$(cat "$KEPT/c.txt")'"

# A program that is not there is refused before any case, not taken for one
# that shows no screen.
python3 "$RUNNER" "$WORK/no-such-vtxed" "$WORK/holds.case" >missing.out 2>missing.err
rc=$?
[ "$rc" = 2 ] || fail "a missing program: status $rc"
grep -q "no-such-vtxed is no program to run" missing.err || fail "a missing program: $(cat missing.err)"
# vtxed ending before its first screen (a page it cannot read) fails the
# start at once, with its status, rather than after the wait for a screen.
began=$SECONDS
start_case early "arg missing-page
start
key Esc
exit 0"
case_result early
[ "$RC" -ne 0 ] || fail "early: the start passed"
grep -qF "FAIL: early: line 2: start" early.err || fail "early: $(cat early.err)"
grep -qF "vtxed ended with status 1 before its first screen" early.err || fail "early: $(cat early.err)"
grep -qF "lecture impossible de missing-page.src" early.err || fail "early: no stderr shown: $(cat early.err)"
[ $((SECONDS - began)) -lt 8 ] || fail "early: the start waited $((SECONDS - began)) s"

echo "case runner e2e: ${#WRONG[@]} failing checks and the holding ones ok"
