#!/usr/bin/env bash
# Long fuzzing run of the source readers (PCX, SGI, PIC, TGA, netpbm/PAM,
# icons, TIFF, JPEG), side by side on 12 workers under nice -n 19. Each
# reader is one libFuzzer run in fork mode: -fork=N keeps N worker processes
# busy and merges what they find into one corpus, and -runs counts the
# executions of all its workers together, so a reader stops once its workers
# have run that many inputs in this one run. The readers start in turn, as
# long as workers are free, and a reader that ends hands its workers on to
# the next. Workers follow how fast each harness runs (on the shared 15
# cores, about 700 inputs a second a worker for JPEG, which decodes every
# picture twice, 2,200 for PCX, 5,000-12,000 for SGI, TGA, TIFF and PIC,
# 90,000 for netpbm and icons): slowest first with most, so that JPEG and PCX
# end together while the others take turns on the remaining workers.
#
# New inputs go to a work folder (not the committed corpus). Crashes, leaks,
# out-of-memory and slow inputs (over 20 s) are left there as
# <format>-crash-*/leak-*/oom-*/timeout-* files, to minimise
# (-minimize_crash=1) and add to fuzz/corpus/<format>/ once fixed; a crash
# does not end the run (-ignore_crashes=1), so one run finds what it can. Each
# reader's libFuzzer output is in <work>/fuzz-<format>.log. Prints a line per
# reader as it ends: executions, seconds, the coverage of its corpus at the
# end (libFuzzer's cov: edges, ft: features, corp: the inputs that add to
# them) and findings; exits non-zero if any reader had a finding or fell
# short of its executions.
#
#   bench/convert/fuzz_long.sh [executions per reader (10000000)] [build folder] [work folder]
#   (QORV_FUZZ_FORMATS="sgi pic" runs some readers, in that order;
#   QORV_FUZZ_WORKERS="jpeg=6 tiff=3" changes some readers' workers,
#   QORV_FUZZ_POOL=8 the workers in all)
set -euo pipefail

target=${1:-10000000}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$root/build-fuzz}
work=${3:-$build/fuzz-long}
pool=${QORV_FUZZ_POOL:-12}
declare -A workers=([jpeg]=7 [pcx]=2 [sgi]=1 [tga]=1 [tiff]=1 [pic]=1 [netpbm]=1 [icon]=1)
for pair in ${QORV_FUZZ_WORKERS:-}; do workers[${pair%=*}]=${pair#*=}; done

# Builds and replays first unless QORV_FUZZ_NO_BUILD is set (harnesses
# already built in the build folder).
[ -n "${QORV_FUZZ_NO_BUILD:-}" ] || "$root/fuzz/replay.sh" "$build" >/dev/null
mkdir -p "$work"
build=$(realpath "$build") work=$(realpath "$work")

fuzz_one() {
  local format=$1 log="$work/fuzz-$1.log" start=$SECONDS
  mkdir -p "$work/$format"
  (cd "$work" && nice -n 19 "$build/fuzz/qorv_convert_fuzz_$format" "$work/$format" "$root/fuzz/corpus/$format" \
    -fork="${workers[$format]}" -runs="$target" -ignore_crashes=1 -timeout=20 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$work/$format-" >"$log" 2>&1) || true
  # The last merge's status line, "#runs: cov: N ft: N corp: N ... oom/timeout/crash: a/b/c",
  # gives the executions and what went wrong; its cov: is not kept right in
  # fork mode (clang 14 starts it from the seeds' features), so coverage is
  # that of the corpus at the end, read once by the harness.
  local status runs findings coverage
  status=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
  runs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$status")
  findings=$(find "$work" -maxdepth 1 -name "$format-*" | wc -l)
  coverage=$(nice -n 19 "$build/fuzz/qorv_convert_fuzz_$format" -runs=0 -max_len=65536 -rss_limit_mb=2048 \
    "$work/$format" "$root/fuzz/corpus/$format" 2>&1 | grep -Eo 'INITED cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' || true)
  echo "$format: ${runs:-?} executions (${workers[$format]} workers) in $((SECONDS - start)) s;" \
    "corpus ${coverage#INITED } ($(find "$work/$format" -type f | wc -l) in the work folder);" \
    "oom/timeout/crash $(grep -Eo '[0-9]+/[0-9]+/[0-9]+' <<<"$status" || echo ?), $findings finding files"
  [ -n "$runs" ] && ((runs >= target && findings == 0))
}

# Starts the readers in turn while workers are free; running holds the
# workers of each reader still running, by its process.
declare -A running=()
free=$pool failed=0
reap() {
  local pid
  wait -n -p pid "${!running[@]}" || failed=1
  free=$((free + running[$pid]))
  unset "running[$pid]"
}
for format in ${QORV_FUZZ_FORMATS:-jpeg pcx sgi tga tiff pic netpbm icon}; do
  while ((${#running[@]} > 0 && free < workers[$format])); do reap; done
  fuzz_one "$format" &
  running[$!]=${workers[$format]}
  free=$((free - workers[$format]))
done
while ((${#running[@]} > 0)); do reap; done
echo "all readers done in ${SECONDS} s"
exit $failed
