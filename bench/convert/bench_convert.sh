#!/usr/bin/env bash
# Converts a real photograph of more than 20 megapixels to each of the ten
# target formats with `qorvinel convert` (the converter tab's arguments),
# with ImageMagick's convert, GraphicsMagick's gm convert and libvips's
# vips, in the same run; then a 3840x2160 desktop screenshot saved as BMP
# (drawn by make_screenshot.py: windows, text, a photo wallpaper) to 24-bit
# PNG with all four. Prints per row the median wall time, the median peak
# memory and the output size of each, our ratios to ImageMagick and to
# libvips, and the goals: at most 0.5 x ImageMagick's time and 0.6 x its
# peak memory; PNG no slower than libvips (which writes it unfiltered) and
# no more than 3% larger than ImageMagick's.
#
# Neither ImageMagick nor GraphicsMagick writes Softimage PIC; for that row
# they write Apple PICT, the nearest picture format they offer under that
# name, as a stand-in. libvips writes what it has no saver of its own for
# (SGI, PCX, PICT, BMP) through ImageMagick's library; its PGM and PBM rows
# include its conversion to grey.
#
# A folder: 20 such screenshots (one per wallpaper of mate-backgrounds) to
# PNG and to JPG with one `qorvinel convert ... -d` (every core), against
# ImageMagick's mogrify over the folder, vips copy one file after another
# and GNU parallel running vips copy on every core; with an older qorvinel
# given as BEFORE, that one too, in the same run. Goals: PNG at most 0.25 x
# mogrify's time, JPG at most 0.4 x, and ahead of parallel + vips on both.
# Every tool uses every core the script may run on: to measure on two
# cores, run the whole script under `taskset -c A,B`.
#
#   bench/convert/bench_convert.sh [qorvinel] [runs (5)] [work folder] [all|files|folder]
#   BEFORE=/old/build/qorvinel bench/convert/bench_convert.sh build/qorvinel 5 /tmp/w folder
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
qorvinel=${1:-$root/build/qorvinel}
runs=${2:-5}
work=${3:-$(mktemp -d)}
what=${4:-all}
mkdir -p "$work"
photo_source=/usr/share/backgrounds/mate/nature/TwoWings.jpg
wallpaper=/usr/share/backgrounds/mate/abstract/Elephants_3840x2160.jpg

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

if [ "$what" != folder ]; then
photo="$work/photo.jpg"
if [ ! -f "$photo" ]; then
  # 2560x1600 to 6144x3840: 23.6 megapixels.
  convert "$photo_source" -resize 240% -quality 92 "$photo"
fi
screenshot="$work/screenshot.bmp"
[ -f "$screenshot" ] || /usr/bin/python3 "$root/bench/convert/make_screenshot.py" "$wallpaper" "$screenshot"
read -r width height < <(identify -format '%w %h\n' "$photo")
echo "photograph: ${width}x${height} ($(awk -v p=$((width * height)) 'BEGIN { printf "%.1f", p / 1e6 }') MP), $(stat -c %s "$photo") bytes, from $(basename "$photo_source")"
echo "screenshot: 3840x2160 BMP, $(stat -c %s "$screenshot") bytes, wallpaper $(basename "$wallpaper"); $runs runs each"
echo "$(convert -version | head -1 | cut -d' ' -f2-3), $(gm -version | head -1 | cut -d' ' -f1-2), $(vips --version)"

