# Two commands: `make run` builds and starts the program, `make test` builds
# and runs every test. Both install missing Debian packages first.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps configure bench fuzz fuzz-run clean install package

deps:
	@./tools/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./tools/run-program $(BUILD_DIR)/quorvelith

# The slowest tests are listed after the run; ctest's own summary line is
# repeated last, so it stays the closing line of the output.
test: build
	@set -o pipefail; rc=0; ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) | tee $(BUILD_DIR)/ctest-output.txt || rc=$$?; \
	./tools/slowest-tests $(BUILD_DIR) 10; \
	grep -E '^[0-9]+% tests passed' $(BUILD_DIR)/ctest-output.txt | tail -n 1; \
	exit $$rc

# Installs under PREFIX (default /usr/local); DESTDIR stages it elsewhere.
PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package, written into the build folder.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

bench: build
	./tools/run-benchmarks $(BUILD_DIR)

# The libFuzzer targets, in a clang build folder of their own; `make fuzz-run`
# then runs each for FUZZ_SECONDS on a scratch copy of its seed corpus.
FUZZ_TARGETS = fuzz_script_reader fuzz_docx_reader fuzz_style_inliner fuzz_gdoc_normaliser \
	fuzz_remote_protocol fuzz_rx_lines fuzz_import_html fuzz_osc
FUZZ_SECONDS ?= 60

fuzz: deps
	cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DQV_BUILD_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz-run: fuzz
	./tools/run-fuzzers $(BUILD_DIR)-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR)
