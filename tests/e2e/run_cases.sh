#!/bin/bash
# Runs end-to-end cases (tests/e2e/cases/*.case by default) against the real
# vtxed in tmux, one after the other, each in a fresh directory and a fresh
# pane. ctest runs each case file on its own, in parallel.
# Usage: run_cases.sh path/to/vtxed [file.case ...]
# With E2E_KEEP=1 the cases' directories are kept (and named) for a look;
# with E2E_TRACE=1 each step is shown with the time it starts.
#
# A case is a list of steps, one a line; '#' starts a comment line. Before
# `start`, the steps set the scene; after it they press keys and check what
# came out. Every check polls (up to `timeout` seconds, 10 by default) until it
# holds, so no step sleeps for longer than it must.
#
# TEXT arguments are taken to the end of the line; surrounding single quotes
# are removed (to keep leading or trailing spaces; double quotes are the text
# marker of the source language and stay as they are) and printf %b escapes
# apply (\xNN for any byte). HEX arguments are bytes in hex, spaces allowed.
# In every argument ${W} is the case's directory (the program's current
# directory) and ${PID} the process id of the running vtxed.
#
# Scene:
#   size COLS ROWS            terminal size at start (default 80 25)
#   env NAME=VALUE            environment of vtxed (VTXED_COM1 and VTXED_COM2
#                             are unset unless set here; HOME is a directory
#                             of the case's own, outside ${W}, unless set here)
#   arg TEXT                  one more command-line argument of vtxed
#   pty LINK REC              a pseudo-terminal (tests/e2e/pty_line.py): LINK is
#                             a symbolic link to its slave, REC records what
#                             arrives on its master; again later with a new REC:
#                             a new device behind the same LINK
#   close-pty REC             the master of that pseudo-terminal closed
#   stop-pty REC / resume-pty REC
#                             its output suspended / resumed (tcflow)
#   lock PATH                 another process holds an exclusive flock on PATH
#   fifo NAME                 a FIFO, no reader
#   reader FIFO REC           a reader on the FIFO appending to REC
#   close-reader REC          that reader ends
#   file NAME TEXT            writes a file (before `start`; after it, `file`
#                             is the check below)
#   write NAME TEXT           writes a file, before or after `start` (a file
#                             planted while vtxed runs or between two runs)
#   append NAME TEXT          appends to a file
#   record NAME TEXT          appends one 25-byte source record, space-padded
#   records NAME FROM TO FMT  appends records printf FMT n for n = FROM..TO
#   lines NAME FROM TO FMT    appends printf FMT n for n = FROM..TO, unpadded
#   remove NAME               removes a file or link
#   mkdir NAME                makes a directory
#   read-only-dir             the case's directory loses its write permission
#                             (and vtxed runs without the capabilities that
#                             would let root write there all the same)
#   ulimit-f BLOCKS           vtxed may write no file past BLOCKS KiB
#   job-control               vtxed runs as a job of its own in the terminal's
#                             foreground (tests/e2e/job_control.py), so that it
#                             can stop itself and be resumed
#   start [nowait]            starts vtxed (waits for its first screen dump)
#   restart                   once vtxed has ended: a new pane, vtxed started
#                             again in the same directory
# Keys:
#   type TEXT                 the bytes of TEXT as typed
#   key NAME...               named keys (F1..F10, Alt-F1.., Alt-1.., Enter,
#                             BS, Space, Up, Down, Left, Right, PgUp, PgDn,
#                             Home, End, Ins, Del); Esc goes alone and is
#                             followed by a pause
#   hex HEX                   raw bytes
#   resize COLS ROWS          resizes the terminal
#   signal NAME               sends the signal to vtxed (at once: check the
#                             screen first when keys must have been read)
#   change-stty ARGS          changes the terminal's settings from outside (stty
#                             ARGS, while vtxed is stopped): they are then the
#                             ones vtxed must put back
#   fg                        resumes vtxed stopped under job-control (SIGCONT
#                             with the terminal given back, as `fg` does)
#   close-terminal            the terminal goes away (the tmux pane is killed);
#                             waits until vtxed has ended
#   sleep SECONDS             a pause (only where nothing can be polled)
#   timeout SECONDS           the limit of the following checks
#   snapshot LABEL            keeps the screen dump and the pane's text
# Checks:
#   screen ROW COL TEXT       cells of the screen dump hold TEXT's characters
#   attr ROW COL N HH         N cells from there have attribute HH
#   cursor COL ROW            the terminal's cursor stands there (0-based)
#   pane ROW TEXT             row ROW of the terminal (0-based) contains TEXT
#   pane-has TEXT             the terminal shows TEXT somewhere
#   same-screen LABEL         dump and terminal text as at the snapshot
#   line REC HEX              the bytes received are exactly HEX
#   line-has REC HEX          the bytes received contain HEX
#   line-min REC N            at least N bytes received
#   line-speed LINK BAUD      the output speed of the tty LINK points at
#   bells N                   exactly N bells in the terminal output so far
#   file NAME TEXT            the file holds exactly TEXT (after `start`)
#   file-same NAME1 NAME2     the two files are identical
#   file-size NAME N          the file has N bytes
#   file-record NAME K TEXT   record K (from 1) of a source file is TEXT
#   no-file GLOB              no file matches (in the case's directory)
#   alive                     vtxed is still running
#   stopped                   vtxed is stopped (job-control) and has given the
#                             terminal back: `stty -g` as before the start,
#                             alternate screen left, cursor shown
#   stopped-any               vtxed is stopped, the terminal as it may be
#   alt-screen                the terminal shows the alternate screen
#   exit STATUS               vtxed ended with STATUS; `stty -g` as before the
#                             start; alternate screen left, cursor shown
#   ended STATUS              vtxed ended with STATUS (a kill: the terminal as
#                             it may be)
#   no-alt                    vtxed never switched to the alternate screen
#   stderr TEXT               vtxed's standard error contains TEXT
set -u
[ $# -ge 1 ] || { echo "usage: $0 path/to/vtxed [file.case ...]" >&2; exit 2; }
VTXED=$(realpath "$1")
shift
HERE=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then CASES=("$@"); else CASES=("$HERE"/cases/*.case); fi
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }

SOCK="vtxed-cases-$$-$RANDOM"
ROOT=$(mktemp -d)
HELPERS=()
cleanup() {
    local p
    for p in "${HELPERS[@]}"; do kill "$p" 2>/dev/null; done
    tmux -L "$SOCK" kill-server 2>/dev/null
    chmod -R u+w "$ROOT" 2>/dev/null
    if [ -n "${E2E_KEEP:-}" ]; then echo "kept: $ROOT" >&2; else rm -rf "$ROOT"; fi
}
trap cleanup EXIT
tm() { tmux -L "$SOCK" -f /dev/null "$@"; }

# The pane runs this wrapper: it waits until the output is being recorded,
# notes `stty -g` before and after vtxed, and keeps the pane open afterwards.
cat >"$ROOT/run.sh" <<'SH'
#!/bin/bash
meta=$1; dir=$2; vtxed=$3; here=$4
cd "$dir" || exit 1
ulimit -c 0
unset VTXED_COM1 VTXED_COM2
while [ ! -e "$meta/go" ]; do sleep 0.02; done
stty -g >"$meta/before"
set -a; . "$meta/env"; set +a
# Permission bits bind root too: it runs without the capabilities that pass them by.
prefix=()
if [ -e "$meta/no-override" ] && [ "$(id -u)" = 0 ]; then
    prefix=(setpriv --bounding-set=-dac_override,-dac_read_search)
fi
(
    [ -e "$meta/ulimit-f" ] && ulimit -f "$(cat "$meta/ulimit-f")"
    export VTXED_SCREEN_DUMP="$meta/dump"
    if [ -e "$meta/jobs" ]; then
        exec "${prefix[@]}" python3 "$here/job_control.py" "$meta" "$vtxed" 2>"$meta/err"
    fi
    args=()
    [ -e "$meta/args" ] && mapfile -t args <"$meta/args"
    exec "${prefix[@]}" sh -c 'echo $$ >"$0/pid"; exec "$@"' "$meta" "$vtxed" "${args[@]}" 2>"$meta/err"
)
echo $? >"$meta/status.tmp"
stty -g >"$meta/after"
mv "$meta/status.tmp" "$meta/status"
exec sleep 600
SH

declare -A KEYS=(
    [F1]=1b4f50 [F2]=1b4f51 [F3]=1b4f52 [F4]=1b4f53 [F5]=1b5b31357e [F6]=1b5b31377e
    [F7]=1b5b31387e [F8]=1b5b31397e [F9]=1b5b32307e [F10]=1b5b32317e
    [Alt-F1]=1b5b313b3350 [Alt-F2]=1b5b313b3351 [Alt-F3]=1b5b313b3352 [Alt-F4]=1b5b313b3353
    [Alt-F5]=1b5b31353b337e [Alt-F6]=1b5b31373b337e [Alt-F7]=1b5b31383b337e
    [Alt-F8]=1b5b31393b337e [Alt-F9]=1b5b32303b337e [Alt-F10]=1b5b32313b337e
    [Alt-1]=1b31 [Alt-2]=1b32 [Alt-3]=1b33 [Alt-4]=1b34 [Alt-5]=1b35
    [Alt-6]=1b36 [Alt-7]=1b37 [Alt-8]=1b38 [Alt-9]=1b39 [Alt-0]=1b30
    [Enter]=0d [BS]=7f [Space]=20 [Up]=1b5b41 [Down]=1b5b42 [Right]=1b5b43 [Left]=1b5b44
    [PgUp]=1b5b357e [PgDn]=1b5b367e [Home]=1b5b48 [End]=1b5b46 [Ins]=1b5b327e [Del]=1b5b337e
)

# ---- helpers ----------------------------------------------------------------
CASE=""; STEP=""; META=""; DIR=""; LIMIT=10
STARTED=""  # set by `start`: from then on `file` checks instead of writing

fail() {
    echo "FAIL: $CASE: $STEP" >&2
    echo "  $*" >&2
    if [ -n "$CASE" ] && tm has-session -t "$CASE" 2>/dev/null; then
        echo "  --- terminal ---" >&2
        tm capture-pane -p -t "$CASE" | sed 's/^/  |/' >&2
    fi
    [ -s "$META/err" ] && { echo "  --- stderr ---" >&2; sed 's/^/  |/' "$META/err" >&2; }
    exit 1
}

# Text argument: surrounding single quotes removed, ${W} and ${PID} replaced.
subst() {
    local s=$1 pid=""
    [ -s "$META/pid" ] && pid=$(cat "$META/pid")
    s=${s//'${W}'/$DIR}
    s=${s//'${PID}'/$pid}
    printf '%s' "$s"
}
text_arg() {
    local s
    s=$(subst "$1")
    if [ "${#s}" -ge 2 ] && [ "${s:0:1}" = "'" ] && [ "${s: -1}" = "'" ]; then s=${s:1:${#s}-2}; fi
    printf '%s' "$s"
}
# Hex of a text argument's bytes (escapes applied).
text_hex() { printf '%b' "$(text_arg "$1")" | od -An -v -tx1 | tr -d ' \n'; }
norm_hex() { printf '%s' "$1" | tr -d ' \n' | tr 'A-F' 'a-f'; }
file_hex() { od -An -v -tx1 "$1" 2>/dev/null | tr -d ' \n'; }

# Polls (up to LIMIT seconds) until the command succeeds.
poll() {
    local end=$((SECONDS + LIMIT + 1)) t0
    t0=$(date +%s%N)
    while :; do
        if eval "$1"; then return 0; fi
        [ $(( ($(date +%s%N) - t0) / 1000000 )) -ge $((LIMIT * 1000)) ] && return 1
        [ $SECONDS -gt $end ] && return 1
        sleep 0.05
    done
}

# Characters (every other byte from the cell) or attributes of n cells.
dump_cells() {  # row col n offset(0 chars, 1 attrs)
    od -An -v -tx1 -j $((($1 * 80 + $2) * 2)) -N $(($3 * 2)) "$META/dump" 2>/dev/null |
        tr -s ' \n' '\n\n' | sed '/^$/d' | awk -v o="$4" 'NR % 2 == (o + 1) % 2 { printf "%s", $0 }'
}
screen_rows() {  # the dump as text, for messages
    python3 - "$META/dump" <<'PY' 2>/dev/null
import sys
d = open(sys.argv[1], "rb").read()
for r in range(25):
    row = d[r * 160:(r + 1) * 160:2]
    print("%2d|" % r + "".join(chr(c) if 32 <= c < 127 else "." for c in row))
PY
}
# Output speed in baud of a tty, read without taking it as controlling terminal.
tty_speed() {
    python3 - "$1" <<'PY' 2>/dev/null
import os, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
ospeed = termios.tcgetattr(fd)[5]
print(next((n[1:] for n in dir(termios) if n[0] == "B" and n[1:].isdigit() and getattr(termios, n) == ospeed), "?"))
PY
}
pane_text() { tm capture-pane -p -t "$CASE" 2>/dev/null; }
bell_count() { tr -cd '\007' <"$META/pane.raw" 2>/dev/null | wc -c; }
vtxed_pid() { cat "$META/pid" 2>/dev/null; }

send_hex() {
    local h
    h=$(norm_hex "$1")
    [ -z "$h" ] && return
    # shellcheck disable=SC2046
    tm send-keys -t "$CASE" -H $(printf '%s' "$h" | sed 's/../& /g')
}

start_pty() {  # link record
    local link="$DIR/$1" rec="$DIR/$2"
    [ -e "$rec" ] && fail "record $2 is in use: give each pseudo-terminal its own"
    python3 "$HERE/pty_line.py" "$link" "$rec" &
    local pid=$!
    HELPERS+=("$pid")
    echo "$pid" >"$META/pty.$2"
    poll "[ -e '$rec' ]" || fail "pseudo-terminal helper did not start"
}

# Holds an exclusive lock on the file (as another program using the line would).
start_lock() {
    local ready="$META/lock.$RANDOM"
    python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(600)' "$DIR/$1" "$ready" &
    HELPERS+=("$!")
    poll "[ -e '$ready' ]" || fail "could not lock $1"
}

start_vtxed() {
    tm new-session -d -s "$CASE" -x "$COLS" -y "$ROWS" "bash $ROOT/run.sh $META $DIR $VTXED $HERE" ||
        fail "tmux did not start"
    tm pipe-pane -t "$CASE" -o "cat >>$META/pane.raw" || fail "pipe-pane failed"
    touch "$META/go"
    if [ "${1:-}" != nowait ]; then
        poll "[ -s '$META/dump' ]" || fail "no screen dump"
    fi
}

check_exit() {
    poll "[ -e '$META/status' ]" || fail "vtxed did not end within ${LIMIT}s"
    local st
    st=$(cat "$META/status")
    [ "$st" = "$1" ] || fail "exit status $st, expected $1"
    cmp -s "$META/before" "$META/after" ||
        fail "stty before '$(cat "$META/before")' after '$(cat "$META/after")'"
    [ "$(tm display -p -t "$CASE" '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
        fail "alternate screen or hidden cursor left behind"
}

# The `file` check: polls until the file holds exactly the bytes of TEXT.
check_file() {
    local a b want
    read -r a b <<<"$1"
    a=$(subst "$a")
    want=$(text_hex "$b")
    poll '[ -e "$DIR/$a" ] && [ "$(file_hex "$DIR/$a")" = "$want" ]' ||
        fail "file $a: $(file_hex "$DIR/$a"), expected $want"
}

# ---- one step -----------------------------------------------------------------
run_step() {
    local op rest a b c n want got
    read -r op rest <<<"$1"
    case "$op" in
    size) read -r COLS ROWS <<<"$rest" ;;
    env) printf '%s\n' "$(subst "$rest")" >>"$META/env" ;;
    arg) printf '%s\n' "$(text_arg "$rest")" >>"$META/args" ;;
    pty) read -r a b <<<"$rest"; start_pty "$a" "$b" ;;
    close-pty)
        kill -TERM "$(cat "$META/pty.$rest")" 2>/dev/null || fail "no helper for $rest"
        poll "! kill -0 $(cat "$META/pty.$rest") 2>/dev/null" || fail "helper did not end" ;;
    stop-pty | resume-pty)
        a=USR1; [ "$op" = resume-pty ] && a=USR2
        kill -"$a" "$(cat "$META/pty.$rest")" 2>/dev/null || fail "no helper for $rest" ;;
    lock) start_lock "$rest" ;;
    close-reader)
        kill "$(cat "$META/reader.$rest")" 2>/dev/null || fail "no reader for $rest" ;;
    fifo) mkfifo "$DIR/$rest" || fail "mkfifo" ;;
    reader)
        read -r a b <<<"$rest"
        cat "$DIR/$a" >>"$DIR/$b" &
        HELPERS+=("$!")
        echo "$!" >"$META/reader.$b" ;;
    file | write | append | record)
        if [ "$op" = file ] && [ -n "$STARTED" ]; then check_file "$rest"; return 0; fi
        read -r a b <<<"$rest"
        a=$(subst "$a")
        [ "$op" = append ] || [ "$op" = record ] || : >"$DIR/$a"
        if [ "$op" = record ]; then
            printf '%-25.25s' "$(printf '%b' "$(text_arg "$b")")" >>"$DIR/$a"
        else
            printf '%b' "$(text_arg "$b")" >>"$DIR/$a"
        fi ;;
    records | lines)
        read -r a b c want <<<"$rest"
        want=$(text_arg "$want")
        for ((n = b; n <= c; n++)); do
            # shellcheck disable=SC2059
            if [ "$op" = records ]; then
                printf '%-25.25s' "$(printf "$want" "$n")" >>"$DIR/$a"
            else
                printf "$want" "$n" >>"$DIR/$a"
            fi
        done ;;
    remove) rm -f "$DIR/$rest" ;;
    mkdir) mkdir -p "$DIR/$rest" || fail "mkdir" ;;
    read-only-dir) chmod a-w "$DIR" && touch "$META/no-override" || fail "chmod" ;;
    ulimit-f) printf '%s\n' "$rest" >"$META/ulimit-f" ;;
    job-control) touch "$META/jobs" ;;
    change-stty)
        a=$(tm display -p -t "$CASE" '#{pane_tty}')
        # shellcheck disable=SC2086
        stty -F "$a" $rest || fail "stty $rest"
        stty -F "$a" -g >"$META/before" ;;
    fg)
        [ -e "$META/stopped" ] || fail "vtxed is not stopped"
        touch "$META/fg"
        poll "[ ! -e '$META/stopped' ]" || fail "vtxed was not resumed" ;;
    start) STARTED=1; start_vtxed "$rest" ;;
    restart)
        [ -e "$META/status" ] || fail "vtxed still runs"
        tm kill-session -t "$CASE" 2>/dev/null
        rm -f "$META/go" "$META/status" "$META/dump" "$META/pid" "$META/before" "$META/after"
        : >"$META/pane.raw"
        start_vtxed ;;
    type) send_hex "$(text_hex "$rest")" ;;
    key)
        for a in $rest; do
            if [ "$a" = Esc ]; then
                sleep 0.05; send_hex 1b; sleep 0.15
            else
                [ -n "${KEYS[$a]:-}" ] || fail "unknown key $a"
                send_hex "${KEYS[$a]}"
            fi
        done ;;
    hex) send_hex "$rest" ;;
    resize) read -r a b <<<"$rest"; tm resize-window -t "$CASE" -x "$a" -y "$b" ;;
    signal) kill -"$rest" "$(vtxed_pid)" || fail "cannot signal vtxed" ;;
    close-terminal)
        a=$(vtxed_pid)
        tm kill-session -t "$CASE" || fail "cannot close the terminal"
        poll "! kill -0 $a 2>/dev/null" || fail "vtxed still runs without its terminal" ;;
    sleep) sleep "$rest" ;;
    timeout) LIMIT=$rest ;;
    snapshot)
        poll "[ -s '$META/dump' ]" || fail "no dump"
        sleep 0.2  # the terminal shows the last frame
        cp "$META/dump" "$META/snap.$rest"
        pane_text >"$META/snap.$rest.pane" ;;
    screen)
        read -r a b c <<<"$rest"
        want=$(text_hex "$c")
        n=$((${#want} / 2))
        poll '[ "$(dump_cells $a $b $n 0)" = "$want" ]' ||
            fail "row $a col $b: expected '$(text_arg "$c")', dump has $(dump_cells "$a" "$b" "$n" 0)" "$(screen_rows)" ;;
    attr)
        read -r a b n c <<<"$rest"
        want=$(for ((i = 0; i < n; i++)); do printf '%s' "$(norm_hex "$c")"; done)
        poll '[ "$(dump_cells $a $b $n 1)" = "$want" ]' ||
            fail "row $a col $b: attributes $(dump_cells "$a" "$b" "$n" 1), expected $n x $c" ;;
    cursor)
        read -r a b <<<"$rest"
        poll '[ "$(tm display -p -t "$CASE" "#{cursor_x} #{cursor_y}")" = "$a $b" ]' ||
            fail "cursor at $(tm display -p -t "$CASE" "#{cursor_x} #{cursor_y}"), expected $a $b" ;;
    pane)
        read -r a b <<<"$rest"
        want=$(text_arg "$b")
        poll 'pane_text | sed -n "$((a + 1))p" | grep -qF -- "$want"' ||
            fail "terminal row $a: no '$want'" ;;
    pane-has)
        want=$(text_arg "$rest")
        poll 'pane_text | grep -qF -- "$want"' || fail "terminal does not show '$want'" ;;
    same-screen)
        poll 'cmp -s "$META/dump" "$META/snap.$rest" && [ "$(pane_text)" = "$(cat "$META/snap.$rest.pane")" ]' ||
            fail "screen differs from snapshot $rest: $(diff <(cat "$META/snap.$rest.pane") <(pane_text) | head -20)" ;;
    line)
        read -r a b <<<"$rest"
        want=$(norm_hex "$b")
        poll '[ "$(file_hex "$DIR/$a")" = "$want" ]' ||
            fail "line $a: got $(file_hex "$DIR/$a"), expected $want" ;;
    line-has)
        read -r a b <<<"$rest"
        want=$(norm_hex "$b")
        poll '[[ "$(file_hex "$DIR/$a" | sed "s/../& /g")" == *"$(printf %s "$want" | sed "s/../& /g")"* ]]' ||
            fail "line $a: got $(file_hex "$DIR/$a"), no $want" ;;
    line-speed)
        read -r a b <<<"$rest"
        poll '[ "$(tty_speed "$DIR/$a")" = "$b" ]' || fail "line $a: speed $(tty_speed "$DIR/$a"), expected $b" ;;
    line-min)
        read -r a n <<<"$rest"
        poll '[ "$(stat -c %s "$DIR/$a")" -ge $n ]' || fail "line $a: $(stat -c %s "$DIR/$a") bytes, expected $n" ;;
    bells)
        poll '[ "$(bell_count)" -ge "$rest" ]' || fail "$(bell_count) bells, expected $rest"
        sleep 0.3
        [ "$(bell_count)" -eq "$rest" ] || fail "$(bell_count) bells, expected $rest" ;;
    file-same)
        read -r a b <<<"$rest"
        a=$(subst "$a")
        b=$(subst "$b")
        poll 'cmp -s "$DIR/$a" "$DIR/$b"' || fail "$a and $b differ: $(cmp "$DIR/$a" "$DIR/$b" 2>&1)" ;;
    file-size)
        read -r a n <<<"$rest"
        a=$(subst "$a")
        poll '[ -e "$DIR/$a" ] && [ "$(stat -c %s "$DIR/$a")" = "$n" ]' ||
            fail "file $a: $(stat -c %s "$DIR/$a" 2>&1) bytes, expected $n" ;;
    file-record)
        read -r a n b <<<"$rest"
        a=$(subst "$a")
        want=$(printf '%-25.25s' "$(printf '%b' "$(text_arg "$b")")" | od -An -v -tx1 | tr -d ' \n')
        poll '[ "$(od -An -v -tx1 -j $(((n - 1) * 25)) -N 25 "$DIR/$a" 2>/dev/null | tr -d " \n")" = "$want" ]' ||
            fail "record $n of $a: '$(dd if="$DIR/$a" bs=25 skip=$((n - 1)) count=1 2>/dev/null)'" ;;
    no-file)
        want=$(subst "$rest")
        # shellcheck disable=SC2086
        (cd "$DIR" && compgen -G "$want" >/dev/null) && fail "unexpected file: $(cd "$DIR" && ls -d $want)" ;;
    alive) kill -0 "$(vtxed_pid)" 2>/dev/null && [ ! -e "$META/status" ] || fail "vtxed is not running" ;;
    stopped | stopped-any)
        poll "[ -e '$META/stopped' ]" || fail "vtxed did not stop"
        if [ "$op" = stopped ]; then
            cmp -s "$META/before" "$META/stopped.stty" ||
                fail "stty before '$(cat "$META/before")' while stopped '$(cat "$META/stopped.stty")'"
            [ "$(tm display -p -t "$CASE" '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
                fail "alternate screen or hidden cursor left while stopped"
        fi ;;
    alt-screen)
        poll '[ "$(tm display -p -t "$CASE" "#{alternate_on}")" = 1 ]' || fail "no alternate screen" ;;
    exit) check_exit "$rest" ;;
    ended)
        poll "[ -e '$META/status' ]" || fail "vtxed did not end within ${LIMIT}s"
        [ "$(cat "$META/status")" = "$rest" ] || fail "exit status $(cat "$META/status"), expected $rest" ;;
    no-alt) grep -qF $'\e[?1049h' "$META/pane.raw" 2>/dev/null && fail "vtxed took the alternate screen" ;;
    stderr)
        want=$(text_arg "$rest")
        poll 'grep -qF -- "$want" "$META/err"' || fail "stderr: '$(cat "$META/err")', expected '$want'" ;;
    *) fail "unknown step '$op'" ;;
    esac
    return 0
}

run_case() {
    CASE=$(basename "$1" .case)
    META="$ROOT/$CASE.meta"
    DIR="$ROOT/$CASE"
    mkdir -p "$META" "$DIR" "$META/home"
    # vtxed gets a HOME of its own (a case may set another): a rescue file
    # that falls back to $HOME stays out of the tester's home directory.
    printf 'HOME=%s\n' "$META/home" >"$META/env"
    : >"$META/pane.raw"
    COLS=80; ROWS=25; LIMIT=10; STARTED=""
    local line num=0 t0=$SECONDS
    while IFS= read -r line || [ -n "$line" ]; do
        num=$((num + 1))
        line=${line#"${line%%[![:space:]]*}"}
        [ -z "$line" ] || [ "${line:0:1}" = "#" ] && continue
        STEP="line $num: $line"
        [ -n "${E2E_TRACE:-}" ] && echo "$(date +%T.%N | cut -c1-12) $STEP" >&2
        run_step "$line"
    done <"$1"
    STEP="end of case"
    if grep -qE 'Sanitizer|runtime error:' "$META/err" 2>/dev/null; then fail "sanitizer report"; fi
    tm kill-session -t "$CASE" 2>/dev/null
    chmod u+w "$DIR" 2>/dev/null
    for p in "${HELPERS[@]}"; do kill "$p" 2>/dev/null; done
    HELPERS=()
    echo "ok   $CASE ($((SECONDS - t0)) s)"
}

for c in "${CASES[@]}"; do run_case "$c"; done
echo "cases e2e: ${#CASES[@]} cases ok"
