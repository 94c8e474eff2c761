#!/usr/bin/env bash
# `make bench`: measures the launcher against the standard tools on this machine, in one run, on
# files made for the run (removed afterwards), through a demo gate on loopback:
#   a) verified download of a 512 MiB archive   vs  curl -s -o FILE URL && sha256sum FILE
#   b) install of a 512 MiB .tar.gz and .zip     vs  tar -xzf, bsdtar -xf
#   c) peak resident memory of a 64 MiB and a 1 GiB download
#   d) the real launcher window under Xvfb with Mesa's software renderer: time to the first frame,
#      CPU of the idle window over 10 s, resident memory at rest
#   w) with a Windows build: d) for quarnvale-launcher.exe under Wine, and a) adds the Windows
#      program's verified download of the same file, against the Linux build's
# Each timing is the best of $QV_BENCH_RUNS runs (default 2); the first frame is the median of
# $QV_BENCH_WINDOW_RUNS starts (default 5). Prints figures, ratios and aims.
# Usage: bench/run.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]   (QV_BENCH_ONLY="a d" runs only the
# sections named; the Windows figures run inside scripts/with-wine.sh)
set -euo pipefail
shopt -s inherit_errexit
set -m  # every background job leads its own process group, so it is stopped whole

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
bench="$build/bench/quarnvale-bench"
devgate="$build/tools/devgate/quarnvale-devgate"
launcher="$build/quarnvale-launcher"
runs="${QV_BENCH_RUNS:-2}"
window_runs="${QV_BENCH_WINDOW_RUNS:-5}"
only="${QV_BENCH_ONLY:-a b c d w}"
for program in "$bench" "$devgate" "$launcher"; do
  [ -x "$program" ] || { echo "bench: $program is missing; build first" >&2; exit 1; }
