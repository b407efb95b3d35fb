# make run: install what is missing, build the release tree, start the program on its sample.
# make test: install what is missing, build the sanitizer test tree, run every test.
JOBS ?= $(shell nproc)
# WERROR=ON fails the build on any warning of the project's own code (CI's trees); off for users, so
# that a newer compiler's new warnings never stop `make run`.
WERROR ?= OFF
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros
# Property tests run with a fixed seed so that a run is repeatable; override RC_PARAMS to explore.
RC_PARAMS ?= seed=20261219

.PHONY: run test build-release build-test deps bench clean

deps:
	@bash scripts/install-deps

build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_ONLY= -DVT_WERROR=$(WERROR)
	cmake --build build/release -j $(JOBS)

run: build-release
	./build/release/shell/vellumtrove --sample

# Each tree's build logs the compiler cache's hits and misses, so that scripts/build-times can say
# whether its times measure the compiler or the cache.
build-test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_ONLY= -DVT_WERROR=$(WERROR)
	rm -f build/test/ccache-stats.log
	CCACHE_STATSLOG=$(CURDIR)/build/test/ccache-stats.log cmake --build build/test -j $(JOBS)

test: build-test
	cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 RC_PARAMS="$(RC_PARAMS)" \
	  ctest --no-tests=error --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=ON -DVT_WERROR=$(WERROR)
	cmake --build build/bench -j $(JOBS)

# make fuzz: build the libFuzzer targets (clang 19, AddressSanitizer and UndefinedBehaviorSanitizer)
# and run each for FUZZ_SECONDS, FUZZ_JOBS at a time; new inputs gather in build/fuzz/fuzz-work.
# make fuzz-ci: every committed corpus input, then FUZZ_RUNS new runs per target from a fixed seed.
FUZZ_SECONDS ?= 300
FUZZ_JOBS ?= 3
FUZZ_RUNS ?= 2000
.PHONY: build-fuzz fuzz fuzz-ci

build-fuzz: deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE= -DVT_FUZZ=ON -DVT_ONLY= -DVT_WERROR=$(WERROR)
	rm -f build/fuzz/ccache-stats.log
	CCACHE_STATSLOG=$(CURDIR)/build/fuzz/ccache-stats.log cmake --build build/fuzz -j $(JOBS) --target vt_fuzz

fuzz: build-fuzz
	FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz build/fuzz long $(FUZZ_SECONDS)

fuzz-ci: build-fuzz
	FUZZ_RUNS=$(FUZZ_RUNS) bash scripts/fuzz build/fuzz ci

clean:
	rm -rf build
