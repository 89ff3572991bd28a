# Set-up and everyday commands. Every target installs what is missing first.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
SCENARIO  ?= sim/scenarios/demo.json
CMAKE_ARGS ?=

.PHONY: deps build build-asan run demo test test-unit test-asan format format-check lint bench test-vm package clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DKELVORO_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

run: build
	@$(BUILD)/kelvoro-credman

demo: build
	@$(BUILD)/kelvoro-credman-sim $(SCENARIO)

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS) -LE 'slow|vm|package|valgrind'

# The format check and clang-tidy are gates of their own: the code's shape, then its tests.
test: format-check lint test-unit test-asan

format: deps
	@scripts/format

format-check: deps
	@scripts/format --check

# clang-tidy over the product code, from the build's compile_commands.json.
lint: build
	@scripts/lint $(BUILD) -j $(JOBS)

bench: build
	@tests/bench/run-bench $(BUILD)

test-vm: build
	cd $(BUILD) && ctest --output-on-failure -L vm

package: build
	cd $(BUILD) && cpack -G DEB

# The program and the simulated keys cross-built for arm64 and run under qemu-user (scripts/test-arm64).
.PHONY: test-arm64
test-arm64:
	@JOBS=$(JOBS) scripts/test-arm64

clean:
	rm -rf $(BUILD) $(ASAN)
