#!/usr/bin/env bash
# A foreground request from another process activates the window under a real window manager
# (Xvfb + openbox), as a second panel brings the first one forward.
#   foreground_x11_test.sh <xsession.sh> <window helper> <zentrik-msg>
set -u
XSESSION="$1" HELPER="$2" MSG="$3"
command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null || {
  echo "SKIP: needs Xvfb, openbox and xdotool"; exit 77; }
source "$XSESSION"
export XDG_RUNTIME_DIR="$(mktemp -d)"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  xsession_stop
  rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
xsession_start || exit 1

# Waits until the active window belongs to process $1.
active_is() {
  local i
  for i in $(seq 100); do
    [[ "$(xdotool getactivewindow getwindowpid 2>/dev/null)" == "$1" ]] && return 0
    sleep 0.1
  done
  echo "active window belongs to $(xdotool getactivewindow getwindowpid 2>/dev/null), not $1"
  return 1
}
started() {
  local i
  for i in $(seq 100); do "$MSG" pid "$1" - >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

QT_QPA_PLATFORM=xcb "$HELPER" --class TApplication --caption "Zentrik CONTROL" >/dev/null 2>&1 &
FIRST=$!; PIDS+=("$FIRST")
started TApplication && active_is "$FIRST" || exit 1
QT_QPA_PLATFORM=xcb "$HELPER" --class TOther --caption Other >/dev/null 2>&1 &
SECOND=$!; PIDS+=("$SECOND")
started TOther && active_is "$SECOND" || exit 1

"$MSG" foreground TApplication "Zentrik CONTROL" || { echo "foreground request failed"; exit 1; }
active_is "$FIRST" || exit 1
"$MSG" foreground TOther - || exit 1
active_is "$SECOND" || exit 1
echo "PASS"
