# The two commands of the README, plus the pieces they are made of.
#   make demo   set up, build what the demo runs (the developer tools, the program, what they
#               load at run time and one filter library), and run it: it generates its samples,
#               says where the results are, and fails when a step of it fails
#   make test   set up, build and test the normal and the sanitizer configuration, and run
#               each fuzz target for a bounded time

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup build build-asan build-fuzz test test-release test-asan test-fuzz fuzz demo clean

all: build

setup:
	@bash scripts/setup

build/release/build.ninja:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_WERROR=ON $(CMAKE_FLAGS)

build/asan/build.ninja:
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLC_WERROR=ON -DLC_SANITIZE=ON $(CMAKE_FLAGS)

build/fuzz/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLC_FUZZ=ON $(CMAKE_FLAGS)

build: setup build/release/build.ninja
	cmake --build build/release -j $(JOBS)

build-asan: setup build/asan/build.ninja
	cmake --build build/asan -j $(JOBS)

test-release: build
	cd build/release && ctest -j $(JOBS) --output-on-failure --timeout 600

# Tests labelled "large" (every effect over megapixel images) run in the release build only.
test-asan: build-asan
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest -j $(JOBS) -LE large --output-on-failure --timeout 900

build-fuzz: setup build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS) --target lc_fuzzers

# Each fuzz target runs for a bounded time (LC_FUZZ_SECONDS, 30 by default).
test-fuzz: build-fuzz
	cd build/fuzz && ctest -L fuzz -j $(JOBS) --output-on-failure --timeout 600

fuzz: test-fuzz

test: test-release test-asan test-fuzz

# What scripts/demo runs, and nothing else: no test programs. lc_runtime (the top
# CMakeLists.txt) is every library and data file the program and the tools load at run time.
DEMO_TARGETS = resdump lcstore lcpub lcfilter filter_gurvesta lcdrive lc65k lc_runtime

demo: setup build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target $(DEMO_TARGETS)
	@bash scripts/demo build/release

clean:
	rm -rf build
