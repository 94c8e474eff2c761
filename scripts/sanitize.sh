#!/usr/bin/env bash
# Builds the unit suites with AddressSanitizer and UndefinedBehaviorSanitizer in <build>-asan and
# runs them, then the thread-heavy suites (worker queue and threads, repaint, the flows, the
# loopback server, sign-in) with ThreadSanitizer in <build>-tsan. The first report ends its
# program, which fails its test and the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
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
  # verify_asan_link_order=0: one window test preloads a small probe library into the launcher,
  # ahead of the sanitizer's runtime; the probe allocates nothing.
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:verify_asan_link_order=0
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  ctest --output-on-failure -j "$jobs" --timeout 600 -L '^(platform|gate|core|window)$'
)

configure "$build-tsan" thread
cmake --build "$build-tsan" -j "$jobs" --target platform_tests gate_tests core_tests
# ThreadSanitizer's shadow memory does not fit beside the most random address layouts that newer
# kernels hand out; the suites run without address randomisation where the system allows it.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
(
  cd "$build-tsan"
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  "${norandom[@]}" ctest --output-on-failure -j "$jobs" --timeout 600 \
    -R '^([A-Za-z]+/)?(ReportState|WorkerThread|Repainter|Flows|SignInFlow|LoopbackServer|SignIn|SignInCallback|SignInExchange|SignInOpener)\.'
)
