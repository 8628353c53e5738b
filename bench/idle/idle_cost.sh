#!/usr/bin/env bash
# Idle cost of the clock beside the desktop clocks people compare it with. All of them run at
# the same time on one private virtual desktop (Xvfb + openbox), so whatever else the machine
# does hits them alike:
#   Vantor      the clock with its defaults (Clock1.ksn, seconds shown, 116 px)
#   Vantor512   a second clock (its own runtime and settings folders) with a 512 px face
#   xclock      xclock -update 1 (its default size)
#   xclock512   xclock -update 1 at 512 x 512, the reference for the large face
#   conky       conky with one line of text a second in an ARGB desktop window
# and, when their folder is given, two references built with the clock:
#   cadence     idle_cadence: the clock's wake-ups (a 1 s event wait, 2 x 498 ms and 900 ms
#               sleeps on two threads) with no work in them, the floor under the clock's CPU
#   toolkit     idle_toolkit: a Qt Widgets window with a text a second and a hidden form, the
#               floor under the clock's memory before the movie's libraries are loaded
# For each: CPU (all threads' scheduler run time over the window, in ms per second), its ratio to
# xclock's and to conky's, wake-ups a second (voluntary context switches of all its threads over
# the window: each is a sleep that ended) and private memory (Private_* of smaps_rollup at its
# end); then the clock's ratios to each.
# What a program costs depends on the fonts installed (a toolkit may read the list of every font
# once it lays out a text), so the whole set runs twice, one after the other on the same desktop:
# under the full font set and under the default one (font_sets.sh), each with its number of faces.
# Private_Clean counts library code that no other running process happens to map, so it swings
# with what else runs; Private_Dirty, the memory the program itself wrote, is the steady figure.
# Only the programs' own work is counted: what the X server does for each is not.
#   idle_cost.sh APP_DIR [SECONDS] [REFERENCE_DIR] [--compositor] [--fonts=both|full|default]
#                [--install-fonts]
set -euo pipefail
USAGE="usage: idle_cost.sh APP_DIR [SECONDS] [REFERENCE_DIR] [--compositor] [--fonts=both|full|default] [--install-fonts]"
HERE="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=font_sets.sh
source "$HERE/font_sets.sh"
COMPOSITOR=""
POSITIONAL=()
for arg in "$@"; do
  font_option "$arg" && continue
  case "$arg" in
    --compositor) COMPOSITOR="$arg" ;;
    -*) echo "$USAGE" >&2; exit 2 ;;
    *) POSITIONAL+=("$arg") ;;
  esac
done
APP_DIR="${POSITIONAL[0]:?$USAGE}"
SECONDS_EACH="${POSITIONAL[1]:-60}"
REFERENCE_DIR="${POSITIONAL[2]:-}"
SETTLE=4 # start-up is not idle: measure from here

[[ -x "$APP_DIR/Vantor" ]] || { echo "no clock at $APP_DIR/Vantor: build the Vantor target" >&2; exit 1; }
command -v xclock >/dev/null || { echo "xclock is missing (x11-apps)" >&2; exit 1; }
command -v conky >/dev/null || { echo "conky is missing (conky-std)" >&2; exit 1; }

choose_font_sets

WORK="$(mktemp -d /tmp/zentrik-idle-XXXXXX)"
PIDS=()     # the desktop's
RUN_PIDS=() # one font set's programs
cleanup() {
  local p
  for p in "${RUN_PIDS[@]}" "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
write_default_fonts_conf "$WORK/fonts-default.conf"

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
# Voluntary context switches, summed over the process's threads: each one is a wait that ended.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { printf "%.0f", s }'
}

# A clock of its own: runtime folder (the single-instance mark) and settings folder, new for
# each font set.
start_vantor() {
  local name="$1" ini="$2" home="$WORK/$SET/$1"
  mkdir -p "$home/config/Zentrik" "$home/runtime"
  chmod 700 "$home/runtime"
  [[ -n "$ini" ]] && printf '%b' "$ini" >"$home/config/Zentrik/Vantor.ini"
  XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
    QT_QPA_PLATFORM=xcb "$APP_DIR/Vantor" >/dev/null 2>&1 &
  RUN_PIDS+=($!)
  eval "${name}_PID=$!"
}

cat >"$WORK/conky.conf" <<'EOF'
conky.config = {
  out_to_x = true, out_to_console = false, background = false,
  own_window = true, own_window_type = 'desktop', own_window_argb_visual = true,
  own_window_argb_value = 160, double_buffer = true,
  update_interval = 1, total_run_times = 0,
  use_xft = true, font = 'DejaVu Sans:size=12',
  alignment = 'bottom_left', gap_x = 20, gap_y = 20,
}
conky.text = [[${time %H:%M:%S}]]
EOF

NAMES=(Vantor Vantor512 xclock xclock512 conky)
[[ -n "$REFERENCE_DIR" ]] && NAMES+=(cadence toolkit)
if [[ -n "$REFERENCE_DIR" ]]; then
  for ref in idle_cadence idle_toolkit; do
    [[ -x "$REFERENCE_DIR/$ref" ]] || { echo "no $ref in $REFERENCE_DIR" >&2; exit 1; }
  done
fi

alive() {
  local n pid
  for n in "${NAMES[@]}"; do
    pid="${n}_PID"
    kill -0 "${!pid}" 2>/dev/null || { echo "$n ended early" >&2; exit 1; }
  done
}

# ratio A B: A's figures over B's.
ratio() {
  local a="$1" b="$2" ac="${1}_CPU" bc="${2}_CPU" ad="${1}_DIRTY" bd="${2}_DIRTY"
  awk -v a="$a" -v b="$b" -v ac="${!ac}" -v bc="${!bc}" -v ad="${!ad}" -v bd="${!bd}" 'BEGIN {
    printf "%-10s / %-10s cpu %s   dirty %.2f x\n", a, b,
           (bc > 0 ? sprintf("%5.2f x", ac / bc) : "  n/a  "), (bd > 0 ? ad / bd : 0)
  }'
}

