#!/usr/bin/env bash
# The build `make run` uses needs install-deps' build set and nothing more. In a scratch folder,
# with the test-only packages hidden from CMake, the Makefile's build target must configure and
# build the three programs, their screens and help pages, and install them with their manual
# pages; every package the project's CMake files ask find_package for in that build must come
# from the build set. Asked for the tests, the same hidden configuration must stop, naming the
# package to install.
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  failures=$((failures + 1))
  printf 'FAIL %s\n' "$*"
}

# The Debian package behind each package the project's CMake files name, and those that only the
# tests and benchmarks use: these are hidden from the build, the others must be in the build set.
declare -A debian=([PNG]=libpng-dev [GTest]=libgtest-dev [benchmark]=libbenchmark-dev)
test_only=(GTest benchmark)

build_set=$("$src/scripts/install-deps" --list build)
test_set=$("$src/scripts/install-deps" --list test)
in_set() { grep -qxF "$1" <<<"$2"; }

# The project's CMake files, and every package they may ask for: each must be in the table above
# and in install-deps, so that a new one is either checked against the build set or hidden.
mapfile -t cmake_files < <(find "$src" \( -path "$src/build*" -o -path "$src/.git" \) -prune -o \
  \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print | sort)
mapfile -t named < <(sed -nE 's/.*find_package\( *([A-Za-z0-9_]+).*/\1/p' "${cmake_files[@]}" | sort -u)
[ ${#named[@]} -gt 0 ] || fail "no find_package call found in ${#cmake_files[@]} CMake files"
for p in "${named[@]}"; do
  deb=${debian[$p]:-}
  if [ -z "$deb" ]; then
    fail "find_package($p): no Debian package known for it; add it to this table and to scripts/install-deps"
  elif ! in_set "$deb" "$test_set"; then
    fail "find_package($p): its package $deb is in neither set of scripts/install-deps"
  fi
done
hide=()
for p in "${test_only[@]}"; do hide+=("-DCMAKE_DISABLE_FIND_PACKAGE_$p=ON"); done

# The Makefile's own build target, as `make run` uses it, traced through the project's files.
trace_args=(--trace-expand "--trace-redirect=$work/trace.txt")
for f in "${cmake_files[@]}"; do trace_args+=("--trace-source=$f"); done
if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$src" build \
  BUILD_DIR="$work/build" CMAKE_ARGS="${hide[*]} ${trace_args[*]}" >"$work/build.log" 2>&1; then
  fail "the build with ${hide[*]} failed:"
  tail -n 30 "$work/build.log"
fi
grep -qx 'BUILD_TESTING:BOOL=OFF' "$work/build/CMakeCache.txt" 2>/dev/null ||
  fail "without GoogleTest the build did not leave the tests out"

# Every package that build asked for, other than the hidden ones it was built without, is in the
# build set.
mapfile -t asked < <(sed -nE 's/^.*\([0-9]+\): +find_package\( *([A-Za-z0-9_]+).*/\1/p' "$work/trace.txt" 2>/dev/null | sort -u)
[ ${#asked[@]} -gt 0 ] || fail "the trace of the build shows no find_package call"
for p in "${asked[@]}"; do
  [[ " ${hide[*]} " == *" -DCMAKE_DISABLE_FIND_PACKAGE_$p=ON "* ]] && continue
  deb=${debian[$p]:-}
  in_set "$deb" "$build_set" || fail "the build asks for $p, whose package ${deb:-(unknown)} is not in install-deps' build set"
done

# What that build made, installed: the programs, the data files the editor reads, the manual pages.
if cmake --install "$work/build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  want=(bin/vtxed bin/vtxsrc bin/vtxview share/vtxed/morvalis share/man/man1/vtxed.1
        share/man/man1/vtxsrc.1 share/man/man1/vtxview.1)
  for n in 1 2 3 4 5 6 7 8 9 10; do want+=("share/vtxed/help$n.scr"); done
  for f in "${want[@]}"; do [ -s "$work/prefix/$f" ] || fail "not installed: $f"; done
  for p in vtxed vtxsrc vtxview; do
    "$work/prefix/bin/$p" --version >/dev/null 2>&1 || fail "$p --version failed"
  done
else
  fail "cmake --install failed:"
  tail -n 10 "$work/install.log"
fi

# Asked for the tests with GoogleTest hidden, configuration stops and names the package; the
# Makefile's test targets ask for the tests and fail when ctest finds none.
if cmake -S "$src" -B "$work/tests" -G Ninja -DBUILD_TESTING=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/tests.log" 2>&1; then
  fail "configuring the tests without GoogleTest succeeded"
fi
grep -q 'install libgtest-dev' "$work/tests.log" || fail "the configuration error does not name libgtest-dev"
plan=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -n -C "$src" test-release test-asan)
[ "$(grep -c '^cmake -S .*-DBUILD_TESTING=ON' <<<"$plan")" = 2 ] ||
  fail "make test-release and test-asan do not both configure with -DBUILD_TESTING=ON"
[ "$(grep -c 'ctest .*--no-tests=error' <<<"$plan")" = 2 ] ||
  fail "make test-release and test-asan do not both run ctest with --no-tests=error"

[ "$failures" -eq 0 ] && echo "build packages: ${#asked[@]} packages asked for (${asked[*]}), hidden: ${hide[*]}"
exit $((failures > 0))