# row | source | extension | our options | ImageMagick / GraphicsMagick options (before the output name) |
# libvips command, with SRC and OUT standing for the paths
rows=(
  "SGI|photo|sgi|--to sgi||magicksave SRC OUT --format sgi"
  "PIC|photo|pic|--to pic||magicksave SRC OUT --format pict"
  "PCX|photo|pcx|--to pcx||magicksave SRC OUT --format pcx"
  "PBM|photo|pbm|--to pbm||colourspace SRC OUT[bitdepth=1] b-w"
  "PGM|photo|pgm|--to pgm||colourspace SRC OUT b-w"
  "BMP|photo|bmp|--to bmp||magicksave SRC OUT --format bmp3"
  "TIF|photo|tif|--to tif|-compress None|copy SRC OUT"
  "PNG|photo|png|--to png --bits 24||copy SRC OUT"
  "PPM|photo|ppm|--to ppm||copy SRC OUT"
  "JPG|photo|jpg|--to jpg --quality 100|-quality 100 -sampling-factor 1x1 -define jpeg:optimize-coding=true|copy SRC OUT[Q=100,optimize_coding,subsample_mode=off]"
  "PNG screenshot|screenshot|png|--to png --bits 24||copy SRC OUT"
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

size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
cell() { printf '%5ss %5dMB %9d' "$1" $(($2 / 1024)) "$3"; }

printf '\n%-14s | %-24s | %-24s | %-24s | %-24s | %-15s | %-7s | %s\n' row "ours s / MB / bytes" \
  "ImageMagick" "GraphicsMagick" "libvips" "ours/IM t, mem" "/vips t" \
  "goals (t<=0.5 IM, mem<=0.6 IM; png: t<=vips, size<=1.03 IM)"
for row in "${rows[@]}"; do
  IFS='|' read -r name source ext ours peer vips_cmd <<<"$row"
  src=$([ "$source" = photo ] && echo "$photo" || echo "$screenshot")
  peer_ext=$ext
  [ "$ext" = pic ] && peer_ext=pict
  read -r -a our_args <<<"$ours"
  read -r -a peer_args <<<"$peer"
  tag=${name// /-}
  out_ours="$work/ours-$tag.$ext" out_im="$work/im-$tag.$peer_ext" out_gm="$work/gm-$tag.$peer_ext"
  out_vips="$work/vips-$tag.$peer_ext"
  vips_cmd=${vips_cmd//SRC/$src}
  vips_cmd=${vips_cmd//OUT/$out_vips}
  read -r -a vips_args <<<"$vips_cmd"

  rm -f "$out_ours" "$out_im" "$out_gm" "$out_vips"
  read -r t_ours m_ours < <(measure "$qorvinel" convert "${our_args[@]}" "$src" -o "$out_ours")
  read -r t_im m_im < <(measure convert "$src" "${peer_args[@]}" "$out_im")
  read -r t_gm m_gm < <(measure gm convert "$src" "${peer_args[@]}" "$out_gm")
  read -r t_vips m_vips < <(measure vips "${vips_args[@]}")
  s_ours=$(size_of "$out_ours") s_im=$(size_of "$out_im") s_gm=$(size_of "$out_gm") s_vips=$(size_of "$out_vips")
  [ "$s_vips" -gt 0 ] || t_vips=0 m_vips=0

  verdict=$(awk -v t="$t_ours" -v ti="$t_im" -v tv="$t_vips" -v m="$m_ours" -v mi="$m_im" -v s="$s_ours" -v si="$s_im" \
    -v png="$([ "$ext" = png ] && echo 1 || echo 0)" \
    'BEGIN { r = "";
             if (t > 0.5 * ti) r = r " time-vs-IM"; if (m > 0.6 * mi) r = r " memory";
             if (png && tv > 0 && t > tv) r = r " time-vs-vips"; if (png && s > 1.03 * si) r = r " size";
             print (r == "" ? "meets" : "misses:" r) }')
  printf '%-14s | %s | %s | %s | %s | %6s %6s   | %6s  | %s\n' "$name" \
    "$(cell "$t_ours" "$m_ours" "$s_ours")" "$(cell "$t_im" "$m_im" "$s_im")" "$(cell "$t_gm" "$m_gm" "$s_gm")" \
    "$(cell "$t_vips" "$m_vips" "$s_vips")" \
    "$(ratio "$t_ours" "$t_im")" "$(ratio "$m_ours" "$m_im")" "$(ratio "$t_ours" "$t_vips")" "$verdict"
done
echo
for tag in PNG PNG-screenshot; do
  echo "$tag size ours/ImageMagick: $(ratio "$(size_of "$work/ours-$tag.png")" "$(size_of "$work/im-$tag.png")"), ours/libvips: $(ratio "$(size_of "$work/ours-$tag.png")" "$(size_of "$work/vips-$tag.png")")"
done
fi

[ "$what" != files ] || exit 0
source "$root/bench/convert/bench_folder.sh"
