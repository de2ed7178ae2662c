#!/bin/bash
# The real vtxed in tmux on an 80x25 pane: typing reaches the cell buffer and
# the screen, Ctrl-C is a key, a small terminal gets a notice and the screen
# comes back, and the terminal settings are the same after Escape, SIGTERM
# and SIGQUIT as before.
# Usage: console_e2e.sh path/to/vtxed
set -u
VTXED=$(realpath "$1")
E2E_NAME=console
. "$(dirname "$0")/lib.sh"

# The pane runs this wrapper: it records `stty -g` before and after vtxed.
cat >"$WORK/run.sh" <<'SH'
#!/bin/bash
dir=$1; vtxed=$2; case=$3; dump=${4:-$dir/$case.dump}
cd "$dir" || exit 1
unset VTXED_COM1 VTXED_COM2
ulimit -c 0
stty -g >"$case.before"
VTXED_SCREEN_DUMP="$dump" sh -c 'echo $$ >"$0.pid"; exec "$1"' "$case" "$vtxed" 2>"$case.err"
echo $? >"$case.tmp"
stty -g >"$case.after"
mv "$case.tmp" "$case.status"
sleep 60
SH

start_case() {
    tm new-session -d -s "$1" -x 80 -y 25 "bash $WORK/run.sh $WORK $VTXED $1" || fail "tmux did not start"
    wait_for "[ -s $WORK/$1.dump ]" || fail "$1: no screen dump"
    [ "$(tm display -p -t "$1" '#{alternate_on}')" = 1 ] || fail "$1: not on the alternate screen"
}

finish_case() {  # case, expected status
    wait_for "[ -e $WORK/$1.status ]" || fail "$1: vtxed did not end"
    [ "$(cat "$WORK/$1.status")" = "$2" ] || fail "$1: exit status $(cat "$WORK/$1.status"), expected $2"
    cmp -s "$WORK/$1.before" "$WORK/$1.after" ||
        fail "$1: stty before '$(cat "$WORK/$1.before")' after '$(cat "$WORK/$1.after")'"
    [ "$(tm display -p -t "$1" '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
        fail "$1: alternate screen or hidden cursor left behind"
}

# --- Typing, Ctrl-C, small terminal, Escape ---------------------------------
start_case keys
D="$WORK/keys.dump"
tm send-keys -t keys -l cr
tm send-keys -t keys Enter
wait_for '[ "$(dump_at $D 7 47 4)" = 433e523e ]' || fail "CR not at row 7 column 47: $(dump_at "$D" 7 47 4)"
line=$(tm capture-pane -p -t keys | sed -n 8p)
[ "${line:47:2}" = CR ] || fail "the terminal does not show CR at row 7 column 47: '$line'"
# Ctrl-C is a key, not a signal: alone it only beeps; after Ctrl-V it types
# the byte 3, shown as its PC glyph.
tm send-keys -t keys C-c
tm send-keys -t keys C-v C-c
wait_for '[ "$(dump_at $D 8 47 1)" = 03 ]' || fail "Ctrl-C did not type byte 3: $(dump_at "$D" 8 47 2)"
line=$(tm capture-pane -p -t keys | sed -n 9p)
[ "${line:47:1}" = "♥" ] || fail "byte 3 not shown as its glyph: '$line'"
# Too small: a notice; a key typed then does nothing (the notice says so);
# large enough again: all comes back, and typing goes on.
tm resize-window -t keys -x 60 -y 20
wait_for 'tm capture-pane -p -t keys | grep -q "80×24"' || fail "no notice on a 60x20 terminal"
tm send-keys -t keys -l q
wait_for 'tm capture-pane -p -t keys | grep -q "Touche refusée"' || fail "a key while small was not refused"
[ "$(dump_at $D 8 48 1)" = 20 ] || fail "a key typed while the terminal was small acted: $(dump_at "$D" 8 48 1)"
tm resize-window -t keys -x 80 -y 25
wait_for 'tm capture-pane -p -t keys | sed -n 9p | grep -q "♥"' || fail "screen not redrawn after growing back"
tm send-keys -t keys -l q
wait_for '[ "$(dump_at $D 8 48 2)" = 513e ]' || fail "typing lost after the terminal grew back"
tm capture-pane -p -t keys | sed -n 8p | grep -q CR || fail "row 7 lost after the redraw"
tm send-keys -t keys Escape
finish_case keys 0

# --- SIGTERM while waiting for a key -----------------------------------------
start_case term
kill -TERM "$(cat "$WORK/term.pid")"
finish_case term 143

# --- SIGQUIT: restored from the handler itself, then the default action -----
start_case quit
kill -QUIT "$(cat "$WORK/quit.pid")"
finish_case quit 131

# --- A dump file that cannot be written: a message, the terminal untouched ---
tm new-session -d -s baddump -x 80 -y 25 "bash $WORK/run.sh $WORK $VTXED baddump $WORK/missing/dir/screen"
finish_case baddump 1
grep -q "missing/dir/screen" "$WORK/baddump.err" || fail "no message naming the dump file: $(cat "$WORK/baddump.err")"

# --- Arguments: help and version on stdout, anything else a usage error (2) ---
"$VTXED" --help </dev/null | grep -q "VTXED_COM1" || fail "--help does not list the settings"
"$VTXED" --version </dev/null | grep -q "^vtxed [0-9]" || fail "--version prints no version"
for args in "--bogus" "page.src --bogus" "--help extra" "-- " "--" "a.src -x b.src"; do
    # shellcheck disable=SC2086
    out=$("$VTXED" $args </dev/null 2>"$WORK/args.err")
    status=$?
    [ "$status" = 2 ] || fail "vtxed $args: status $status, not 2"
    [ -z "$out" ] || fail "vtxed $args wrote to stdout: $out"
    grep -q "^usage : vtxed" "$WORK/args.err" || fail "vtxed $args: no usage line on stderr"
done

# A page that cannot be read (a folder without a .src page among them): a
# message and status 1 before the terminal is taken.
mkdir -p "$WORK/empty"
for page in "$WORK/missing" "$WORK/empty"; do
    out=$("$VTXED" "$page" </dev/null 2>"$WORK/args.err")
    status=$?
    [ "$status" = 1 ] || fail "vtxed $page: status $status, not 1"
    [ -z "$out" ] || fail "vtxed $page wrote to stdout (the terminal was taken): $out"
    grep -q "^vtxed : lecture impossible de $page" "$WORK/args.err" || fail "vtxed $page: message '$(cat "$WORK/args.err")'"
done
mkfifo "$WORK/line.src"
grep -q "^vtxed : lecture impossible de $WORK/line.src : pas un fichier ordinaire" <("$VTXED" "$WORK/line.src" </dev/null 2>&1) ||
    fail "vtxed on a FIFO: '$("$VTXED" "$WORK/line.src" </dev/null 2>&1)'"
mkdir -p "$WORK/pages"
grep -q "^vtxed : lecture impossible de missing.src : introuvable" <(cd "$WORK/pages" && "$VTXED" missing 2>&1) ||
    fail "the default extension is not added"
# A name holding ESC and BEL is quoted escaped.
grep -q '^vtxed : lecture impossible de x\\e]0;owned\\x07.src : introuvable' <("$VTXED" "$(printf 'x\033]0;owned\007')" 2>&1) ||
    fail "a name with control characters: '$("$VTXED" "$(printf 'x\033]0;owned\007')" 2>&1 | od -c | head -3)'"

echo "console e2e: ok"
