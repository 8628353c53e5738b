# Sourced helper: a private virtual X desktop for runs and end-to-end tests.
#   xsession_start [--compositor]   starts Xvfb on a free display, openbox, optionally picom;
#                                   exports DISPLAY and XSESSION_PIDS; the screen is
#                                   XSESSION_SIZE (default 1280x800) pixels
#   xsession_stop                   ends them
xsession_start() {
  local compositor=0
  [[ "${1:-}" == "--compositor" ]] && compositor=1
  # -displayfd lets the server pick a free display itself, so sessions started at the same
  # moment (parallel tests) never race for one.
  local fifo
  fifo="$(mktemp -u /tmp/xsession.XXXXXX)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${XSESSION_SIZE:-1280x800}x24" -nolisten tcp +extension RANDR 3>"$fifo" >/dev/null 2>&1 &
  XSESSION_PIDS="$!"
  local n=""
  read -r -t 10 n <"$fifo" || true
  rm -f "$fifo"
  if [[ -n "$n" ]]; then
    export DISPLAY=":$n"
  else
    unset DISPLAY
  fi
  [[ -n "${DISPLAY:-}" ]] || { echo "xsession: no free display" >&2; return 1; }
  xsetroot -solid '#3a6ea5' 2>/dev/null || true
  openbox >/dev/null 2>&1 &
  XSESSION_PIDS="$XSESSION_PIDS $!"
  if ((compositor)); then
    picom --backend xrender >/dev/null 2>&1 &
    XSESSION_PIDS="$XSESSION_PIDS $!"
  fi
  sleep 1
  export XSESSION_PIDS
}

xsession_stop() {
  # Clients first, the server last, so none of them sees its display vanish.
  local p pids=()
  for p in ${XSESSION_PIDS:-}; do pids=("$p" "${pids[@]}"); done
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
