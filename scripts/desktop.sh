#!/usr/bin/env bash
# Sourced by run.sh: starts a private X desktop (Xvfb, openbox, a tray host)
# when there is no usable display, and stops it again on exit.
desktop_pids=()

desktop_stop() {
  local pid
  for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

desktop_start() {
  local size=${1:-1280x800}
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  desktop_pids+=($!)
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
  openbox --sm-disable >/dev/null 2>&1 &
  desktop_pids+=($!)
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 32 --SetDockType true \
    >/dev/null 2>&1 &
  desktop_pids+=($!)
  # The window manager is ready once it announces itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}
