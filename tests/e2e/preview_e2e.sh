#!/bin/bash
# The preview through the real vtxed in tmux: on a 122x26 pane the page's
# text appears right of the editor with a status line under it, and the PC
# screen's cells are the same as on an 80x25 pane after the same keys.
# Usage: preview_e2e.sh path/to/vtxed
set -u
export LC_ALL=C.UTF-8
VTXED=$(realpath "$1")
E2E_NAME=preview E2E_UTF8=1
. "$(dirname "$0")/lib.sh"

cat >"$WORK/run.sh" <<'SH'
#!/bin/bash
dir=$1; vtxed=$2; case=$3
mkdir -p "$dir/$case" && cd "$dir/$case" || exit 1
unset VTXED_COM1 VTXED_COM2
export COLORTERM=truecolor
VTXED_SCREEN_DUMP="$dir/$case.dump" "$vtxed" 2>"$dir/$case.err"
echo $? >"$dir/$case.status"
sleep 60
SH

# Starts vtxed on a cols x rows pane, types EFFACE and a quoted text, and
# keeps a copy of the screen dump once the last line has been compiled.
run_case() {  # case cols rows
    tm new-session -d -s "$1" -x "$2" -y "$3" "bash $WORK/run.sh $WORK $VTXED $1" || fail "tmux did not start"
    wait_for "[ -s $WORK/$1.dump ]" || fail "$1: no screen dump"
    tm send-keys -t "$1" -l EFFACE
    tm send-keys -t "$1" Enter
    tm send-keys -t "$1" -l '"Bonjour"'
    sleep 0.3
    local y
    y=$(tm display -p -t "$1" '#{cursor_y}')
    tm send-keys -t "$1" Enter
    wait_for "[ \"\$(tm display -p -t $1 '#{cursor_y}')\" != $y ]" || fail "$1: Enter did not move the cursor"
    sleep 0.5
    cp "$WORK/$1.dump" "$WORK/$1.final"
}

run_case wide 122 26
row1=$(tm capture-pane -p -t wide | sed -n 2p)
[ "${row1:81:7}" = Bonjour ] || fail "text not in the preview columns: '${row1:81:7}' in '$row1'"
status=$(tm capture-pane -p -t wide | sed -n 26p)
[[ "${status:81:40}" == "interne 1200 7E1 · 7 codes "*" s"* ]] || fail "status line: '${status:81:40}'"
# The editor's status row shares the row, left of the preview's.
[[ "${status:0:11}" == "Ligne 3/2  " ]] || fail "status row: '${status:0:80}'"
# The 24-bit colours of the page: white text on black.
tm capture-pane -p -e -t wide | sed -n 2p | grep -q $'\e\[38;2;255;255;255m' || fail "no 24-bit colour in the preview"

run_case narrow 80 25
cmp -s "$WORK/wide.final" "$WORK/narrow.final" || fail "the PC screen differs between 122x26 and 80x25"
[ "$(wc -c <"$WORK/wide.final")" = 4000 ] || fail "the dump is not 4000 bytes"
tm capture-pane -p -t narrow | grep -q Bonjour || fail "the source line is not on the PC screen"

# Too narrow for the preview: nothing right of the PC screen.
tm resize-window -t wide -x 121 -y 26
right_of_pc() { tm capture-pane -p -t wide | while IFS= read -r l; do printf '%s' "${l:80}"; done | tr -d ' '; }
wait_for '[ -z "$(right_of_pc)" ]' || fail "a preview on a 121-column pane: '$(right_of_pc)'"

for c in wide narrow; do
    tm send-keys -t "$c" Escape
    wait_for "[ -e $WORK/$c.status ]" || fail "$c: vtxed did not end"
    [ "$(cat "$WORK/$c.status")" = 0 ] || fail "$c: exit status $(cat "$WORK/$c.status")"
done
echo "preview e2e: ok"
