# Thin entry points; CMake does the work.
#   make test       install what is missing, build with sanitizers, run every test
#   make test-long  the same, plus the slow tests (multi-gigabyte archives)
#   make bench      an optimised build of the benchmarks in bench/

DEBUG_DIR   ?= build/debug
RELEASE_DIR ?= build/release
JOBS        ?= $(shell nproc)

.PHONY: deps test test-long debug release bench clean

deps:
	scripts/install-deps

debug: deps
	cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMOGRAPH_SANITIZE=ON
	cmake --build $(DEBUG_DIR) -j $(JOBS)

release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMOGRAPH_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test: debug
	cd $(DEBUG_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE long

test-long: debug
	cd $(DEBUG_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: release

clean:
	rm -rf build
