#!/usr/bin/env bash
# Quick start, second command: installs what the tests need, builds, and runs
# every test: unit and widget tests, the end-to-end tests on private X11 and
# Wayland desktops, the Windows build and its installer under Wine, the unit and widget tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, a replay of the
# fuzzing corpus, and the Debian package installed, run and removed.
#
# Each stage prints its name and how long it took; the run ends with one line
# `N passed, N failed`, counting every test (ctest's and the Wine tests) and
# each stage that is not a test runner (packages, builds, the fuzz replay) as
# one. A failing stage does not stop the stages after it unless they need
# what it made.
#
# The builds that only compile (Windows, sanitizers, fuzzing, the package) run at
# a low priority beside the end-to-end stages, which mostly wait on their
# desktops; the end-to-end tests wait for states, never for the time a step
# usually takes, so the load changes their duration only. On a fresh machine
# the Windows build (Qt for Windows from source) is the longest path through
# the run: it starts first and comes before the other builds. The sources
# go through a compiler cache (scripts/compiler-cache.sh), so with the cache
# warm each build compiles only what changed.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
results=$here/build/test-results
py=/usr/bin/python3
passed=0
failed=0
summary=()

finish() {
  echo
  echo "=== stages"
  printf '  %s\n' "${summary[@]}"
  echo "$passed passed, $failed failed"
  ((failed == 0))
  exit
}

# count NAME STATUS SECONDS [PASSED FAILED]: adds a stage to the totals and
# the summary; without counts the stage is one check.
count() {
  local name=$1 rc=$2 secs=$3 p=${4:-} f=${5:-} what
  if [ -z "$p" ]; then
    if ((rc == 0)); then p=1 f=0 what=ok; else p=0 f=1 what=FAILED; fi
  else
    # a runner that failed without naming a test (a crash, a time-out)
    if ((rc != 0 && f == 0)); then f=1; fi
    what="$p passed, $f failed"
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  echo "=== $name: $secs s, $what"
  summary+=("$(printf '%-20s %5d s  %s' "$name" "$secs" "$what")")
}

# stage NAME COMMAND...: a step counted as one.
stage() {
  local name=$1 t0=$SECONDS rc
  shift
  echo "=== $name"
  "$@"
  rc=$?
  count "$name" "$rc" $((SECONDS - t0))
  return "$rc"
}

