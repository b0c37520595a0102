# The README's commands. Each one installs what it needs first, and only that
# (the groups of scripts/install-deps).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
FUZZ_SECONDS ?= 600

# What the installed program and its package hold.
PROGRAM_TARGETS = skyloft-installer assets demo-content docs

.PHONY: deps configure build test-build test test-quick demo install package bench fuzz clean

# Every group: all that any command below needs.
deps:
	@scripts/install-deps

# Configured with whatever is installed: the tests and the benchmarks are
# built where their frameworks are.
configure:
	@scripts/install-deps demo
	@cmake --preset default >/dev/null

build:
	@scripts/install-deps demo test bench
	@cmake --preset default -DSKYLOFT_BUILD_TESTS=ON -DSKYLOFT_BUILD_BENCH=ON >/dev/null
	@cmake --build build -j $(JOBS)

test-build:
	@scripts/install-deps demo test
	@cmake --preset default -DSKYLOFT_BUILD_TESTS=ON >/dev/null
	@cmake --build build -j $(JOBS)

test: test-build
	@ctest --test-dir build --output-on-failure -j $(JOBS) --timeout 600

# Only the quick tests, without the end-to-end ones.
test-quick: test-build
	@ctest --test-dir build --output-on-failure -j $(JOBS) -LE e2e

# Only what the demo needs (the executable, the assets, the sample content),
# with the compiler's output kept in a log unless something fails.
DEMO_LOG = build/demo-build.log
demo: configure
	@echo "skyloft demo: building the installer, its assets and the sample content (log: $(DEMO_LOG))"
	@cmake --build build -j $(JOBS) --target $(PROGRAM_TARGETS) >$(DEMO_LOG) 2>&1 || \
		{ tail -n 25 $(DEMO_LOG); echo "skyloft demo: the build failed; the whole log is $(DEMO_LOG)"; exit 1; }
	@build/skyloft-installer demo

# make install [PREFIX=/usr/local] [DESTDIR=staging]
install: configure
	@cmake --build build -j $(JOBS) --target $(PROGRAM_TARGETS)
	@DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)" --strip

# build/skyloft-installer_VERSION_ARCH.deb, for `apt install ./build/...deb`
package: configure
	@scripts/install-deps package
	@cmake --build build -j $(JOBS) --target $(PROGRAM_TARGETS)
	@cd build && cpack

bench:
	@scripts/install-deps demo bench
	@cmake --preset default -DSKYLOFT_BUILD_BENCH=ON >/dev/null
	@cmake --build build -j $(JOBS)
	@bench/run-all

fuzz:
	@scripts/install-deps demo fuzz
	@fuzz/run-fuzz.sh $(FUZZ_SECONDS)

clean:
	@rm -rf build build-debug
