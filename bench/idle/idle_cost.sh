#!/usr/bin/env bash
# Idle cost of the clock against xclock: each runs alone for the same time on the same private
# virtual desktop (Xvfb + openbox); prints CPU seconds (all threads' run time over the window)
# and private memory (Private_* of smaps_rollup at its end), and the ratios.
# Private_Clean counts library code that no other running process happens to map, so it swings
# with what else runs (another Qt program makes most of Qt shared); Private_Dirty, the memory
# the program itself wrote, is the steady figure and is printed beside the total.
#   idle_cost.sh APP_DIR [SECONDS] [--compositor]
set -euo pipefail
APP_DIR="${1:?usage: idle_cost.sh APP_DIR [SECONDS] [--compositor]}"
SECONDS_EACH="${2:-60}"
COMPOSITOR="${3:-}"
SETTLE=3 # start-up is not idle: measure from here

[[ -x "$APP_DIR/Vantor" ]] || { echo "no clock at $APP_DIR/Vantor: build the Vantor target" >&2; exit 1; }
command -v xclock >/dev/null || { echo "xclock is missing (x11-apps)" >&2; exit 1; }

WORK="$(mktemp -d /tmp/zentrik-idle-XXXXXX)"
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# Xvfb picks a free display and tells us which.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$WORK/display" >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [[ -s "$WORK/display" ]] && break; sleep 0.1; done
[[ -s "$WORK/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")"
openbox >/dev/null 2>&1 &
PIDS+=($!)
if [[ "$COMPOSITOR" == "--compositor" ]]; then
  picom --backend xrender >/dev/null 2>&1 &
  PIDS+=($!)
fi
sleep 1.5

# CPU time in nanoseconds, summed over the process's threads (schedstat's run time): utime and
# stime come in ticks of 10 ms, too coarse for programs that use a few ms a minute.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }
private_kb() { awk '/^Private_/ { s += $2 } END { print s + 0 }' "/proc/$1/smaps_rollup"; }
dirty_kb() { awk '/^Private_Dirty/ { s += $2 } END { print s + 0 }' "/proc/$1/smaps_rollup"; }

# measure NAME PID: CPU seconds over SECONDS_EACH after SETTLE, private kB at the end.
measure() {
  local name="$1" pid="$2"
  sleep "$SETTLE"
  kill -0 "$pid" 2>/dev/null || { echo "$name ended early" >&2; exit 1; }
  local t0 t1
  t0="$(cpu_ns "$pid")"
  sleep "$SECONDS_EACH"
  kill -0 "$pid" 2>/dev/null || { echo "$name ended early" >&2; exit 1; }
  t1="$(cpu_ns "$pid")"
  local cpu mem dirty
  cpu="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')"
  mem="$(private_kb "$pid")"
  dirty="$(dirty_kb "$pid")"
  printf '%-8s cpu %7.4f s over %d s   private %6d kB (dirty %6d kB)\n' \
    "$name" "$cpu" "$SECONDS_EACH" "$mem" "$dirty"
  eval "${name}_CPU=$cpu ${name}_MEM=$mem ${name}_DIRTY=$dirty"
}

# The clock, with its defaults: Clock1.ksn, seconds shown.
mkdir -p "$WORK/config" "$WORK/runtime"
chmod 700 "$WORK/runtime"
XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb \
  "$APP_DIR/Vantor" >/dev/null 2>&1 &
VANTOR=$!
PIDS+=($VANTOR)
measure Vantor "$VANTOR"
kill "$VANTOR" 2>/dev/null || true
wait "$VANTOR" 2>/dev/null || true

xclock -update 1 >/dev/null 2>&1 &
XCLOCK=$!
PIDS+=($XCLOCK)
measure xclock "$XCLOCK"

awk -v vc="$Vantor_CPU" -v xc="$xclock_CPU" -v vm="$Vantor_MEM" -v xm="$xclock_MEM" \
    -v vd="$Vantor_DIRTY" -v xd="$xclock_DIRTY" 'BEGIN {
  printf "ratio    cpu %s   private memory %.2f x (dirty %.2f x)\n",
         (xc > 0 ? sprintf("%.2f x", vc / xc) : "n/a (xclock used no measurable CPU)"),
         (xm > 0 ? vm / xm : 0), (xd > 0 ? vd / xd : 0)
}'
