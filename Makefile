# Entry points: `make` builds the four commands into build/bin, `make test`
# builds and runs every test, `make sanitize` builds and runs them again
# with the address and undefined-behaviour checkers, `make demo` runs each
# tool on a bundled sample.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all test sanitize demo fuzz bench windows deps clean

all: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report of either ends the test.
sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKA_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

demo: all
	./scripts/demo.sh $(BUILD)/bin

# libFuzzer targets, built with clang into build-fuzz/fuzz.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKA_FUZZ=ON -DKA_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKA_BENCH=ON -DKA_TESTS=OFF
	cmake --build build-bench -j $(JOBS)

# 32-bit Windows console programs, cross-built with mingw-w64.
windows: deps
	cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DKA_TESTS=OFF
	cmake --build build-windows -j $(JOBS)

# Installs what a fresh Debian machine lacks: first what the build needs,
# then the peers the differential tests compare with (assemblers,
# disassemblers, linkers, cross compilers, wine for the 32-bit Windows
# programs). A peer that cannot be installed only warns here; its tests
# skip, or fail under CI.
BUILD_PACKAGES = cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev llvm python3
PEER_PACKAGES = clang lld binutils binutils-multiarch g++-mingw-w64-i686 \
  gcc-mingw-w64-x86-64 wine wine32:i386

deps:
	@command -v dpkg >/dev/null 2>&1 || { echo "deps: not a Debian system; install by hand: $(BUILD_PACKAGES) $(PEER_PACKAGES)"; exit 0; }; \
	missing=""; \
	for p in $(BUILD_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing || exit 1; \
	fi; \
	missing=""; \
	for p in $(PEER_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing peers:$$missing"; \
	  { dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386; } && \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing || \
	    echo "deps: could not install$$missing; the tests that need them skip (and fail under CI)"; \
	fi

clean:
	rm -rf $(BUILD) build-fuzz build-bench build-windows build-sanitize
