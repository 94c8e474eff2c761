#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# in <build>-fuzz and runs each for FUZZ_SECONDS (default 60), as many at once as JOBS allows.
# A crash, a leak, a sanitizer report or an input that hangs fails the run; the input is kept in
# <build>-fuzz/findings and belongs in a regular test afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}-fuzz"
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-$(nproc)}"
targets=(records callback_target quoted_literal archive)

cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-stdlib=libc++" -DCMAKE_EXE_LINKER_FLAGS="-stdlib=libc++" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DQV_SANITIZE=fuzzer-no-link,address,undefined \
  -DQV_BUILD_TESTS=OFF -DQV_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$dir/findings"
pids=()
names=()
failed=()
reap() {
  # Waits for the oldest run still going and notes it when it failed.
  if ! wait "${pids[0]}"; then failed+=("${names[0]}"); fi
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
}
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT
for target in "${targets[@]}"; do
  [ "${#pids[@]}" -lt "$jobs" ] || reap
  # New inputs go to the build's own corpus; the committed seeds are only read.
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" \
    "$corpus" "fuzz/corpus/$target" >"$dir/fuzz-$target.log" 2>&1 &
  pids+=($!)
  names+=("$target")
done
while [ "${#pids[@]}" -gt 0 ]; do reap; done
trap - EXIT

for target in "${targets[@]}"; do
  echo "fuzz $target: $(grep -m1 '^stat::number_of_executed_units' "$dir/fuzz-$target.log" |
    awk '{print $2}') runs"
done
if [ "${#failed[@]}" -gt 0 ]; then
  for target in "${failed[@]}"; do
    echo "fuzz $target FAILED; its log:" >&2
    tail -n 60 "$dir/fuzz-$target.log" >&2
  done
  exit 1
fi
