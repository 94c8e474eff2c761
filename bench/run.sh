#!/usr/bin/env bash
# `make bench`: measures the launcher against the standard tools on this machine, in one run, on
# files made for the run (removed afterwards), through a demo gate on loopback:
#   a) verified download of a 512 MiB archive   vs  curl -s -o FILE URL && sha256sum FILE
#   b) install of a 512 MiB .tar.gz and .zip     vs  tar -xzf, bsdtar -xf
#   c) peak resident memory of a 64 MiB and a 1 GiB download
# Each timing is the best of $QV_BENCH_RUNS runs (default 2). Prints figures, ratios and aims.
# Usage: bench/run.sh [BUILD_DIR]
set -euo pipefail
shopt -s inherit_errexit
set -m  # the devgate leads its own process group, so it is stopped whole

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
bench="$build/bench/quarnvale-bench"
devgate="$build/tools/devgate/quarnvale-devgate"
runs="${QV_BENCH_RUNS:-2}"
for program in "$bench" "$devgate"; do
  [ -x "$program" ] || { echo "bench: $program is missing; build first" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/quarnvale-bench.XXXXXX")"
devgate_group=""
cleanup() {
  if [ -n "$devgate_group" ]; then kill -TERM -- "-$devgate_group" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mib=$((1024 * 1024))

# Best wall time in seconds of `runs` runs of "$@", with `prepare` (untimed) before each run.
best_time() {
  local prepare="$1" best="" start end i
  shift
  for i in $(seq "$runs"); do
    eval "$prepare"
    start=$(date +%s%N)
    if ! "$@" >/dev/null; then
      echo "bench: $* failed" >&2
      return 1
    fi
    end=$(date +%s%N)
    best=$(awk -v t="$(( end - start ))" -v b="$best" 'BEGIN { t /= 1e9; print (b == "" || t < b) ? t : b }')
  done
  echo "$best"
}

div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v aim="$2" -v op="$3" 'BEGIN {
  ok = (op == ">=") ? v >= aim : v <= aim; print ok ? "met" : "MISSED" }'; }

start_devgate() {
  echo '{"launcher": null}' >"$work/config.json"
  "$devgate" --quiet --config "$work/config.json" --port-file "$work/port" \
    --work-dir "$work/devgate" >"$work/devgate.log" 2>&1 &
  devgate_group=$!
  local i
  for i in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || { echo "bench: the devgate did not start" >&2; exit 1; }
  gate="http://127.0.0.1:$(head -n1 "$work/port")"
}

# Publishes FILE as the launcher release (a rename makes the change atomic), then asks for the
# record once so the devgate's digest is computed before anything is timed.
publish() {
  printf '{"launcher": {"version": "bench", "archive": "%s", "name": "bench-archive.bin"}}\n' \
    "$1" >"$work/config.json.new"
  mv "$work/config.json.new" "$work/config.json"
  curl -sf "$gate/launcher?target=windows-x86_64" >/dev/null
}

random_file() { head -c "$2" /dev/urandom >"$1"; }

curl_and_sha256sum() {
  curl -sf -o "$work/dl/curl.bin" "$gate/launcher/archive?target=windows-x86_64" &&
    sha256sum "$work/dl/curl.bin"
}

bench_download() {
  echo "== a) verified download, 512 MiB of random bytes, through the devgate on loopback"
  random_file "$work/download.bin" $((512 * mib))
  publish "$work/download.bin"
  curl -sf -o /dev/null "$gate/launcher/archive?target=windows-x86_64"  # warm the page cache
  local reset='rm -rf "$work/dl"; mkdir -p "$work/dl"'
  local tools ours
  tools=$(best_time "$reset" curl_and_sha256sum)
  ours=$(best_time "$reset" "$bench" download "$gate" "$work/dl")
  rm -rf "$work/dl" "$work/download.bin"
  local ratio
  ratio=$(div "$tools" "$ours")
  printf '   curl + sha256sum: %6.2f s  %7.1f MiB/s\n' "$tools" "$(div 512 "$tools")"
  printf '   launcher:         %6.2f s  %7.1f MiB/s\n' "$ours" "$(div 512 "$ours")"
  echo "   throughput ratio launcher / tools: $ratio (aim >= 0.90: $(verdict "$ratio" 0.90 '>='))"
}

# A game-like tree of 512 MiB: 256 files of 2 MiB in 16 folders, half random, half repetitive.
make_game_tree() {
  local top="$work/tree/quarnvale-bench" i dir
  for i in $(seq 0 255); do
    dir="$top/pack$((i % 16))"
    mkdir -p "$dir"
    if [ $((i % 2)) -eq 0 ]; then
      random_file "$dir/asset$i.bin" $((2 * mib))
    else
      head -c $((2 * mib)) < <(yes "level $i: the same tile row again and again") >"$dir/asset$i.txt"
    fi
  done
}

bench_install_kind() {
  local kind="$1" tool_name="$2"
  shift 2
  local archive="$work/game.$kind"
  local reset_tool='rm -rf "$work/out"; mkdir -p "$work/out"'
  local reset_ours='rm -rf "$work/root"; mkdir -p "$work/root"; ln "$archive" "$work/root/game.$kind"'
  local tools ours ratio
  tools=$(best_time "$reset_tool" "$@")
  ours=$(best_time "$reset_ours" "$bench" install "$work/root/game.$kind" "$work/root")
  rm -rf "$work/out" "$work/root"
  ratio=$(div "$ours" "$tools")
  printf '   .%-7s %-10s %6.2f s   launcher %6.2f s   time ratio %s (aim <= 1.15: %s)\n' \
    "$kind" "$tool_name" "$tools" "$ours" "$ratio" "$(verdict "$ratio" 1.15 '<=')"
}

bench_install() {
  echo "== b) install of a 512 MiB game (256 files, half random, half repetitive)"
  make_game_tree
  tar -C "$work/tree" -czf "$work/game.tar.gz" quarnvale-bench
  (cd "$work/tree" && bsdtar --format zip -cf "$work/game.zip" quarnvale-bench)
  rm -rf "$work/tree"
  bench_install_kind tar.gz "tar -xzf" tar -xzf "$work/game.tar.gz" -C "$work/out"
  bench_install_kind zip "bsdtar -xf" bsdtar -xf "$work/game.zip" -C "$work/out"
  rm -f "$work/game.tar.gz" "$work/game.zip"
}

peak_of_download() {
  random_file "$work/memory.bin" "$1"
  publish "$work/memory.bin"
  mkdir -p "$work/dl"
  "$bench" rss "$bench" download "$gate" "$work/dl"
  rm -rf "$work/dl" "$work/memory.bin"
}

bench_memory() {
  echo "== c) peak resident memory of a verified download"
  local small big
  small=$(peak_of_download $((64 * mib)))
  big=$(peak_of_download $((1024 * mib)))
  local apart
  apart=$(awk -v a="$small" -v b="$big" 'BEGIN { d = (b - a) / 1024; print d < 0 ? -d : d }')
  printf '   64 MiB: %6.1f MiB   1 GiB: %6.1f MiB   apart: %.1f MiB (aim <= 8: %s)\n' \
    "$(div "$small" 1024)" "$(div "$big" 1024)" "$apart" "$(verdict "$apart" 8 '<=')"
}

# The window's figures join here once they are measured: time from process start to the first
# frame, CPU time of an idle window over 10 s, and resident memory at rest.
bench_window() {
  echo "== d) window: not measured yet"
}

start_devgate
bench_download
bench_install
bench_memory
bench_window
