#!/bin/bash
# vtxview (built beside vtxed) on small code files: the screen as text, from
# a file and from standard input, JSON, PNG, --follow on a FIFO and on a
# growing file, and its errors.
# Usage: vtxview_e2e.sh path/to/vtxed
set -u
export LC_ALL=C.UTF-8
VIEW=$(dirname "$(realpath "$1")")/vtxview
FOLLOWER=
e2e_before_cleanup() { [ -n "$FOLLOWER" ] && kill "$FOLLOWER" 2>/dev/null; }
E2E_NAME=vtxview
. "$(dirname "$0")/lib.sh"
[ -x "$VIEW" ] || fail "no vtxview next to vtxed: $VIEW"
cd "$WORK" || exit 1

# FF, "Salut" on a blue zone at row 2 column 3, a mosaic line in red at row 4.
printf '\014\037\102\103\033\124 Salut\037\104\101\016\033\101\177\143\060' >page.vdt

COLORTERM=truecolor "$VIEW" page.vdt >out.txt 2>err.txt || fail "vtxview FILE: status $?: $(cat err.txt)"
[ "$(wc -l <out.txt)" = 25 ] || fail "not 25 rows: $(wc -l <out.txt)"
plain=$(sed 's/\x1b\[[0-9;]*m//g' out.txt)
[ "$(echo "$plain" | sed -n 3p | cut -c4-8)" = Salut ] || fail "row 02: '$(echo "$plain" | sed -n 3p)'"
row4=$(echo "$plain" | sed -n 5p)
[ "${row4:0:3}" = "█🬡🬏" ] || fail "mosaics on row 04: '$row4'"
grep -q $'\e\[0;38;2;255;255;255;48;2;0;0;255m' out.txt || fail "no 24-bit white on blue"
COLORTERM= TERM=xterm-256color "$VIEW" page.vdt | grep -q $'48;5;21m' || fail "no 256-colour blue"
COLORTERM= TERM=xterm "$VIEW" page.vdt | grep -q $'97;44m' || fail "no 16-colour white on blue"

"$VIEW" - <page.vdt >stdin.txt || fail "vtxview - failed"
cmp -s stdin.txt <("$VIEW" page.vdt) || fail "standard input gives another screen"

"$VIEW" --json page.vdt >page.json || fail "--json failed"
grep -q '"cursor": {"row": 4, "col": 4, "visible": false}' page.json || fail "JSON cursor: $(head -1 page.json)"
grep -q '"roll": false' page.json || fail "JSON roll"
[ "$(grep -o '"ch": ' page.json | wc -l)" = 1000 ] || fail "JSON does not hold 1000 cells"
grep -q '{"ch": "S", "code": 83, "set": "G0", "fg": 7, "bg": 4' page.json || fail "JSON cell S"

# A downloaded glyph (the top three scan lines of 'A' in G'0) drawn at (1,1):
# JSON names its set and code and lists the glyph; the terminal shows its
# nearest sextant (the top band lit).
printf '\037\043\040\040\040\102\111\037\043\101\060\177\177\177\177\037\101\101\033\050\040\102A' >drcs.vdt
"$VIEW" --json drcs.vdt >drcs.json || fail "--json of a download failed"
grep -q '"code": 65, "set": "G'"'"'0", "glyph": 65' drcs.json || fail "JSON downloaded cell: $(grep -o '"code": 65[^}]*' drcs.json | head -1)"
grep -q '"G'"'"'0": \[$' drcs.json || fail "JSON drcs list"
grep -q '{"code": 65, "rows": \[255, 255, 255, 0, 0, 0, 0, 0, 0, 0\]}' drcs.json || fail "JSON glyph rows"
[ "$("$VIEW" drcs.vdt | sed 's/\x1b\[[0-9;]*m//g' | sed -n 2p | cut -c1-4)" = "🬂" ] || fail "terminal: not the top-band sextant"

