# Sourced helper: a private virtual X desktop for runs and end-to-end tests.
#   xsession_start [--compositor]   starts Xvfb on a free display, openbox, optionally picom;
#                                   exports DISPLAY and XSESSION_PIDS
#   xsession_stop                   ends them
xsession_start() {
  local compositor=0
  [[ "${1:-}" == "--compositor" ]] && compositor=1
  local n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp +extension RANDR >/dev/null 2>&1 &
    XSESSION_PIDS="$!"
    local i
    for i in $(seq 50); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      sleep 0.1
    done
    if [[ -e /tmp/.X11-unix/X$n ]]; then
      export DISPLAY=":$n"
      break
    fi
  done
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
  local p
  for p in ${XSESSION_PIDS:-}; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
