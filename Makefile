# Thin entry points; CMake does the work.
#   make test       install what is missing, build with sanitizers, run every test
#   make test-long  the same, plus the slow tests (multi-gigabyte archives)
#   make bench      an optimised build of the benchmarks in bench/
#   make run        install what is missing, build a Release build, install the desktop
#                   entry and start Lumograph
#   make screenshots  PNGs of the main window, the About box and the alerts (offscreen)

DEBUG_DIR   ?= build/debug
RELEASE_DIR ?= build/release
JOBS        ?= $(shell nproc)

.PHONY: deps test test-long debug release bench run screenshots clean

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

run: release
	scripts/install-desktop-entry $(RELEASE_DIR)/app/lumograph
	$(RELEASE_DIR)/app/lumograph

SCREENSHOTS_DIR ?= build/screenshots
screenshots: release
	QT_QPA_PLATFORM=offscreen $(RELEASE_DIR)/app/lumograph-screenshots $(SCREENSHOTS_DIR)

clean:
	rm -rf build