# ctest_stage NAME BUILD CTEST-ARGS...: every test counted, from ctest's JUnit
# report.
ctest_stage() {
  local name=$1 build=$2 t0=$SECONDS rc p f xml
  shift 2
  echo "=== $name"
  mkdir -p "$results"
  xml=$results/${name// /-}.xml
  ctest --test-dir "$build" --output-on-failure --output-junit "$xml" "$@"
  rc=$?
  read -r p f < <($py - "$xml" <<'PY'
import sys, xml.etree.ElementTree as ET
try:
    cases = list(ET.parse(sys.argv[1]).getroot().iter('testcase'))
except (OSError, ET.ParseError):
    cases = []
ok = sum(1 for c in cases if c.get('status') == 'run')
print(ok, len(cases) - ok)
PY
)
  count "$name" "$rc" $((SECONDS - t0)) "$p" "$f"
  return "$rc"
}

# unittest_stage NAME FOLDER MODULE...: a Python unittest run, its tests counted.
unittest_stage() {
  local name=$1 folder=$2 t0=$SECONDS rc log p f
  shift 2
  echo "=== $name"
  log=$(mktemp)
  (cd "$folder" && QORVINEL_E2E_ARTIFACTS="$here/build/e2e-artifacts" PYTHONDONTWRITEBYTECODE=1 \
    $py -m unittest -v "$@") 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  read -r p f < <($py - "$log" <<'PY'
import re, sys
text = open(sys.argv[1], errors='replace').read()
ran = re.findall(r'^Ran (\d+) tests?', text, re.M)
bad = sum(int(n) for n in re.findall(r'(?:failures|errors)=(\d+)', text))
total = int(ran[-1]) if ran else 0
print(max(total - bad, 0), bad)
PY
)
  rm -f "$log"
  count "$name" "$rc" $((SECONDS - t0)) "$p" "$f"
  return "$rc"
}

# background NAME NICENESS COMMAND...: a compile-bound stage at a low
# priority, beside the stages that wait on desktops; `joined NAME` waits for
# it and counts it (its time is its wall time, from its start to its own end).
declare -A bg_pid bg_start bg_log
background() {
  local name=$1 niceness=$2
  shift 2
  bg_log[$name]=$(mktemp)
  bg_start[$name]=$SECONDS
  echo "=== $name: started beside the next stages"
  # The subshell's SECONDS keeps counting from the script's: the stage's
  # own end, not the moment it is joined, is what its time reports.
  (
    nice -n "$niceness" "$@" >"${bg_log[$name]}" 2>&1
    rc=$?
    echo "$SECONDS" >"${bg_log[$name]}.end"
    exit "$rc"
  ) &
  bg_pid[$name]=$!
}
joined() {
  local name=$1 rc end
  wait "${bg_pid[$name]}"
  rc=$?
  end=$(cat "${bg_log[$name]}.end" 2>/dev/null || echo "$SECONDS")
  echo "=== $name: output"
  if ((rc != 0)); then tail -80 "${bg_log[$name]}"; else tail -5 "${bg_log[$name]}"; fi
  rm -f "${bg_log[$name]}" "${bg_log[$name]}.end"
  count "$name" "$rc" $((end - ${bg_start[$name]}))
  return "$rc"
}

stage packages bash scripts/deps.sh test || finish
# The Windows build is cross-built with MinGW (Qt and the image libraries from
# Debian's source packages, cached under ~/.cache/qorvinel after the first
# run); a missing toolchain, Wine or zip fails the run: nothing is skipped.
background "Windows build" 10 bash scripts/build-windows.sh "$here/build-windows"
# Built with the Debian package's flags: the tests run what it ships.
source scripts/debian-flags.sh
stage build bash scripts/build.sh "$here/build" -DQORV_TESTS=ON "${debian_flags[@]}" || finish
rm -rf "$results"

ctest_stage unit "$here/build" -LE e2e -j"$(nproc)"

background "sanitizer build" 19 bash scripts/build.sh "$here/build-asan" -DQORV_SANITIZE=ON
# Builds the fuzz harnesses with clang, then replays the committed corpus.
background "fuzz replay" 19 bash fuzz/replay.sh
# The Debian package: a release build of its own, compiled already by the
# build above (same sources, same flags) and taken from the compiler cache.
background "Debian package" 19 bash scripts/package-deb.sh

ctest_stage "X11 end-to-end" "$here/build" -L e2e -LE wayland -j1
# The same tools on Wayland desktops (headless GNOME Shell, KWin), through the
# desktop portal.
# A failing Wayland test runs once more, on a desktop of its own: a new
# headless GNOME's XWayland has been seen to leave every client unanswered
# before our program even starts (the harness then gives up within a
# minute). Only a failure that repeats fails the stage; ctest's output shows
# the first one too.
ctest_stage "Wayland end-to-end" "$here/build" -L wayland -j1 --repeat until-pass:2

# The zip as a user unpacks it, under Wine on a virtual desktop; then the
# installer made from it, installed, started and removed again.
if joined "Windows build"; then
  unittest_stage Wine tests/e2e test_windows test_windows_displays
  stage "Windows installer" nice -n 19 bash scripts/build-installer.sh &&
    unittest_stage "Wine installer" tests/e2e test_windows_installer
fi
joined "sanitizer build" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest_stage sanitizers "$here/build-asan" -L unit -j"$(nproc)"
joined "fuzz replay"
# Installed with apt, started on a virtual desktop, removed without a trace.
joined "Debian package" && unittest_stage "package test" tests/package test_deb
finish
