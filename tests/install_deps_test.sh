#!/usr/bin/env bash
# scripts/install-deps against stand-ins: the PATH holds only a folder of fake dpkg-query, apt-get,
# sudo, env and id, which record how they were called, so every case sees exactly which packages
# the script asked for, in which calls and as whom.
set -u
script="$(cd "$(dirname "$0")/.." && pwd)/scripts/install-deps"
bash_bin=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fake() {  # fake NAME BODY: a stand-in command in $work/bin
  mkdir -p "$work/bin"
  printf '#!%s\n%s\n' "$bash_bin" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}

# A machine with apt: dpkg-query answers for the packages in $INSTALLED ("name status" pairs
# separated by commas) and says nothing of the others, as the real one does for unknown names.
setup_apt() {
  rm -rf "$work/bin" "$work/log"
  fake dpkg-query 'shift 2; IFS=, read -ra known <<<"$INSTALLED"
for p in "$@"; do for k in "${known[@]}"; do
  [ "${k%% *}" = "$p" ] && echo "$k"; done; done; exit 0'
  fake apt-get 'echo "apt-get $* [${DEBIAN_FRONTEND:-}]" >>"$LOG"'
  fake id 'echo "$FAKE_UID"'
  fake sudo 'echo "sudo $*" >>"$LOG"; [ "$FAKE_SUDO" = ok ] || exit 1; shift; "$@"'
  fake env 'while [[ "$1" == *=* ]]; do export "$1"; shift; done; "$@"'
}

# run ARG...: runs the script; sets $out (stdout+stderr), $rc and $log (the calls recorded).
run() {
  out=$(cd "$work" && PATH="$work/bin" LOG="$work/log" "$bash_bin" "$script" "$@" 2>&1)
  rc=$?
  log=$(cat "$work/log" 2>/dev/null)
}

expect() {  # expect NAME ACTUAL WANTED
  if [ "$2" != "$3" ]; then
    failures=$((failures + 1))
    printf 'FAIL %s\n  got:    %s\n  wanted: %s\n' "$1" "$2" "$3"
  fi
}

all_build="g++ install ok installed,cmake install ok installed,ninja-build install ok installed,make install ok installed,libpng-dev install ok installed"
all_test="$all_build,clang install ok installed,libclang-rt-14-dev install ok installed,libgtest-dev install ok installed,libgmock-dev install ok installed,libbenchmark-dev install ok installed,tmux install ok installed"

# Nothing missing: no output, no call, success.
setup_apt; fake python3 'exit 0'
INSTALLED=$all_test FAKE_UID=1000 FAKE_SUDO=no run test
expect "complete machine: status" "$rc" 0
expect "complete machine: output" "$out" ""
expect "complete machine: calls" "$log" ""

# As root, two packages missing (one never installed, one removed with its configuration left):
# one update, then one install of exactly those two, non-interactive.
setup_apt; fake python3 'exit 0'
INSTALLED="${all_test/cmake install ok installed/cmake deinstall ok config-files}"
INSTALLED="${INSTALLED/,tmux install ok installed/}" FAKE_UID=0 FAKE_SUDO=no run test
expect "root: status" "$rc" 0
expect "root: calls" "$log" "apt-get update -q [noninteractive]
apt-get install -y -q --no-install-recommends cmake tmux [noninteractive]"

# Not root, sudo without a password: the same two calls through sudo, after its check.
setup_apt; fake python3 'exit 0'
INSTALLED="${all_test/,libgtest-dev install ok installed/}" FAKE_UID=1000 FAKE_SUDO=ok run test
expect "sudo: status" "$rc" 0
expect "sudo: calls" "$log" "sudo -n true
sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -q
apt-get update -q [noninteractive]
sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libgtest-dev
apt-get install -y -q --no-install-recommends libgtest-dev [noninteractive]"

# Neither root nor sudo: nothing installed, the one command to run printed, failure.
setup_apt; fake python3 'exit 0'
INSTALLED="${all_test/,tmux install ok installed/}" FAKE_UID=1000 FAKE_SUDO=no run test
expect "no sudo: status" "$rc" 1
expect "no sudo: apt-get not called" "$(grep -c apt-get <<<"$log")" 0
expect "no sudo: command printed" "$(grep -c 'sudo apt-get update && sudo apt-get install -y --no-install-recommends tmux$' <<<"$out")" 1

# The build set leaves the test packages alone; the test set adds python3 only when none is on
# the PATH.
setup_apt
INSTALLED=$all_build FAKE_UID=0 FAKE_SUDO=no run build
expect "build set: calls" "$log" ""
INSTALLED=$all_build FAKE_UID=0 FAKE_SUDO=no run test
expect "test set without python3: install call" "$(tail -n 1 <<<"$log")" \
  "apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev tmux python3 [noninteractive]"

# No apt at all: the missing tools are named, failure; with every tool there, silent success.
rm -rf "$work/bin" "$work/log"; fake g++ 'exit 0'; fake make 'exit 0'
run build
expect "no apt: status" "$rc" 1
expect "no apt: names the tools" "$(grep -c 'cmake ninja$' <<<"$out")" 1
fake cmake 'exit 0'; fake ninja 'exit 0'
run build
expect "no apt, tools present: status" "$rc" 0
expect "no apt, tools present: output" "$out" ""

# --list prints a set, one package a line, and calls nothing even on a machine that lacks them all.
setup_apt
INSTALLED="" FAKE_UID=0 FAKE_SUDO=no run --list build
expect "list build: status" "$rc" 0
expect "list build: packages" "$(tr '\n' ' ' <<<"$out")" "g++ cmake ninja-build make libpng-dev "
expect "list build: calls" "$log" ""
INSTALLED="" FAKE_UID=0 FAKE_SUDO=no run --list test
expect "list test: packages" "$(tr '\n' ' ' <<<"$out")" \
  "g++ cmake ninja-build make libpng-dev clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev tmux python3 "
expect "list test: calls" "$log" ""

# A bad argument is a usage error.
run everything
expect "usage: status" "$rc" 2
run --list
expect "usage without a set: status" "$rc" 2

[ "$failures" -eq 0 ] && echo "install-deps: all cases passed"
exit $((failures > 0))
