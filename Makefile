# The README's commands. Each one installs what it needs first.
JOBS ?= $(shell nproc)

.PHONY: deps configure build test test-quick demo bench clean

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build build -j $(JOBS)

test: build
	@ctest --test-dir build --output-on-failure -j $(JOBS) --timeout 600

# Only the quick tests, without the end-to-end ones.
test-quick: build
	@ctest --test-dir build --output-on-failure -j $(JOBS) -LE e2e

# Only what the demo needs (the executable, the assets, the sample content),
# with the compiler's output kept in a log unless something fails.
DEMO_LOG = build/demo-build.log
demo: configure
	@echo "skyloft demo: building the installer, its assets and the sample content (log: $(DEMO_LOG))"
	@cmake --build build -j $(JOBS) --target assets demo-content >$(DEMO_LOG) 2>&1 || \
		{ tail -n 25 $(DEMO_LOG); echo "skyloft demo: the build failed; the whole log is $(DEMO_LOG)"; exit 1; }
	@build/skyloft-installer demo

bench: build
	@bench/run-all

clean:
	@rm -rf build build-debug
