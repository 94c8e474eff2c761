# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Warnings fail the build; WERROR=OFF lets a newer compiler's new warnings pass on a desk.
WERROR ?= ON
# The cross build for Windows: `make windows` leaves the program in $(WINDOWS_BUILD).
WINDOWS_BUILD ?= build-windows

.PHONY: all setup configure build test run bench clean format lint sanitize fuzz windows

all: build

setup:
	@scripts/setup.sh

# The native build also drives the Windows launcher end to end under Wine (label e2e-windows).
configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DQV_WERROR=$(WERROR) \
	  -DQV_WINDOWS_LAUNCHER=$(abspath $(WINDOWS_BUILD))/quarnvale-launcher.exe $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The native suites, then under one Wine prefix and server the cross-built suites and the Windows
# launcher's end-to-end cases; any failure fails the target. The end-to-end cases run one at a
# time: all windows of one Wine server share one desktop, whose active window and mouse capture
# are one for all of them, so one launcher's click can take another's pointer events.
test: build windows
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE e2e-windows
	@scripts/with-wine.sh sh -c 'status=0; \
	  (cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600) || status=1; \
	  (cd $(BUILD) && ctest --output-on-failure --timeout 600 -L e2e-windows) || status=1; \
	  exit $$status'

run: build
	@scripts/run.sh $(BUILD)

bench: build windows
	@bench/run.sh $(BUILD) $(WINDOWS_BUILD)

# Checks that CI runs beside the tests. `format` rewrites the tracked C/C++ files in the
# project's style; `lint` fails when one of them is not in it.
FORMAT_FILES = git ls-files -z '*.cpp' '*.h' '*.cc' '*.hpp' '*.c'
format:
	@scripts/setup.sh lint
	@$(FORMAT_FILES) | xargs -0 clang-format-14 -i
lint:
	@scripts/setup.sh lint
	@$(FORMAT_FILES) | xargs -0 clang-format-14 --dry-run --Werror
# The unit suites under AddressSanitizer and UndefinedBehaviorSanitizer, the thread-heavy ones
# under ThreadSanitizer, each in a build directory of its own.
sanitize: setup
	@JOBS=$(JOBS) scripts/sanitize.sh $(BUILD)
# Every fuzz target for FUZZ_SECONDS (default 60), in $(BUILD)-fuzz.
fuzz:
	@scripts/setup.sh fuzz
	@JOBS=$(JOBS) scripts/fuzz.sh $(BUILD)

# The libraries' script prints their prefix as its last line; it builds them once per version.
windows: setup
	@out=$$(scripts/windows-deps.sh) && prefix=$$(printf '%s\n' "$$out" | tail -n 1) && \
	  cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	    -DQV_WINDOWS_PREFIX="$$prefix" -DQV_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null && \
	  cmake --build $(WINDOWS_BUILD) -j $(JOBS)

clean:
	rm -rf $(BUILD)
