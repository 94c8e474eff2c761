#!/usr/bin/env bash
# `make run`: starts the demo gate on loopback with the demo game published, then the launcher
# against it, with its data root in .run/data-root. Everything started here is stopped when the
# launcher closes. Without a display it runs under Xvfb, takes a screenshot and stops.
# Usage: scripts/run.sh [BUILD_DIR]   (QV_RUN_SECONDS: how long the headless run lasts, default 5)
set -euo pipefail
set -m  # every background job leads its own process group, so it can be stopped whole

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
launcher="$build/quarnvale-launcher"
devgate="$build/tools/devgate/quarnvale-devgate"
run_dir="$root/.run"
data_root="$run_dir/data-root"
seconds="${QV_RUN_SECONDS:-5}"

for program in "$launcher" "$devgate"; do
  [ -x "$program" ] || { echo "run: $program is missing; build first (make run does)" >&2; exit 1; }
done
mkdir -p "$data_root"

source "$root/scripts/processes.sh"
trap stop_started EXIT
trap 'exit 130' INT TERM

start_devgate() {
  rm -f "$run_dir/devgate.port"
  "$devgate" --port-file "$run_dir/devgate.port" >"$run_dir/devgate.log" 2>&1 &
  started+=("$!")
  local port
  port="$(wait_for_line "$run_dir/devgate.port")" || {
    echo "run: the demo gate did not start; see $run_dir/devgate.log" >&2
    exit 1
  }
  gate_url="http://127.0.0.1:$port"
  echo "Started the demo gate at $gate_url (log: .run/devgate.log)"
}

use_private_display() {
  start_xvfb "$run_dir"
  export DISPLAY="$display"
  echo "Started Xvfb on display $DISPLAY (no display was set)"
}

start_launcher() {
  QUARNVALE_GATE_URL="$gate_url" QUARNVALE_LAUNCHER_DIR="$data_root" "$launcher" &
  launcher_pid="$!"
  started+=("$launcher_pid")
  echo "Started the launcher (pid $launcher_pid, data root .run/data-root)"
}

# True while a launcher runs in the launcher's group: after a self-update the launcher restarts
# into its installed copy, so the first process ending is not yet the end.
launcher_running() {
  local pid exe
  for pid in $(pgrep -g "$launcher_pid" 2>/dev/null); do
    exe="$(readlink "/proc/$pid/exe" 2>/dev/null || true)"
    case "$(basename "$exe")" in quarnvale-launcher*) return 0 ;; esac
  done
  return 1
}

start_devgate
if [ -n "${DISPLAY:-}" ]; then
  start_launcher
  echo "Close the launcher's window (or press Ctrl+C) to stop everything."
  wait "$launcher_pid" || true
  while launcher_running; do sleep 1; done
else
  use_private_display
  start_launcher
  sleep "$seconds"
  if kill -0 "$launcher_pid" 2>/dev/null || launcher_running; then
    import -window root "$run_dir/screenshot.png"
    echo "Screenshot of the launcher after ${seconds} s: $run_dir/screenshot.png"
  else
    echo "The launcher has already ended; no screenshot." >&2
  fi
fi
echo "Stopping everything that was started."
