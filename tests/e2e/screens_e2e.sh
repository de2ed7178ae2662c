#!/bin/bash
# The real vtxed in tmux on an 80x25 pane, started in folders without data
# files: it shows the start-up screen built beside it, Alt-F1 (sent as ESC
# followed by F1) opens the help pages, the space bar turns them, Escape
# leaves the pager only and gives back the screen byte for byte. A start-up
# screen in the current folder comes before the built one.
# Usage: screens_e2e.sh path/to/vtxed
set -u
VTXED=$(realpath "$1")
BUILT=$(dirname "$VTXED")
E2E_NAME=screens
. "$(dirname "$0")/lib.sh"

[ -s "$BUILT/morvalis" ] || fail "no morvalis beside $VTXED"
for k in 1 2 3 4 5 6 7 8 9 10; do [ -s "$BUILT/help$k.scr" ] || fail "no help$k.scr beside $VTXED"; done

# Runs vtxed in folder $1 with the screen dumped into $1/dump; the exit status goes to $1/status.
start_in() {
    mkdir -p "$WORK/$1"
    tm new-session -d -s "$1" -x 80 -y 25 \
        "cd $WORK/$1 && unset VTXED_COM1 VTXED_COM2 && VTXED_SCREEN_DUMP=$WORK/$1/dump $VTXED 2>err; echo \$? >status; sleep 60" ||
        fail "tmux did not start"
}

# --- The built start-up screen and the help pages ----------------------------
start_in plain
D="$WORK/plain/dump"
wait_for "cmp -s $D $BUILT/morvalis" || fail "the start-up screen is not the built morvalis"
tm capture-pane -p -t plain | grep -q "Alt-F1 : aide" || fail "the terminal does not show the start-up screen"
tm send-keys -t plain -l cr
tm send-keys -t plain Enter
wait_for '[ "$(dump_at $D 7 47 4)" = 433e523e ]' || fail "CR not at row 7 column 47: $(dump_at "$D" 7 47 4)"
wait_for '[ "$(dump_at $D 8 47 2)" = 203e ]' || fail "the cursor row is not ready"
cp "$D" "$WORK/before"

tm send-keys -t plain -H 1b 1b 4f 50  # Alt-F1: ESC, then F1 as ESC O P
wait_for 'tm capture-pane -p -t plain | head -1 | grep -q " 1/10 "' || fail "Alt-F1 did not open page 1"
tm send-keys -t plain Space
wait_for 'tm capture-pane -p -t plain | head -1 | grep -q " 2/10 "' || fail "Space did not turn to page 2"
tm send-keys -t plain Escape
wait_for "cmp -s $D $WORK/before" || fail "the screen beneath the help pages did not come back"
sleep 0.3
[ -e "$WORK/plain/status" ] && fail "Escape on a help page ended the program"
tm capture-pane -p -t plain | sed -n 8p | grep -q "CR" || fail "the terminal does not show the edit window again"
tm send-keys -t plain Escape
wait_for "[ -e $WORK/plain/status ]" || fail "vtxed did not end on Escape"
[ "$(cat "$WORK/plain/status")" = 0 ] || fail "exit status $(cat "$WORK/plain/status")"

# --- A start-up screen in the current folder comes first ---------------------
mkdir -p "$WORK/own"
head -c 4000 /dev/zero | tr '\0' 'Z' >"$WORK/own/morvalis"
start_in own
wait_for "cmp -s $WORK/own/dump $WORK/own/morvalis" || fail "the folder's own morvalis was not shown"
tm send-keys -t own Escape
wait_for "[ -e $WORK/own/status ]" || fail "vtxed did not end on Escape"

echo "screens e2e: ok"
