#!/usr/bin/env bash
# Runs COMMAND where the Windows build's programs can run: a private Xvfb (DISPLAY exported), a
# fresh Wine prefix made for this run only and one persistent wineserver that every Wine process
# of the run shares. Everything it starts is stopped and the prefix removed when COMMAND ends, when
# this script fails, or on Ctrl+C or TERM. Exits with COMMAND's exit code.
# Inside an outer run (QV_WITH_WINE is set) it only runs COMMAND.
# Usage: scripts/with-wine.sh COMMAND [ARGS...]
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
if [ -n "${QV_WITH_WINE:-}" ]; then exec "$@"; fi

set -m  # every background job leads its own process group, so it can be stopped whole
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/processes.sh"

run_dir="$(mktemp -d "${TMPDIR:-/tmp}/qv-wine.XXXXXX")"
export WINEPREFIX="$run_dir/prefix"
# Wine's own messages would bury the tests' output.
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them and their installers would ask on a display.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEARCH=win64
wine_server_started=""

stop_everything() {
  local status=$?
  trap - EXIT INT TERM
  # The wineserver ends every Wine process of the prefix, also those COMMAND left behind.
  if [ -n "$wine_server_started" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  stop_started
  rm -rf "$run_dir"
  exit "$status"
}
trap stop_everything EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_xvfb "$run_dir"
export DISPLAY="$display"

mkdir -p "$WINEPREFIX"
wineserver -f -p >"$run_dir/wineserver.log" 2>&1 &
started+=("$!")
wine_server_started=1

# The crash handler must not wait for a debugger (a crashing test would hang) and must not let
# a crash end with status 0 (a crashing test would pass): with an empty AeDebug debugger every
# crash ends the process with its exception code.
if ! wineboot -i >"$run_dir/wineboot.log" 2>&1 ||
  ! wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >>"$run_dir/wineboot.log" 2>&1; then
  echo "with-wine: could not create the Wine prefix:" >&2
  cat "$run_dir/wineboot.log" >&2
  exit 1
fi

# A new prefix has an empty font folder, where Windows ships broad fonts (Segoe UI, Microsoft
# YaHei...). The set-up's font with Cyrillic, Greek and Chinese letters stands in for them, so the
# launcher's lookup of letters in the system's fonts meets what it meets on Windows.
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"

export QV_WITH_WINE=1
"$@" &
command_pid=$!
started+=("$command_pid")
status=0
wait "$command_pid" || status=$?
# Reaped already: its group id must not be signalled later, another process may have it by then.
kept=()
for group in "${started[@]}"; do [ "$group" = "$command_pid" ] || kept+=("$group"); done
started=("${kept[@]}")
exit "$status"
