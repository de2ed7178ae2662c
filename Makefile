# Thin wrapper over CMake + Ninja. See README.md.
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
WERROR    ?= $(if $(CI),ON,OFF)
CMAKE_GEN := -G Ninja -DVTXED_WERROR=$(WERROR)
# The release build's folder, and more arguments for its configuration (the suite's build check
# builds in a scratch folder with the test-only packages hidden from CMake).
BUILD_DIR  ?= build
CMAKE_ARGS ?=
# The release build uses the default compiler (g++); the sanitizer build uses
# clang++ where it is installed, so every test run compiles the code with both.
ASAN_CXX  ?= $(shell command -v clang++ 2>/dev/null || echo c++)

# run, test, bench and fuzz first install what the machine lacks (scripts/install-deps: silent
# and quick when nothing is missing); a plain `make` only builds. `make run` installs and needs the
# build packages only: its build takes the tests only when GoogleTest is there. The test targets
# ask for the tests (-DBUILD_TESTING=ON), so they fail at configuration when GoogleTest is missing,
# and ctest fails when it finds no test.
DEPS      := scripts/install-deps

.PHONY: all build run test test-release test-asan bench fuzz clean

all: build

build:
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run:
	@$(DEPS) build
	@$(MAKE) --no-print-directory build
	@mkdir -p pages
	@for f in examples/*.src; do [ -e "$$f" ] && [ ! -e "pages/$$(basename $$f)" ] && cp "$$f" pages/ || true; done
	@mkdir -p pages/service
	@for f in examples/service/*; do [ -e "$$f" ] && [ ! -e "pages/service/$$(basename $$f)" ] && cp "$$f" pages/service/ || true; done
	@cd pages && $(abspath $(BUILD_DIR))/vtxed

test:
	@$(DEPS) test
	@$(MAKE) --no-print-directory test-release
	@$(MAKE) --no-print-directory test-asan

test-release:
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

test-asan:
	@cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DVTXED_SANITIZE=ON -DCMAKE_CXX_COMPILER=$(ASAN_CXX) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure --no-tests=error -j $(JOBS)

bench:
	@$(DEPS) test
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVTXED_BENCH=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@bench/run.sh $(BUILD_DIR)

fuzz:
	@$(DEPS) test
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVTXED_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@fuzz/run.sh build-fuzz $(or $(FUZZ_SECONDS),60)

clean:
	rm -rf build build-asan build-fuzz
