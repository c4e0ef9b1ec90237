#!/usr/bin/env bash
# Longer fuzzing run of the source readers (PCX, SGI, PIC, TGA, netpbm, icons,
# TIFF, JPEG), one harness after the other on one core. New inputs go to a
# work folder (not the committed corpus); crashes are left there as crash-*/leak-*/oom-* files to add to
# fuzz/corpus/<format>/ once fixed. Prints executions per harness.
#
#   bench/convert/fuzz_long.sh [seconds per harness (600)] [build folder] [work folder]
#   (QORV_FUZZ_FORMATS="sgi pic" limits the run to some readers)
set -euo pipefail

seconds=${1:-600}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$(dirname "$root")/build-fuzz}
work=${3:-$(dirname "$root")/fuzz-work}

# Builds and replays first unless QORV_FUZZ_NO_BUILD is set (harnesses
# already built in the build folder).
[ -n "${QORV_FUZZ_NO_BUILD:-}" ] || "$root/fuzz/replay.sh" "$build" >/dev/null
for format in ${QORV_FUZZ_FORMATS:-pcx sgi pic tga netpbm icon tiff jpeg}; do
  mkdir -p "$work/$format"
  log="$work/fuzz-$format.log"
  (cd "$work" && "$build/fuzz/qorv_convert_fuzz_$format" "$work/$format" "$root/fuzz/corpus/$format" \
    -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$work/$format-" >"$log" 2>&1) || true
  runs=$(grep -Eo '^Done [0-9]+ runs' "$log" | awk '{print $2}' | tail -1 || true)
  [ -n "$runs" ] || runs=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  crashes=$(find "$work" -maxdepth 1 -name "$format-*" | wc -l)
  echo "$format: ${runs:-?} executions in ${seconds}s, corpus $(find "$work/$format" -type f | wc -l) inputs, $crashes crash/leak/oom files"
done
