#!/usr/bin/env bash
# Converts a real photograph of more than 20 megapixels to each of the ten
# target formats with the conversion service (through qorv_convert_cli, with
# the converter tab's arguments), with ImageMagick's convert and with
# GraphicsMagick's gm convert, in the same run. Prints per target the median
# wall time, the median peak memory and the output size of each, and our
# ratios to each peer, with the goals: at most 0.5 x ImageMagick's time and
# 0.6 x its peak memory, PNG no more than 3% larger than ImageMagick's.
#
# Neither peer writes Softimage PIC; for that row both write Apple PICT, the
# nearest picture format they offer under that name, as a stand-in.
#
#   bench/convert/bench_convert.sh [qorv_convert_cli] [runs (5)] [work folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cli=${1:-$(dirname "$root")/build-convert/tests/convert/qorv_convert_cli}
runs=${2:-5}
work=${3:-$(mktemp -d)}
mkdir -p "$work"
photo_source=/usr/share/backgrounds/mate/nature/TwoWings.jpg

photo="$work/photo.jpg"
if [ ! -f "$photo" ]; then
  # 2560x1600 to 6144x3840: 23.6 megapixels.
  convert "$photo_source" -resize 240% -quality 92 "$photo"
fi
read -r width height < <(identify -format '%w %h\n' "$photo")
echo "source: ${width}x${height} ($(awk -v p=$((width * height)) 'BEGIN { printf "%.1f", p / 1e6 }') MP), $(stat -c %s "$photo") bytes, from $(basename "$photo_source"); $runs runs each"

# target | extension | our arguments | ImageMagick / GraphicsMagick options (before the output name)
targets=(
  "SGI|sgi|sgi|"
  "PIC|pic|pic|"
  "PCX|pcx|pcx|"
  "PBM|pbm|pbm|"
  "PGM|pgm|pgm 1|"
  "BMP|bmp|bmp|"
  "TIF|tif|tif 0|-compress None"
  "PNG|png|png 24|"
  "PPM|ppm|ppm 1|"
  "JPG|jpg|jpg 0 100 1 0|-quality 100 -sampling-factor 1x1 -define jpeg:optimize-coding=true"
)

# Runs a command $runs times; prints "median-seconds median-kilobytes".
measure() {
  local times=() mems=()
  for ((i = 0; i < runs; i++)); do
    local out
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
    out=$(tail -1 "$work/time.txt")
    times+=("${out% *}")
    mems+=("${out#* }")
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')" \
    "$(printf '%s\n' "${mems[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }

printf '\n%-4s | %-24s | %-24s | %-24s | %-17s | %-17s | %s\n' target "ours s / MB / size" \
  "ImageMagick" "GraphicsMagick" "ours/IM t, mem" "ours/GM t, mem" "goals (t<=0.5, mem<=0.6, png size<=1.03)"
for row in "${targets[@]}"; do
  IFS='|' read -r name ext ours peer <<<"$row"
  peer_ext=$ext
  [ "$name" = PIC ] && peer_ext=pict
  read -r -a our_args <<<"$ours"
  read -r -a peer_args <<<"$peer"

  out_ours="$work/ours.$ext" out_im="$work/im.$peer_ext" out_gm="$work/gm.$peer_ext"
  read -r t_ours m_ours < <(measure "$cli" "${our_args[0]}" "$photo" "$out_ours" "${our_args[@]:1}")
  read -r t_im m_im < <(measure convert "$photo" "${peer_args[@]}" "$out_im")
  read -r t_gm m_gm < <(measure gm convert "$photo" "${peer_args[@]}" "$out_gm")
  s_ours=$(stat -c %s "$out_ours" 2>/dev/null || echo 0)
  s_im=$(stat -c %s "$out_im" 2>/dev/null || echo 0)
  s_gm=$(stat -c %s "$out_gm" 2>/dev/null || echo 0)

  verdict=$(awk -v t="$t_ours" -v ti="$t_im" -v m="$m_ours" -v mi="$m_im" -v s="$s_ours" -v si="$s_im" -v png="$([ "$name" = PNG ] && echo 1 || echo 0)" \
    'BEGIN { ok = (t <= 0.5 * ti) && (m <= 0.6 * mi) && (!png || s <= 1.03 * si); r = ok ? "meets" : "misses:";
             if (t > 0.5 * ti) r = r " time"; if (m > 0.6 * mi) r = r " memory"; if (png && s > 1.03 * si) r = r " size"; print r }')
  printf '%-4s | %5ss %5dMB %9d | %5ss %5dMB %9d | %5ss %5dMB %9d | %6s %6s       | %6s %6s       | %s\n' \
    "$name" "$t_ours" $((m_ours / 1024)) "$s_ours" "$t_im" $((m_im / 1024)) "$s_im" "$t_gm" $((m_gm / 1024)) "$s_gm" \
    "$(ratio "$t_ours" "$t_im")" "$(ratio "$m_ours" "$m_im")" "$(ratio "$t_ours" "$t_gm")" "$(ratio "$m_ours" "$m_gm")" "$verdict"
done
echo
echo "PNG size ours/ImageMagick: $(ratio "$(stat -c %s "$work/ours.png")" "$(stat -c %s "$work/im.png")")"
