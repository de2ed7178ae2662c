#!/bin/bash
# Alt-F3 plays the example service in the real vtxed: from menu, 1 typed
# and F1 (Envoi) send the page the description links, down COM1 (a file here)
# and on the built-in terminal; what went down the line shows, in vtxview
# --json, the page that `vtxsrc service build` writes for that link.
# Usage: play_e2e.sh path/to/vtxed
set -u
export LC_ALL=C.UTF-8
VTXED=$(realpath "$1")
BIN=$(dirname "$VTXED")
EXAMPLE=$(cd "$(dirname "$0")/../../examples/service" && pwd)
E2E_NAME=play E2E_UTF8=1
. "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/svc" && cp "$EXAMPLE"/* "$WORK/svc/" || fail "cannot copy the example service"
"$BIN/vtxsrc" service build "$WORK/svc" -o "$WORK/built" >/dev/null || fail "service build failed"
size() { wc -c <"$1" 2>/dev/null || echo 0; }
menu=$(size "$WORK/built/menu.vdt")
soir=$(size "$WORK/built/soir.vdt")

cat >"$WORK/run.sh" <<'SH'
#!/bin/bash
cd "$1/svc" || exit 1
unset VTXED_COM2
VTXED_COM1="$1/line.bin" VTXED_SCREEN_DUMP="$1/dump" "$2" menu.src 2>"$1/err"
echo $? >"$1/status"
sleep 60
SH
tm new-session -d -s play -x 122 -y 26 "bash $WORK/run.sh $WORK $VTXED" || fail "tmux did not start"
wait_for "[ -s $WORK/dump ]" || fail "no screen dump"
# The cursor-on code of the start, then Alt-3 (Alt-F3): menu goes down the line.
wait_for "[ \$(size $WORK/line.bin) = 1 ]" || fail "no cursor-on code at start"
tm send-keys -t play Escape 3
wait_for "[ \$(size $WORK/line.bin) = $((1 + menu)) ]" || fail "menu not sent: $(size "$WORK/line.bin") bytes"
tm capture-pane -p -t play | grep -q "F1 Envoi" || fail "no panel of the terminal's keys"
tm capture-pane -p -t play | sed -n 26p | grep -q "Jeu : menu" || fail "status row: $(tm capture-pane -p -t play | sed -n 26p)"
# 1 in the zone (row 22, columns 16-17: 8 codes), then Envoi: soir.
tm send-keys -t play 1
wait_for "[ \$(size $WORK/line.bin) = $((1 + menu + 8)) ]" || fail "the zone's echo not sent"
tm send-keys -t play F1
wait_for "[ \$(size $WORK/line.bin) = $((1 + menu + 8 + soir)) ]" || fail "soir not sent: $(size "$WORK/line.bin") bytes"
cmp -s <(tail -c "$soir" "$WORK/line.bin") "$WORK/built/soir.vdt" || fail "the codes sent are not soir.vdt's"
"$BIN/vtxview" --json "$WORK/line.bin" >"$WORK/sent.json" || fail "vtxview of the line failed"
"$BIN/vtxview" --json "$WORK/built/soir.vdt" >"$WORK/soir.json" || fail "vtxview of soir.vdt failed"
cmp -s "$WORK/sent.json" "$WORK/soir.json" || fail "the screen sent is not soir's: $(diff "$WORK/sent.json" "$WORK/soir.json" | head -5)"
wait_for "tm capture-pane -p -t play | grep -q 'Jeu : soir'" || fail "status row after Envoi: $(tm capture-pane -p -t play | sed -n 26p)"
tm capture-pane -p -t play | grep -q "C E   S O I R\|CE SOIR" || fail "the built-in terminal does not show soir"
# Escape leaves play (the panel goes), Escape quits.
tm send-keys -t play Escape
wait_for "! tm capture-pane -p -t play | grep -q 'F1 Envoi'" || fail "Escape did not leave play"
sleep 0.3
tm send-keys -t play Escape
wait_for "[ -s $WORK/status ]" || fail "vtxed did not end"
[ "$(cat "$WORK/status")" = 0 ] || fail "exit status $(cat "$WORK/status"): $(cat "$WORK/err")"
echo "play e2e: ok"
