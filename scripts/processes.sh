# Sourced by scripts/run.sh and bench/run.sh: starting helpers in process groups of their own and
# stopping every one of them, also when the caller fails. The caller runs `set -m`, so each
# background job leads its own group, and calls stop_started from its EXIT trap.

started=()  # process groups still running

# Stops the process group GROUP (TERM, then KILL after 3 s) and reaps its leader, without the
# shell's own "Terminated" notice.
stop_group() {
  local group="$1" i kept=()
  {
    kill -TERM -- "-$group" || true
    for i in $(seq 30); do kill -0 -- "-$group" || break; sleep 0.1; done
    kill -KILL -- "-$group" || true
    wait "$group" || true
  } 2>/dev/null
  for i in "${started[@]}"; do [ "$i" = "$group" ] || kept+=("$i"); done
  started=("${kept[@]}")
}

# Last started first: a client goes before the server it uses (the launcher before Xvfb).
stop_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do stop_group "${started[i]}"; done
}

# Waits (at most 10 s) until FILE holds a whole line, and prints it.
wait_for_line() {
  local file="$1" i
  for i in $(seq 100); do
    if [ -s "$file" ] && [ "$(tail -c1 "$file" | od -An -c | tr -d ' ')" = '\n' ]; then
      head -n1 "$file"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Starts a private Xvfb that listens on no network, with its files in DIR, and sets `display`.
# -noreset: the server would otherwise reset when one client leaves, and the next could not
# connect while it does.
start_xvfb() {
  local dir="$1" number
  rm -f "$dir/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x720x24 3>"$dir/display" \
    >"$dir/xvfb.log" 2>&1 &
  started+=("$!")
  number="$(wait_for_line "$dir/display")" || { echo "Xvfb did not start; see $dir/xvfb.log" >&2; exit 1; }
  display=":$number"
}
