#!/usr/bin/env bash
# Builds the reader fuzz harnesses with clang and runs each once over its
# committed corpus (fuzz/corpus/<format>/): no new inputs are generated, so
# the result is the same every time. Any crash, sanitizer report or abort
# fails the script.
#
#   fuzz/replay.sh [build folder]     (default: build-fuzz in the checkout)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-fuzz}
source "$root/scripts/compiler-cache.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQORV_FUZZ=ON "${compiler_cache[@]}" >/dev/null
# The Qt image handlers (pcx sgi pic tga) and the other source readers.
formats="pcx sgi pic tga netpbm icon tiff jpeg"
cmake --build "$build" -j2 --target $(printf 'qorv_convert_fuzz_%s ' $formats)

for format in $formats; do
  mapfile -t inputs < <(find "$here/corpus/$format" -type f | sort)
  if ((${#inputs[@]} == 0)); then
    echo "no corpus for $format" >&2
    exit 1
  fi
  echo "replaying ${#inputs[@]} $format inputs"
  "$build/fuzz/qorv_convert_fuzz_$format" "${inputs[@]}" >"$build/fuzz/replay-$format.log" 2>&1 ||
    { tail -40 "$build/fuzz/replay-$format.log"; exit 1; }
done
echo "all corpora replayed cleanly"
