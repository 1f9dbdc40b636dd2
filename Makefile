# Thin entry points; CMake does the work.
#   make test       install what is missing, build with sanitizers, run every test, then
#                   build and test the other-apps list once more for other hosts
#   make test-long  the same, plus the slow tests (multi-gigabyte archives)
#   make bench      an optimised build of the benchmarks in bench/
#   make run        install what is missing, build a Release build, install the desktop
#                   entry and start Lumograph
#   make screenshots  PNGs of the main window, the About box and the alerts (offscreen)

DEBUG_DIR   ?= build/debug
RELEASE_DIR ?= build/release
HOSTS_DIR   ?= build/other-hosts
JOBS        ?= $(shell nproc)

.PHONY: deps test test-long test-hosts debug release bench run screenshots clean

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
	$(MAKE) --no-print-directory test-hosts

# A release sets its own hosts for the other-apps list; its fallback feed and its tests
# must hold for them as for the placeholders. A small build of the package alone.
HOSTS_SETTINGS = -DSIDELIST_MAKER_SITE_HOST=Maker.Lumograph-Apps.test \
                 -DSIDELIST_APP_STORE_HOST=store.lumograph-apps.test \
                 -DSIDELIST_STOREFRONT_DOMAIN=front.lumograph-shop.test \
                 "-DLUMOGRAPH_SKIP_FOLDERS=Menuwright;updates;app"
test-hosts: deps
	cmake -S . -B $(HOSTS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMOGRAPH_SANITIZE=ON $(HOSTS_SETTINGS)
	cmake --build $(HOSTS_DIR) -j $(JOBS) --target sidelist_feed_tests sidelist_loader_tests sidelist_view_tests sidelist_quit_tests
	cd $(HOSTS_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L sidelist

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