# A photo message (ESC 0x70, 23 40 7F, length 5, type S, a JPEG start)
# between A and B: named on standard error with its bytes, in JSON, and not
# drawn: A and B stand side by side.
printf 'A\033\160\043\100\177\105\123\377\330\377\333B' >photo.vdt
"$VIEW" photo.vdt >photo.txt 2>err.txt || fail "vtxview of a photo: status $?"
grep -q 'photo.vdt: bytes 1-11 carry a photo (JPEG), which is not drawn' err.txt || fail "photo not named: $(cat err.txt)"
[ "$(sed 's/\x1b\[[0-9;]*m//g' photo.txt | sed -n 2p | cut -c1-3)" = "AB " ] || fail "photo drawn: '$(sed 's/\x1b\[[0-9;]*m//g' photo.txt | sed -n 2p)'"
"$VIEW" --json photo.vdt 2>/dev/null | grep -q '"photo": \[{"first": 1, "last": 11, "format": "JPEG", "cut": false}\]' ||
    fail "JSON photo: $("$VIEW" --json photo.vdt 2>/dev/null | grep photo)"

"$VIEW" --png page.png --scale 1 page.vdt || fail "--png failed"
[ "$(od -An -tx1 -N 8 page.png | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG"
[ "$(od -An -tx1 -j 16 -N 8 page.png | tr -d ' \n')" = 00000140000000fa ] || fail "not 320x250"
"$VIEW" --png big.png page.vdt || fail "--png at the default scale failed"
# A picture past the file-size limit fails with a message, the old one kept.
echo old >limit.png
st=$( (ulimit -f 1; "$VIEW" --png limit.png page.vdt 2>limit.err); echo $?)
[ "$st" = 1 ] || fail "--png past the file-size limit: status $st"
grep -q "cannot write limit.png: File too large" limit.err || fail "--png file-size limit: '$(cat limit.err)'"
[ "$(cat limit.png)" = old ] || fail "--png file-size limit: the old picture is gone"
# /dev/stdout in a pipeline: the picture goes down the pipe, as to a file.
"$VIEW" --png /dev/stdout --scale 1 page.vdt | cmp -s - page.png || fail "--png /dev/stdout into a pipe differs"
[ "$(od -An -tx1 -j 16 -N 8 big.png | tr -d ' \n')" = 00000280000001f4 ] || fail "default scale is not 2"
"$VIEW" --png grey.png --grey --reveal page.vdt || fail "--grey --reveal failed"

# Errors: a message and status 1.
expect_error() {  # message-part, args...
    local want=$1
    shift
    "$VIEW" "$@" >/dev/null 2>err.txt
    local st=$?
    [ $st = 1 ] || fail "vtxview $*: status $st, expected 1"
    grep -q -- "$want" err.txt || fail "vtxview $*: message '$(cat err.txt)' lacks '$want'"
}
expect_error "cannot open missing.cod: No such file or directory" missing.cod
expect_error "cannot read" .
expect_error "unknown option --bogus" --bogus page.vdt
# A name holding ESC and BEL is quoted escaped, in each kind of message.
hostile=$(printf 'x\033]0;owned\007')
expect_error 'cannot open x\\e]0;owned\\x07: No such file' "$hostile"
expect_error 'cannot write x\\e]0;owned\\x07/p.png' --png "$hostile/p.png" page.vdt
expect_error 'unknown option -x\\e]0;owned\\x07' "-$hostile" page.vdt
! grep -q $'[\a\e]' err.txt || fail "a control character reached standard error: $(od -c err.txt | head -3)"
expect_error "no input file"
expect_error "one input file only" page.vdt page.vdt
expect_error "--scale takes a whole number from 1 to 16" --png x.png --scale 0 page.vdt
expect_error "--png needs" --png
expect_error "do not go together" --json --png x.png page.vdt
expect_error "cannot write /nonexistent/x.png" --png /nonexistent/x.png page.vdt
# The picture is written whole or not at all: a write that fails half-way
# (here the file size limit, its signal ignored) leaves the old picture as it
# was and no temporary beside it; a FIFO or a directory as the picture is
# refused at once instead of being waited on or written into.
"$VIEW" --png keep.png --scale 1 page.vdt || fail "--png keep.png failed"
cp keep.png keep.orig
: >limit.err
files_before=$(ls -A | wc -l)
(trap '' XFSZ; ulimit -f 4; exec "$VIEW" --png keep.png --scale 16 page.vdt) 2>limit.err
st=$?
[ $st = 1 ] || fail "--png past the file size limit: status $st"
grep -q "cannot write keep.png" limit.err || fail "--png past the file size limit: '$(cat limit.err)'"
cmp -s keep.png keep.orig || fail "--png past the file size limit changed the old picture"
[ "$(ls -A | wc -l)" = "$files_before" ] || fail "--png left a temporary: $(ls -A)"
# Out of memory (the pixels of scale 16 take 82 MB): one message, status 1,
# no picture. A sanitizer build cannot start under the limit at all; then
# there is nothing to see.
if (ulimit -v 40000; "$VIEW" --version) >/dev/null 2>&1; then
    (ulimit -v 40000; exec "$VIEW" --png oom.png --scale 16 page.vdt) 2>oom.err
    st=$?
    [ $st = 1 ] || fail "--png out of memory: status $st"
    [ "$(cat oom.err)" = "vtxview: out of memory" ] || fail "--png out of memory: '$(cat oom.err)'"
    [ ! -e oom.png ] || fail "--png out of memory left a picture"
fi
# A stream of any length is decoded as it is read: 64 MiB of text through a
# pipe under a limit of 40 MB shows its last screen.
if (ulimit -v 40000; "$VIEW" --version) >/dev/null 2>&1; then
    yes 'ABCDEFGHIJ' | head -c 67108864 | (ulimit -v 40000; exec "$VIEW" -) >long.out 2>long.err
    st=$?
    [ $st = 0 ] || fail "64 MiB through a pipe: status $st, '$(cat long.err)'"
    grep -q "ABCDEFGHIJ" long.out || fail "64 MiB through a pipe: no text on the screen"
fi
# A picture reached through a symbolic link replaces the file it points to.
ln -s keep.png link.png
"$VIEW" --png link.png --scale 2 page.vdt || fail "--png through a link failed"
[ -L link.png ] || fail "--png replaced the link itself"
cmp -s keep.png big.png || fail "--png through a link did not write the file it points to"
rm -f link.png
# A dangling link names the picture to make; the link stays.
ln -s made.png dangling.png
"$VIEW" --png dangling.png --scale 1 page.vdt || fail "--png through a dangling link failed"
[ -L dangling.png ] && cmp -s made.png keep.orig || fail "--png through a dangling link did not write made.png"
rm -f dangling.png made.png
# In a directory that takes no new file an existing picture that may be
# written is rewritten in place, as vtxed saves a page there; a new one fails.
# Root runs without the capabilities that pass permission bits by.
mkdir rodir home
cp big.png rodir/pic.png
chmod a-w rodir
ro=()
[ "$(id -u)" = 0 ] && ro=(setpriv --bounding-set=-dac_override,-dac_read_search)
HOME=$WORK/home "${ro[@]}" "$VIEW" --png rodir/pic.png --scale 1 page.vdt 2>ro.err || fail "--png in place: $(cat ro.err)"
cmp -s rodir/pic.png keep.orig || fail "--png in a read-only directory did not rewrite the picture"
[ "$(ls -A rodir home)" = "$(printf 'home:\n\nrodir:\npic.png')" ] || fail "--png in place left files: $(ls -A rodir home)"
HOME=$WORK/home "${ro[@]}" "$VIEW" --png rodir/new.png page.vdt 2>ro.err && fail "--png made a new picture in a read-only directory"
grep -q "cannot write rodir/new.png: Permission denied" ro.err || fail "--png new in a read-only directory: '$(cat ro.err)'"
chmod u+w rodir
mkfifo out.fifo
timeout 5 "$VIEW" --png out.fifo page.vdt 2>fifo.err
st=$?
[ $st = 1 ] || fail "--png onto a FIFO: status $st"
grep -q "cannot write out.fifo" fifo.err || fail "--png onto a FIFO: '$(cat fifo.err)'"
rm -f out.fifo
mkdir out.dir
"$VIEW" --png out.dir page.vdt 2>dir.err && fail "--png onto a directory succeeded"
[ -z "$(ls -A out.dir)" ] || fail "--png wrote into the directory"
rmdir out.dir
"$VIEW" --help | grep -q -- "--follow PATH" || fail "--help does not list --follow"

# vtxview --follow on line.fifo, fed by the command given, into follow.txt;
# fails unless it ends with status 0 once the writer closes.
follow_fifo() {
    local what=$1 st
    shift
    "$VIEW" --follow line.fifo >follow.txt 2>follow.err &
    FOLLOWER=$!
    "$@" >line.fifo
    wait "$FOLLOWER"
    st=$?
    FOLLOWER=
    [ $st = 0 ] || fail "--follow $what: status $st: $(cat follow.err)"
}

# --follow on a FIFO: the screen as the writer sends, until it closes.
mkfifo line.fifo
send_in_two() { printf '\014Bonjour'; sleep 0.3; printf ' tout le monde'; }
follow_fifo "on a FIFO" send_in_two
grep -q "Bonjour tout le monde" follow.txt || fail "--follow on a FIFO did not show the text"
grep -q "line.fifo  22 codes" follow.txt || fail "--follow status line: $(tail -c 200 follow.txt)"

# --follow leaves a photo out too, counted on its status line.
follow_fifo "of a photo" printf '\014Vue\033\160\043\100\177\105\123\377\330\377\333 prise'
grep -q "Vue prise" follow.txt || fail "--follow drew the photo: $(tail -c 300 follow.txt)"
grep -q "line.fifo  21 codes  1 photo not drawn" follow.txt || fail "--follow photo count: $(tail -c 200 follow.txt)"

# --follow on a growing file: new codes shown, a truncated file read again,
# SIGTERM ends it with status 0.
printf '\014Un' >grow.cod
"$VIEW" --follow grow.cod >grow.txt 2>grow.err &
FOLLOWER=$!
wait_for 'grep -q "Un" grow.txt' || fail "--follow on a file: first codes not shown"
printf ' deux' >>grow.cod
wait_for 'grep -q "Un deux" grow.txt' || fail "--follow on a file: appended codes not shown"
printf '\014Trois' >grow.cod
wait_for 'grep -q "grow.cod  6 codes" grow.txt' || fail "--follow on a file: truncation not read again"
kill -TERM "$FOLLOWER"
wait "$FOLLOWER"
st=$?
FOLLOWER=
[ $st = 0 ] || fail "--follow ended by SIGTERM: status $st"

# A FIFO without a writer, for the screen, --json and --png: standard error
# says that it waits for one; once a writer comes, its page is shown whole.
for mode in text json png; do
    rm -f wait.fifo wait.out wait.err
    mkfifo wait.fifo
    case $mode in
    text) "$VIEW" wait.fifo >wait.out 2>wait.err & ;;
    json) "$VIEW" --json wait.fifo >wait.out 2>wait.err & ;;
    png) "$VIEW" --png wait.png wait.fifo >wait.out 2>wait.err & ;;
    esac
    FOLLOWER=$!
    wait_for 'grep -q "wait.fifo: waiting for a writer (Ctrl-C stops)" wait.err' ||
        fail "$mode on a FIFO without a writer: stderr '$(cat wait.err)'"
    kill -0 "$FOLLOWER" 2>/dev/null || fail "$mode on a FIFO without a writer did not wait"
    {
        printf '\014Attente'
        sleep 0.2
        printf ' finie'
    } >wait.fifo
    wait "$FOLLOWER"
    st=$?
    FOLLOWER=
    [ $st = 0 ] || fail "$mode on a FIFO: status $st: $(cat wait.err)"
    case $mode in
    text) sed 's/\x1b\[[0-9;]*m//g' wait.out | sed -n 2p | grep -q "^Attente finie" ||
        fail "FIFO page: '$(sed -n 2p wait.out)'" ;;
    json) grep -q '"ch": "f"' wait.out || fail "--json on a FIFO lacks the text" ;;
    png) [ "$(od -An -tx1 -N 8 wait.png | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "--png on a FIFO: no picture" ;;
    esac
done

echo "vtxview e2e: ok"
