# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
# BUILD: the build folder; run, test and bench use what was built there.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup build run test test-host test-ui test-e2e bench fuzz clean install-user uninstall-user package

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@TAMWICK_BUILD=$(BUILD) scripts/run

test: build
	@TAMWICK_BUILD=$(BUILD) scripts/test

# The built app for the current user, without root (scripts/install-user says where).
install-user: build
	@TAMWICK_BUILD=$(BUILD) scripts/install-user

uninstall-user:
	@scripts/install-user --uninstall

# The Debian package of the built app, in $(BUILD)/package/ (scripts/make-package says what it holds).
package: build
	@TAMWICK_BUILD=$(BUILD) scripts/make-package

bench: build
	@TAMWICK_BUILD=$(BUILD) bench/run

# Builds the fuzz targets with clang in build-fuzz/ and runs each for FUZZ_SECONDS (120).
FUZZ_SECONDS ?= 120
fuzz:
	@scripts/setup --fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

clean:
	rm -rf $(BUILD)/CMakeFiles $(BUILD)/host $(BUILD)/sandbox $(BUILD)/ui-dist