# run_set: every program under the font set $SET ($FONTCONFIG_FILE set for it, or unset), the
# figures, then the programs end.
run_set() {
  local n pid t0 w0 t1 w1 cpu wakeups mem dirty
  RUN_PIDS=()
  if [[ -n "$REFERENCE_DIR" ]]; then
    "$REFERENCE_DIR/idle_cadence" &
    RUN_PIDS+=($!)
    cadence_PID=$!
    QT_QPA_PLATFORM=xcb "$REFERENCE_DIR/idle_toolkit" >/dev/null 2>&1 &
    RUN_PIDS+=($!)
    toolkit_PID=$!
  fi
  start_vantor Vantor ""
  start_vantor Vantor512 "[Position]\r\nCX=700\r\nCY=200\r\nCW=512\r\nCH=512\r\n"
  xclock -update 1 -geometry +300+0 >/dev/null 2>&1 &
  RUN_PIDS+=($!)
  xclock_PID=$!
  xclock -update 1 -geometry 512x512+100+250 >/dev/null 2>&1 &
  RUN_PIDS+=($!)
  xclock512_PID=$!
  conky -c "$WORK/conky.conf" >/dev/null 2>&1 &
  RUN_PIDS+=($!)
  conky_PID=$!

  sleep "$SETTLE"
  alive
  for n in "${NAMES[@]}"; do
    pid="${n}_PID"
    eval "${n}_T0=$(cpu_ns "${!pid}") ${n}_W0=$(switches "${!pid}")"
  done
  sleep "$SECONDS_EACH"
  alive
  for n in "${NAMES[@]}"; do
    pid="${n}_PID"
    t0="${n}_T0"
    w0="${n}_W0"
    t1="$(cpu_ns "${!pid}")"
    w1="$(switches "${!pid}")"
    cpu="$(awk -v a="${!t0}" -v b="$t1" -v s="$SECONDS_EACH" 'BEGIN { printf "%.3f", (b - a) / 1e6 / s }')"
    wakeups="$(awk -v a="${!w0}" -v b="$w1" -v s="$SECONDS_EACH" 'BEGIN { printf "%.2f", (b - a) / s }')"
    mem="$(private_kb "${!pid}")"
    dirty="$(dirty_kb "${!pid}")"
    eval "${n}_CPU=$cpu ${n}_WAKE=$wakeups ${n}_PRIVATE=$mem ${n}_DIRTY=$dirty"
  done
  for p in "${RUN_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${RUN_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  RUN_PIDS=()

  for n in "${NAMES[@]}"; do
    awk -v n="$n" -v c="$(eval echo "\$${n}_CPU")" -v xc="$xclock_CPU" -v cc="$conky_CPU" \
        -v w="$(eval echo "\$${n}_WAKE")" -v m="$(eval echo "\$${n}_PRIVATE")" \
        -v d="$(eval echo "\$${n}_DIRTY")" 'BEGIN {
      printf "%-10s cpu %7.3f ms/s (%s xclock, %s conky)   wake-ups %6.2f /s   private %6d kB   dirty %6d kB\n",
             n, c, (xc > 0 ? sprintf("%6.2f x", c / xc) : "   n/a  "),
             (cc > 0 ? sprintf("%6.2f x", c / cc) : "   n/a  "), w, m, d
    }'
  done
  echo
  ratio Vantor xclock
  ratio Vantor conky
  ratio Vantor512 xclock512
  ratio Vantor512 conky
  ratio Vantor512 Vantor
  if [[ -n "$REFERENCE_DIR" ]]; then
    ratio Vantor toolkit
    # What the clock does in its wake-ups, beside what xclock does in its one wake-up a second
    # (xclock's own floor, one event wait a second, is about a third of the cadence's).
    awk -v vc="$Vantor_CPU" -v fc="$cadence_CPU" -v xc="$xclock_CPU" -v cc="$conky_CPU" 'BEGIN {
      printf "\ncadence floor %.3f ms/s = %.2f x xclock, %.2f x conky\n", fc,
             (xc > 0 ? fc / xc : 0), (cc > 0 ? fc / cc : 0)
      printf "Vantor above the floor %.3f ms/s (%.0f%% of its CPU)\n", vc - fc,
             (vc > 0 ? 100 * (vc - fc) / vc : 0)
    }'
  fi
}

for SET in $SETS; do
  use_font_set "$SET" "$WORK/fonts-default.conf"
  echo "== font set: $SET ($(font_faces "${FONTCONFIG_FILE:-}") faces), $SECONDS_EACH s"
  run_set
  eval "DIRTY_${SET}=$Vantor_DIRTY"
  awk -v vc="$Vantor_CPU" -v xc="$xclock_CPU" -v cc="$conky_CPU" 'BEGIN {
    ok = xc > 0 && vc <= 1.5 * xc && vc <= cc
    printf "aim (cpu <= 1.5 x xclock and <= conky): %s\n\n", ok ? "met" : "not met"
  }'
done
unset FONTCONFIG_FILE
# The clock's memory aims: 6 MB private dirty with every font installed, 4.5 MB without.
for SET in $SETS; do
  d="DIRTY_${SET}"
  awk -v s="$SET" -v d="${!d}" -v lim="$([[ "$SET" == full ]] && echo 6 || echo 4.5)" 'BEGIN {
    printf "aim (Vantor dirty <= %s MB under the %s set): %.2f MB, %s\n", lim, s, d / 1024,
           d <= lim * 1024 ? "met" : "not met"
  }'
done
