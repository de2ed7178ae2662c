#!/bin/bash
# Every signal that ends the program by default, one case each (run through
# run_cases.py): the page goes to the rescue file, standard error names it,
# the terminal is put back as it was (stty compared) and the program ends by
# that signal. A page typed at the name prompt of F10 waits there. The two
# ignored signals leave the editor running.
# Usage: signals_e2e.sh path/to/vtxed
set -u
VTXED=$1
HERE=$(cd "$(dirname "$0")" && pwd)
E2E_NAME=signals
. "$HERE/lib.sh"

# Signal, and where it arrives: in the edit window or at the name prompt.
signals=(HUP:edit INT:prompt QUIT:edit TERM:prompt USR1:edit USR2:prompt ALRM:edit VTALRM:prompt
         PROF:edit XCPU:prompt IO:edit PWR:prompt ABRT:edit ILL:prompt SYS:edit TRAP:prompt)
# The faults a sanitizer reports itself when they reach it; in a plain build
# the program's own handler is all there is.
grep -q AddressSanitizer "$VTXED" || signals+=(SEGV:edit BUS:prompt FPE:edit)

cases=()
for entry in "${signals[@]}"; do
    sig=${entry%%:*}
    where=${entry#*:}
    num=$(kill -l "$sig") || fail "unknown signal $sig"
    c="$WORK/signal_$sig.case"
    {
        echo "start"
        echo 'type "PAGE'
        echo "key Enter"
        echo "type cr"
        echo "screen 8 47 CR"
        if [ "$where" = prompt ]; then
            echo "key F10"
            echo "type nom"
            echo "screen 23 35 nom"
        fi
        echo "signal $sig"
        echo "exit $((128 + num))"
        echo "file-size vtxed-rescue-\${PID}.src 50"
        echo 'file-record vtxed-rescue-${PID}.src 1 "PAGE'
        echo 'file-record vtxed-rescue-${PID}.src 2 CR'
        echo 'stderr vtxed : la page est gardée dans le fichier de secours vtxed-rescue-${PID}.src'
        echo "no-file nom.src"
    } >"$c"
    cases+=("$c")
done
# SIGPIPE and SIGXFSZ are ignored: the write that would raise them fails
# instead (EPIPE, EFBIG), and the editor goes on; Escape then keeps the
# unsaved page as it does any time.
for sig in PIPE XFSZ; do
    c="$WORK/ignored_$sig.case"
    printf '%s\n' start 'type "PAGE' "screen 7 47 '\"PAGE'" "signal $sig" "sleep 0.3" alive \
        'type x' "screen 7 52 x" "key Esc" "exit 0" 'file-record vtxed-rescue-${PID}.src 1 "PAGEx' >"$c"
    cases+=("$c")
done
python3 "$HERE/run_cases.py" "$VTXED" "${cases[@]}" || fail "a signal case failed"
