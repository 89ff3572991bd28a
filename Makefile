# Set-up and everyday commands. Every target installs the Debian packages it needs first
# (scripts/install-deps) and builds only what it uses:
#   make            the program, in build/
#   make run        the program, then starts it
#   make demo       the program's code on simulated keys, then starts it
#   make man        the man page, built and opened from the clone (man -l)
#   make test       everything: the format check, clang-tidy, every test, the sanitizer build
# One build folder serves them all: the program's objects are built with the same flags whatever is
# turned on, so going from one command to another builds only what the new one adds.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
SCENARIO  ?= sim/scenarios/demo.json
CMAKE_ARGS ?=

# No "Entering directory" from the builds below this one: CMake's own makefiles run make again.
MAKEFLAGS += --no-print-directory

# What installs and runs: the program, its man page and its changelog.
PROGRAM_TARGETS = kelvoro-credman kelvoro-credman-manpage kelvoro-credman-changelog

.DEFAULT_GOAL := program
.PHONY: deps program build build-asan run demo man test test-unit test-asan format format-check lint \
	bench test-vm package clean

# $(call configure,OPTION...): configures $(BUILD) the first time with the tests off, and again
# whenever one of the options named is not yet on, CMAKE_ARGS are given or the last configure
# failed; the options on stay on.
define configure
@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORO_TESTS=OFF \
		$(foreach o,$(1),-D$(o)=ON) $(CMAKE_ARGS) >/dev/null; \
elif [ -n "$(strip $(CMAKE_ARGS))" ] || [ ! -f $(BUILD)/Makefile ] $(foreach o,$(1),|| ! grep -qx '$(o):BOOL=ON' $(BUILD)/CMakeCache.txt); then \
	cmake -S . -B $(BUILD) $(foreach o,$(1),-D$(o)=ON) $(CMAKE_ARGS) >/dev/null; \
fi
endef

deps:
	@scripts/install-deps test

program:
	@scripts/install-deps run
	$(call configure)
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)

# Everything: the program, the simulated keys, the tests and the fuzzers.
build: deps
	$(call configure,KELVORO_TESTS)
	@cmake --build $(BUILD) -j $(JOBS)

# The sanitizer build is clang's (scripts/install-deps test installs it): it compiles the tree in
# two thirds of GCC's time, and it can hold the libFuzzer fuzzer of the console input.
build-asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
		-DKELVORO_SANITIZE=ON -DKELVORO_TESTS=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

run: program
	@$(BUILD)/kelvoro-credman

# The page as `man kelvoro-credman` shows it once installed, read from the build folder.
man:
	@scripts/install-deps man
	$(call configure)
	@cmake --build $(BUILD) --target kelvoro-credman-manpage
	@man -l $(BUILD)/packaging/kelvoro-credman.1

demo:
	@scripts/install-deps demo
	$(call configure,KELVORO_SIM)
	@cmake --build $(BUILD) -j $(JOBS) --target kelvoro-credman-sim
	@$(BUILD)/kelvoro-credman-sim $(SCENARIO)

# The packagers' builds run alone (RUN_SERIAL), and ctest starts such a test only when nothing else
# runs: beside the VMs, which run one after another, that is at the end, with a core idle after it.
# Run first on their own, they leave the other tests to fill both cores beside the VMs.
PACKAGER_BUILDS = ^package\.packager_builds_install_and_give_one_package$$
test-unit: build
	cd $(BUILD) && { ctest --output-on-failure -R '$(PACKAGER_BUILDS)'; first=$$?; \
		ctest --output-on-failure -j $(JOBS) -E '$(PACKAGER_BUILDS)' && [ $$first -eq 0 ]; }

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

package:
	@scripts/install-deps package
	$(call configure)
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)
	cd $(BUILD) && cpack -G DEB

# The program and the simulated keys cross-built for another architecture and checked under qemu-user
# (scripts/test-cross): test-cross for both, test-arm64 or test-armhf for one.
CROSS_ARCHES := arm64 armhf
.PHONY: test-cross $(CROSS_ARCHES:%=test-%)
test-cross: $(CROSS_ARCHES:%=test-%)
$(CROSS_ARCHES:%=test-%): test-%:
	@JOBS=$(JOBS) scripts/test-cross $*

# The tree built and tested on Debian testing ("forky") in a cached chroot (scripts/test-forky).
.PHONY: test-forky
test-forky:
	@JOBS=$(JOBS) scripts/test-forky

clean:
	rm -rf $(BUILD) $(ASAN) $(CROSS_ARCHES:%=build-%) build-forky
