# Helpers shared by the hand-written end-to-end scripts (source it after
# setting E2E_NAME): a work folder $WORK and a private tmux server that both
# go when the script ends, a failure message, polling, and screen dump reads.
# A script may define e2e_before_cleanup to stop its own helpers first, and
# set E2E_UTF8=1 to start tmux with UTF-8 forced on.
WORK=$(mktemp -d)
SOCK="vtxed-${E2E_NAME:-e2e}-$$-$RANDOM"
e2e_cleanup() {
    if declare -F e2e_before_cleanup >/dev/null; then e2e_before_cleanup; fi
    tmux -L "$SOCK" kill-server 2>/dev/null
    # A vtxed ended by a hang-up may still be writing its rescue file.
    for _ in 1 2 3 4 5; do rm -rf "$WORK" 2>/dev/null && break; sleep 0.2; done
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

tm() {
    if [ -n "${E2E_UTF8:-}" ]; then tmux -L "$SOCK" -u -f /dev/null "$@"; else tmux -L "$SOCK" -f /dev/null "$@"; fi
}

# Polls (up to 10 s) until the command succeeds.
wait_for() {
    for _ in $(seq 100); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# Hex of `len` bytes of the screen dump FILE at row, col (character, attribute, ...).
dump_at() { od -An -tx1 -j $((($2 * 80 + $3) * 2)) -N "$4" "$1" 2>/dev/null | tr -d ' \n'; }
