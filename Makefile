# Entry points: `make demo`, `make test`, `make bench`, `make asan`, `make fuzz`.
# Each installs what is missing, configures once and builds incrementally.
JOBS ?= $(shell nproc)
CMAKE_CONFIGURE = cmake --preset

# Seconds each fuzz target runs under `make fuzz`.
FUZZ_SECONDS ?= 60

.PHONY: deps test demo bench asan fuzz release debug clean

deps:
	@scripts/install-deps

build/debug/build.ninja: | deps
	$(CMAKE_CONFIGURE) debug

build/release/build.ninja: | deps
	$(CMAKE_CONFIGURE) release

build/asan/build.ninja: | deps
	$(CMAKE_CONFIGURE) asan

# Only fuzzing needs clang and libFuzzer: they are installed here, not by deps.
build/fuzz/build.ninja:
	scripts/install-deps fuzz
	$(CMAKE_CONFIGURE) fuzz

debug: deps build/debug/build.ninja
	cmake --build build/debug -j $(JOBS)

release: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)

test: debug
	cd build/debug && ctest --output-on-failure -j $(JOBS)

asan: deps build/asan/build.ninja
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS)

fuzz: deps build/fuzz/build.ninja
	@scripts/install-deps fuzz
	cmake --build build/fuzz -j $(JOBS)
	scripts/fuzz build/fuzz $(FUZZ_SECONDS)

# The demo needs the command-line tool and the desktop application, built in
# release mode.
demo: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target twik Plumet
	scripts/demo build/release

bench: release
	scripts/bench build/release

clean:
	rm -rf build
