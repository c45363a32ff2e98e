# make run   installs what is missing, builds QelAddress and starts it
# make test  the same set-up, builds everything and runs the whole test suite
# make install [PREFIX=/usr/local] [DESTDIR=...], make uninstall: the same
#            PREFIX and DESTDIR; make package: a Debian package in $(BUILD)/
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = cmake g++ make pkgconf qt6-base-dev qt6-base-dev-tools qt6-serialport-dev \
           libsqlite3-dev sqlite3 libicu-dev libxdo-dev libgl-dev fonts-liberation2 \
           googletest libgtest-dev libbenchmark-dev xvfb xauth xclip xdotool mousepad openbox \
           desktop-file-utils appstream dpkg-dev file libglib2.0-bin
PACKAGES += lintian  # checks the Debian package
PACKAGES += at-spi2-core dbus-daemon gir1.2-atspi-2.0 python3-gi  # the screen reader's view, on the accessibility bus
PACKAGES += libxtst-dev  # typing keys through XTEST
PACKAGES += featherpad  # a Qt editor for the typing tests, beside mousepad (GTK)
PACKAGES += sway xwayland wl-clipboard qt6-wayland wtype  # a headless Wayland desktop for the typing and clipboard tests
PACKAGES += vdirsyncer libsecret-tools radicale khard systemd gnome-keyring dbus  # sync through a CardDAV server; its tests: Radicale, khard, a keyring, systemd-analyze
# The fuzz targets need clang with its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES = clang libclang-rt-14-dev
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
ASAN_BUILD   ?= build-asan

.PHONY: run program test build deps configure render clean bench install uninstall package fuzz test-asan \
        crash-test

run: program
	./$(BUILD)/qeladdress

# The program and its program folder only, no tests or benchmarks.
# BUILD_FLAGS go to the build tool.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target qeladdress -- $(BUILD_FLAGS)

test: build
	tools/with-display ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# DESTDIR, when set, is honoured by cmake --install from the environment.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	cmake -DPREFIX=$(PREFIX) -P $(BUILD)/uninstall.cmake

package: build
	cmake --build $(BUILD) --target package

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	@missing=$$(for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then sudo=; \
	  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then sudo=sudo; \
	  else sudo=none; fi; \
	  if [ "$$sudo" != none ]; then \
	    echo "Installing: $$missing"; \
	    $$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	  else \
	    echo "Please install these Debian packages first (as root):"; \
	    echo "  apt-get install $$missing"; exit 1; \
	  fi; \
	fi

# Every window as a PNG in $(BUILD)/pictures, drawn under Xvfb.
render: build
	tools/with-display ./$(BUILD)/tools/render-windows $(BUILD)/pictures

# The program beside the sqlite3 shell on generated books (made once, kept in
# $(BUILD)/bench/books), then the contacts import, and the sync with a folder
# of cards beside khard; bench_bookview gives finer figures of the book view
# alone. BENCH_SIZES: the books' sizes for the table, by default 10000
# 100000 1000000; e.g. BENCH_SIZES=10000000 (a book of about 2 GB, made once).
BENCH_SIZES ?=
bench: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD)/bench/bench_table $(BENCH_SIZES)
	./$(BUILD)/bench/bench_contacts --benchmark_counters_tabular=true
	./$(BUILD)/bench/bench_modemreply
	./$(BUILD)/bench/bench_sync

# The crash test's long run: a saving program killed CRASH_KILLS times.
CRASH_KILLS ?= 1000
crash-test: build
	QEL_CRASH_KILLS=$(CRASH_KILLS) ./$(BUILD)/tests/core/test_crash

# Each fuzz target for FUZZ_SECONDS on its seeds in fuzz/corpus.
fuzz:
	$(MAKE) deps EXTRA_PACKAGES="$(FUZZ_PACKAGES)"
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQEL_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	tools/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The whole test suite built with AddressSanitizer and UBSan.
test-asan: deps
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQEL_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	  tools/with-display ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(ASAN_BUILD)
