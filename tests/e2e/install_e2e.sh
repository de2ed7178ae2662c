#!/bin/bash
# cmake --install puts the three programs, the start-up screen, the help
# windows and the manual pages under the prefix; the manual pages format
# without a warning and name every key and setting the editor's --help lists.
# Usage: install_e2e.sh path/to/vtxed
set -u
export LC_ALL=C.UTF-8
BUILD=$(dirname "$(realpath "$1")")
E2E_NAME=install
. "$(dirname "$0")/lib.sh"
PREFIX=$WORK/prefix

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || fail "cmake --install: $(cat "$WORK/install.log")"
for f in bin/vtxed bin/vtxsrc bin/vtxview; do
    [ -x "$PREFIX/$f" ] || fail "$f not installed"
done
for f in morvalis help1.scr help2.scr help3.scr help4.scr help5.scr help6.scr help7.scr help8.scr help9.scr help10.scr; do
    [ -s "$PREFIX/share/vtxed/$f" ] || fail "share/vtxed/$f not installed"
done
MAN=$PREFIX/share/man/man1
for p in vtxed vtxsrc vtxview; do
    [ -s "$MAN/$p.1" ] || fail "$p.1 not installed"
    if command -v groff >/dev/null; then
        warnings=$(groff -man -k -ww -z -Tutf8 "$MAN/$p.1" 2>&1)
        [ -z "$warnings" ] || fail "$p.1: $warnings"
    fi
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
        grep -q "^\.SH $section" "$MAN/$p.1" || fail "$p.1 has no $section"
    done
done
for section in KEYS "SOURCE LANGUAGE" ENVIRONMENT FILES; do
    grep -q "^\.SH $section" "$MAN/vtxed.1" || fail "vtxed.1 has no $section"
done

# The installed programs run from anywhere.
"$PREFIX/bin/vtxsrc" --help | grep -q '^  vtxsrc records' || fail "installed vtxsrc --help"
"$PREFIX/bin/vtxview" --help >/dev/null || fail "installed vtxview --help"

# Every key and setting of vtxed --help is in its manual page.
text=$(groff -man -k -Tutf8 "$MAN/vtxed.1" 2>/dev/null | sed 's/.\x08//g')
[ -n "$text" ] || text=$(cat "$MAN/vtxed.1")
for word in $("$PREFIX/bin/vtxed" --help | grep -oE '\b(Alt-F[0-9]+|F[0-9]+|VTXED_[A-Z0-9_]+|Escape|Backspace|Enter|End|PgUp|PgDn)\b' | sort -u); do
    grep -q -- "$word" <<<"$text" || fail "vtxed.1 does not name $word"
done
# Every verb of vtxsrc --help is in its manual page.
verbs=$("$PREFIX/bin/vtxsrc" --help | sed -n 's/^  vtxsrc \([a-z]*\) .*/\1/p')
[ -n "$verbs" ] || fail "no verbs in vtxsrc --help"
for verb in $verbs; do
    grep -q "^\.B vtxsrc $verb\$" "$MAN/vtxsrc.1" || fail "vtxsrc.1 has no synopsis of $verb"
    grep -q "^\.B $verb\$" "$MAN/vtxsrc.1" || fail "vtxsrc.1 does not describe $verb"
done
# ... and every keyword of the source language.
for kw in HORM HORH HORB VERM VERG VERD CURSON CURSOFF HAUT BAS DROITE GAUCHE RETOUR HOME CRLF EFFACE \
    EFFLIGNE VALIDE DEBROLL FINROLL CN CR CV CJ CB CM CC CL FN FR FV FJ FB FM FC FL SIMPLEG DOUBLEH \
    DOUBLEL DOUBLET DCLIGN FCLIGN DSOULI FSOULI DINVER FINVER DMASQ FMASQ MASQON MASQOFF DGRAPH FGRAPH \
    POS REP FIL; do
    grep -qw -- "$kw" <<<"$text" || fail "vtxed.1 does not name $kw"
done

echo "install e2e: ok"