done
windows="${2:-}"
if [ -n "$windows" ]; then
  case "$windows" in /*) ;; *) windows="$root/$windows" ;; esac
  win_launcher="$windows/quarnvale-launcher.exe"
  win_bench="$windows/bench/quarnvale-bench.exe"
  for program in "$win_launcher" "$win_bench"; do
    [ -f "$program" ] || { echo "bench: $program is missing; build first" >&2; exit 1; }
  done
  # Wine needs a prefix, a server and a display: the whole run goes inside them, so that one
  # wineserver serves every Wine start and is stopped with everything else at the end.
  if [ -z "${QV_WITH_WINE:-}" ]; then exec "$root/scripts/with-wine.sh" "$0" "$@"; fi
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quarnvale-bench.XXXXXX")"
source "$root/scripts/processes.sh"

cleanup() {
  stop_started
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

# PATH as a Windows program under Wine sees it: the host's root is drive Z:.
winpath() {
  local path="Z:$1"
  echo "${path//\//\\}"
}

div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v aim="$2" -v op="$3" 'BEGIN {
  ok = (op == ">=") ? v >= aim : v <= aim; print ok ? "met" : "MISSED" }'; }

start_devgate() {
  echo '{"launcher": null}' >"$work/config.json"
  "$devgate" --quiet --config "$work/config.json" --port-file "$work/port" \
    --work-dir "$work/devgate" >"$work/devgate.log" 2>&1 &
  started+=("$!")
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
  local windows_time=""
  if [ -n "$windows" ] && wanted w; then
    windows_time=$(best_time "$reset" wine "$win_bench" download "$gate" "$(winpath "$work/dl")")
  fi
  rm -rf "$work/dl" "$work/download.bin"
  local ratio
  ratio=$(div "$tools" "$ours")
  printf '   curl + sha256sum: %6.2f s  %7.1f MiB/s\n' "$tools" "$(div 512 "$tools")"
  printf '   launcher:         %6.2f s  %7.1f MiB/s\n' "$ours" "$(div 512 "$ours")"
  echo "   throughput ratio launcher / tools: $ratio (aim >= 0.90: $(verdict "$ratio" 0.90 '>='))"
  if [ -n "$windows_time" ]; then
    printf '   Windows launcher under Wine (Wine start-up included): %6.2f s  %7.1f MiB/s\n' \
      "$windows_time" "$(div 512 "$windows_time")"
    echo "   throughput ratio Windows / Linux build: $(div "$ours" "$windows_time")"
  fi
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

# Starts the launcher on the private display with a fresh data root (so it starts signed out and
# its start-up check only asks the gate for a launcher release), and sets launcher_pid.
# The launcher that the window figures are taken of: the native one, or (after use_windows_launcher)
# the Windows one under Wine, which sees its data root as a Windows path.
launcher_command=("$launcher")
root_path() { echo "$1"; }
use_windows_launcher() {
  launcher_command=(wine "$win_launcher")
  root_path() { winpath "$1"; }
}

start_window_launcher() {
  local root="$work/window-root"
  rm -rf "$root"
  mkdir -p "$root"
  DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 QUARNVALE_GATE_URL="$gate" \
    QUARNVALE_LAUNCHER_DIR="$(root_path "$root")" "${launcher_command[@]}" >>"$work/launcher.log" 2>&1 &
  launcher_pid=$!
  started+=("$launcher_pid")
}

window_failed() {
  echo "bench: $1; the launcher said:" >&2
  tail -n 20 "$work/launcher.log" >&2
  exit 1
}

# The moon of the backdrop, in window coordinates: bright grey once painted, black before.
moon_x=750
moon_y=122

# True once WINDOW shows the backdrop's moon. One `import` of a single pixel is a poll.
backdrop_painted() {
  import -display "$display" -window "$1" -crop "1x1+$moon_x+$moon_y" -depth 8 txt:- 2>/dev/null |
    awk 'NR == 2 { sub(/^[^(]*\(/, ""); split($0, c, /[,)]/); ok = c[1] > 100 && c[2] > 100 && c[3] > 100 }
      END { exit !ok }'
}

# Starts the launcher and sets first_frame to the seconds from just before its start until a poll
# sees its window mapped and the backdrop painted, and poll_step to how long that poll took (the
# figure may be late by up to that much); leaves it running. Polls are bounded to 30 s.
# (No command substitution around this: the launcher must be started by this shell.)
time_first_frame() {
  local start window="" now poll
  start=$("$bench" now)
  start_window_launcher
  while :; do
    now=$("$bench" now)
    poll="$now"
    awk -v n="$now" -v s="$start" 'BEGIN { exit !(n - s > 30) }' &&
      window_failed "no painted window within 30 s"
    kill -0 "$launcher_pid" 2>/dev/null || window_failed "the launcher ended"
    if [ -z "$window" ]; then
      window=$(DISPLAY="$display" xdotool search --onlyvisible --name '^Quarnvale$' 2>/dev/null | head -n1 || true)
      [ -n "$window" ] || continue
    fi
    backdrop_painted "$window" && break
  done
  now=$("$bench" now)
  first_frame=$(awk -v n="$now" -v s="$start" 'BEGIN { printf "%.3f", n - s }')
  poll_step=$(awk -v n="$now" -v p="$poll" 'BEGIN { printf "%.3f", n - p }')
}

median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# utime + stime of PID in clock ticks (fields 14 and 15 of /proc/PID/stat, counted after the
# command name, which may itself hold spaces).
cpu_ticks() {
  local stat fields
  stat=$(<"/proc/$1/stat")
  read -r -a fields <<<"${stat##*) }"
  echo $(( fields[11] + fields[12] ))
}

status_kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# The wineserver of this run's prefix (every Wine process asks it for its system calls' waits and
# messages, so an idle Wine program's cost shows partly there).
wine_server_pid() {
  local dir
  for dir in /proc/[0-9]*; do
    [[ "$(cat "$dir/comm" 2>/dev/null)" == wineserver* ]] || continue  # wineserver64 too
    if tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "${dir#/proc/}"
      return 0
    fi
  done
  return 1
}

# Prints the window figures of the launcher that launcher_command starts; under Wine (when
# SERVER, the wineserver's pid, is given) also the wineserver's CPU over the idle time.
bench_window() {
  local server="${1:-}"
  printf '{"game": {"version": "1.0.0"}, "launcher": null}\n' >"$work/config.json.new"
  mv "$work/config.json.new" "$work/config.json"
  # A display of its own for each launcher: Wine on a display where the native launcher ran before
  # took 10 s longer to paint its first frame, which no player's desktop would show.
  start_xvfb "$work"
  local times=() steps=() i
  for i in $(seq "$window_runs"); do
    time_first_frame
    times+=("$first_frame")
    steps+=("$poll_step")
    [ "$i" -eq "$window_runs" ] || stop_group "$launcher_pid"
  done
  printf '   first frame (process start until the window is mapped and its backdrop painted, seen\n'
  printf '   by polling with xdotool and import): median %.2f s of %s runs (%s)\n' \
    "$(median <<<"${times[*]}")" "$window_runs" "${times[*]}"
  printf '   one poll takes %.2f s (median), so each figure may be late by up to that much\n' \
    "$(median <<<"${steps[*]}")"

  sleep 3  # the start-up check ends and the window settles
  kill -0 "$launcher_pid" 2>/dev/null || window_failed "the launcher ended while idle"
  local ticks_per_second before after start end server_before=0 server_after=0
  ticks_per_second=$(getconf CLK_TCK)
  [ -z "$server" ] || server_before=$(cpu_ticks "$server")
  before=$(cpu_ticks "$launcher_pid"); start=$("$bench" now)
  sleep 10
  after=$(cpu_ticks "$launcher_pid"); end=$("$bench" now)
  [ -z "$server" ] || server_after=$(cpu_ticks "$server")
  awk -v t=$(( after - before )) -v hz="$ticks_per_second" -v s="$start" -v e="$end" 'BEGIN {
    printf "   idle CPU over %.1f s without input: %.2f s of CPU (%.1f %% of one core)\n",
      e - s, t / hz, 100 * t / hz / (e - s) }'
  if [ -n "$server" ]; then
    awk -v t=$(( server_after - server_before )) -v hz="$ticks_per_second" 'BEGIN {
      printf "   the wineserver meanwhile: %.2f s of CPU\n", t / hz }'
  fi
  printf '   memory at rest: VmRSS %.1f MiB, VmHWM %.1f MiB\n' \
    "$(div "$(status_kib "$launcher_pid" VmRSS)" 1024)" "$(div "$(status_kib "$launcher_pid" VmHWM)" 1024)"
  stop_group "$launcher_pid"
}

wanted() { [[ " $only " == *" $1 "* ]]; }

bench_native_window() {
  echo "== d) window under Xvfb with Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1), signed out,"
  echo "      against the devgate on loopback"
  bench_window
}

bench_windows_window() {
  echo "== w) the Windows build's window under Wine, the same way as d) (memory: the Wine process"
  echo "      alone; the wineserver and Wine's own service processes come on top)"
  use_windows_launcher
  # Windows' shell is always running; Wine's desktop process ends with the last program that
  # uses it, and starting it again added 3 to 10 s to every start here. A notepad on the
  # with-wine display keeps it up while the launcher is measured on its own display.
  wine notepad >/dev/null 2>&1 &
  local keeper=$!
  started+=("$keeper")
  timeout 30 xdotool search --sync --onlyvisible --name Notepad >/dev/null 2>&1 || true
  bench_window "$(wine_server_pid)"
  stop_group "$keeper"
}

start_devgate
if wanted a; then bench_download; fi
if wanted b; then bench_install; fi
if wanted c; then bench_memory; fi
if wanted d; then bench_native_window; fi
if [ -n "$windows" ] && wanted w; then bench_windows_window; fi
