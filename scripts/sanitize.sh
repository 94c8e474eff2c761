#!/usr/bin/env bash
# Builds the unit suites with AddressSanitizer and UndefinedBehaviorSanitizer in <build>-asan and
# runs them, then the thread-heavy suites (worker queue and threads, repaint, the flows, the
# loopback server, sign-in) with ThreadSanitizer in <build>-tsan. The first report ends its
# program, which fails its test and the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="${JOBS:-$(nproc)}"

configure() {
  # -O1 keeps the reports' stacks readable and the build short.
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DQV_SANITIZE="$2" >/dev/null
}

configure "$build-asan" address,undefined
cmake --build "$build-asan" -j "$jobs" --target platform_tests gate_tests core_tests window_tests
(
  cd "$build-asan"
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  ctest --output-on-failure -j "$jobs" --timeout 600 -L '^(platform|gate|core|window)$'
)

configure "$build-tsan" thread
cmake --build "$build-tsan" -j "$jobs" --target platform_tests gate_tests core_tests
(
  cd "$build-tsan"
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  ctest --output-on-failure -j "$jobs" --timeout 600 \
    -R '^([A-Za-z]+/)?(ReportState|WorkerQueue|WorkerThread|Repainter|Flows|SignInFlow|LoopbackServer|SignIn|SignInCallback|SignInExchange|SignInOpener)\.'
)
