#!/bin/bash
# The painter through the real vtxed in tmux, then its lines outside it: a 3x2
# figure drawn with the keyboard and kept is saved, compiled by vtxsrc and
# read back by vtxview --json, whose cells must be the figure's (and the
# page's FIL paper around it); the painter asks the terminal for mouse
# reports only while it is open.
# Usage: painter_e2e.sh path/to/vtxed
set -u
export LC_ALL=C.UTF-8
VTXED=$(realpath "$1")
BIN=$(dirname "$VTXED")
E2E_NAME=painter E2E_UTF8=1
. "$(dirname "$0")/lib.sh"
[ -x "$BIN/vtxsrc" ] && [ -x "$BIN/vtxview" ] || fail "vtxsrc and vtxview are needed beside vtxed"

mkdir -p "$WORK/page"
cat >"$WORK/run.sh" <<'SH'
#!/bin/bash
cd "$1" || exit 1
unset VTXED_COM1 VTXED_COM2
HOME=$1 VTXED_SCREEN_DUMP="$1/dump" "$2" 2>"$1/err"
echo $? >"$1/status"
sleep 60
SH
tm new-session -d -s p -x 80 -y 25 "bash $WORK/run.sh $WORK/page $VTXED" || fail "tmux did not start"
wait_for "[ -s $WORK/page/dump ]" || fail "no screen dump"
mouse_flags() { tm display -p -t p '#{mouse_button_flag}#{mouse_sgr_flag}'; }
[ "$(mouse_flags)" = 00 ] || fail "mouse reports asked for outside the painter: $(mouse_flags)"

for line in EFFACE "FIL 01 01 04 40 B"; do
    tm send-keys -t p -l "$line"
    tm send-keys -t p Enter
done
tm send-keys -t p F8
wait_for "tm capture-pane -p -t p | grep -q PEINTRE" || fail "F8 did not open the painter"
wait_for '[ "$(mouse_flags)" = 11 ]' || fail "no mouse reports asked for in the painter: $(mouse_flags)"
# Red ink on blue paper; full blocks at rows 1-2, columns 1-3, the lower
# middle cell hollow (its top and bottom pairs only).
tm send-keys -t p F5 R F6 B + Right + Right + Down + Left q w z x Left +
wait_for "tm capture-pane -p -t p | sed -n 3p | grep -q '^█🬰█'" || fail "the figure is not on the canvas: $(tm capture-pane -p -t p | sed -n 2,3p)"
tm send-keys -t p Enter
wait_for "! tm capture-pane -p -t p | grep -q PEINTRE" || fail "Enter did not leave the painter"
[ "$(mouse_flags)" = 00 ] || fail "mouse reports still asked for after the painter: $(mouse_flags)"
tm send-keys -t p F10
sleep 0.2
tm send-keys -t p -l fig
tm send-keys -t p Enter
wait_for "[ -s $WORK/page/fig.src ]" || fail "F10 wrote no fig.src"

"$BIN/vtxsrc" compile --strict "$WORK/page/fig.src" -o "$WORK/fig.vdt" 2>"$WORK/compile.err" ||
    fail "vtxsrc compile: $(cat "$WORK/compile.err")"
"$BIN/vtxview" --json "$WORK/fig.vdt" >"$WORK/fig.json" || fail "vtxview --json failed"
python3 - "$WORK/fig.json" <<'PY' || fail "vtxview's cells are not the figure"
import json, sys
rows = json.load(open(sys.argv[1]))["rows"]
want = {(1, 1): 0x5F, (1, 2): 0x5F, (1, 3): 0x5F, (2, 1): 0x5F, (2, 2): 0x73, (2, 3): 0x5F}
bad = []
for (r, c), code in want.items():
    cell = rows[r][c - 1]
    if (cell["set"], cell["code"], cell["fg"], cell["bg"]) != ("G1", code, 1, 4):
        bad.append(f"({r},{c}) {cell}")
# Beside the figure and under it the FIL's blue paper stays.
for r, c in [(1, 4), (2, 4), (1, 40), (3, 1), (4, 40)]:
    if rows[r][c - 1]["bg"] != 4:
        bad.append(f"({r},{c}) not on blue: {rows[r][c - 1]}")
if rows[5][0]["bg"] != 0:
    bad.append("row 5 painted")
print("\n".join(bad), file=sys.stderr)
sys.exit(1 if bad else 0)
PY

tm send-keys -t p Escape
wait_for "[ -e $WORK/page/status ]" || fail "vtxed did not end"
[ "$(cat "$WORK/page/status")" = 0 ] || fail "exit status $(cat "$WORK/page/status")"
echo "painter e2e: ok"
