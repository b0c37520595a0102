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

demo: build
	@build/skyloft-installer demo

bench: build
	@bench/run-all

clean:
	@rm -rf build build-debug
