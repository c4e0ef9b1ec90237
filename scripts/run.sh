#!/usr/bin/env bash
# Quick start, first command: installs what building and running need (not
# the test stacks: those come with test.sh), builds the program alone, and
# starts Qorvinel. Without a usable X display it starts a virtual one with a window
# manager, saves a screenshot of the screen, and keeps running until
# interrupted (Ctrl+C).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/deps.sh run
bash scripts/build.sh "$here/build" -DQORV_TESTS=OFF

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$here/build/qorvinel"
fi

# shellcheck source=desktop.sh
. "$here/scripts/desktop.sh"
trap 'kill "${app_pid:-}" 2>/dev/null || true; desktop_stop' EXIT
trap 'exit 0' INT TERM
desktop_start 1280x800
echo "virtual display $DISPLAY"

"$here/build/qorvinel" &
app_pid=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Qorvinel$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5
mkdir -p "$here/run-artifacts"
shot="$here/run-artifacts/screen.png"
scrot --overwrite "$shot"
echo "Qorvinel is running on $DISPLAY; screenshot of the screen: $shot"
echo "Press Ctrl+C to stop."
wait "$app_pid"
