#!/usr/bin/env bash
# Start time of the clock beside xclock's: from exec to the face on screen (its window viewable
# and painted, as start_probe sees it), on a private virtual desktop (Xvfb + openbox). Each
# program starts RUNS times, one at a time, after one start that is not counted (it warms the
# file cache and writes the clock's settings); the median is printed, then the clock's ratio to
# xclock. Both run under the full font set and under the default one (../idle/font_sets.sh).
#   start_time.sh APP_DIR START_PROBE [RUNS] [--fonts=both|full|default] [--install-fonts]
set -euo pipefail
USAGE="usage: start_time.sh APP_DIR START_PROBE [RUNS] [--fonts=both|full|default] [--install-fonts]"
HERE="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../idle/font_sets.sh
source "$HERE/../idle/font_sets.sh"
POSITIONAL=()
for arg in "$@"; do
  font_option "$arg" && continue
  case "$arg" in
    -*) echo "$USAGE" >&2; exit 2 ;;
    *) POSITIONAL+=("$arg") ;;
  esac
done
APP_DIR="${POSITIONAL[0]:?$USAGE}"
PROBE="${POSITIONAL[1]:?$USAGE}"
RUNS="${POSITIONAL[2]:-7}"

[[ -x "$APP_DIR/Vantor" ]] || { echo "no clock at $APP_DIR/Vantor: build the Vantor target" >&2; exit 1; }
[[ -x "$PROBE" ]] || { echo "no start_probe at $PROBE: build the start_probe target" >&2; exit 1; }
command -v xclock >/dev/null || { echo "xclock is missing (x11-apps)" >&2; exit 1; }
choose_font_sets

WORK="$(mktemp -d /tmp/zentrik-start-XXXXXX)"
PIDS=()
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
write_default_fonts_conf "$WORK/fonts-default.conf"

# A black root: the probe takes a window that shows more than one colour as painted, and what
# shows through a shaped window must not count.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset -br 3>"$WORK/display" >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do [[ -s "$WORK/display" ]] && break; sleep 0.1; done
[[ -s "$WORK/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")"
openbox >/dev/null 2>&1 &
PIDS+=($!)
sleep 1.5

# once CLASS COMMAND...: one start, its milliseconds on stdout; the program is ended and gone
# before the next start.
once() {
  local class="$1" out="$WORK/probe" pid ms
  shift
  "$PROBE" "$class" 50 -- "$@" >"$out" 2>/dev/null || true
  ms="$(sed -n 1p "$out")"
  pid="$(sed -n 2p "$out")"
  if [[ -n "$pid" ]]; then
    kill "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  fi
  [[ "$ms" =~ ^[0-9.]+$ ]] || { echo "$class did not show its face" >&2; exit 1; }
  echo "$ms"
}

# A clock with its settings folder for the font set and a new runtime folder each time (a
# clock that is ended leaves its single-instance mark behind).
vantor_once() {
  local runtime
  runtime="$(mktemp -d "$WORK/runtime-XXXXXX")"
  chmod 700 "$runtime"
  mkdir -p "$WORK/$SET/config"
  XDG_CONFIG_HOME="$WORK/$SET/config" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    once Vantor "$APP_DIR/Vantor"
}
xclock_once() { once xclock xclock -update 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# measure NAME: RUNS starts after the warm-up, alternating with the other program's so that
# whatever else the machine does hits both alike.
for SET in $SETS; do
  use_font_set "$SET" "$WORK/fonts-default.conf"
  vantor_once >/dev/null
  xclock_once >/dev/null
  VANTOR=()
  XCLOCK=()
  for _ in $(seq "$RUNS"); do
    VANTOR+=("$(vantor_once)")
    XCLOCK+=("$(xclock_once)")
  done
  v="$(printf '%s\n' "${VANTOR[@]}" | median)"
  x="$(printf '%s\n' "${XCLOCK[@]}" | median)"
  echo "== font set: $SET ($(font_faces "${FONTCONFIG_FILE:-}") faces), median of $RUNS"
  echo "Vantor  $v ms   (${VANTOR[*]})"
  echo "xclock  $x ms   (${XCLOCK[*]})"
  awk -v v="$v" -v x="$x" 'BEGIN {
    printf "Vantor / xclock %.2f x   aim (<= 1.5 x): %s\n\n", v / x, v <= 1.5 * x ? "met" : "not met"
  }'
done
