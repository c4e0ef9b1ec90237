#!/usr/bin/env bash
# Quick start, second command: the same set-up, then builds and runs every
# test: unit and widget tests, the end-to-end tests on a private virtual
# desktop, the Windows build under Wine, the unit and widget tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a replay of the
# fuzzing corpus.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/deps.sh

bash scripts/build.sh "$here/build"
ctest --test-dir "$here/build" -LE e2e --output-on-failure -j"$(nproc)"
ctest --test-dir "$here/build" -L e2e -LE wayland --output-on-failure -j1
# The same tools on Wayland desktops (headless GNOME Shell, KWin), through the
# desktop portal.
ctest --test-dir "$here/build" -L wayland --output-on-failure -j1

# The Windows build: cross-built with MinGW (Qt and the image libraries from
# Debian's source packages, cached under ~/.cache/qorvinel after the first
# run), then the zip as a user unpacks it, under Wine on a virtual desktop.
# A missing toolchain, Wine or zip fails the run; nothing here is skipped.
bash scripts/build-windows.sh "$here/build-windows"
(cd tests/e2e && QORVINEL_E2E_ARTIFACTS="$here/build/e2e-artifacts" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m unittest -v test_windows)

bash scripts/build.sh "$here/build-asan" -DQORV_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$here/build-asan" -L unit --output-on-failure -j"$(nproc)"

if [ -x fuzz/replay.sh ] || [ -f fuzz/replay.sh ]; then
  bash fuzz/replay.sh
fi
