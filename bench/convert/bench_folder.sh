# The folder rows of bench_convert.sh (sourced by it: $root, $qorvinel,
# $runs, $work, ratio and median come from there). 20 desktop screenshots,
# 3840x2160 BMP, each drawn by make_screenshot.py over another wallpaper,
# converted into an empty folder by each tool in turn, run after run, so
# that a drift of the machine's speed reaches every tool alike. Wall time
# of the whole folder, median of the runs.

shots="$work/folder"
mkdir -p "$shots"
mapfile -t wallpapers < <(ls /usr/share/backgrounds/mate/*/* | sort | head -20)
for i in "${!wallpapers[@]}"; do
  shot=$(printf '%s/shot-%02d.bmp' "$shots" $((i + 1)))
  [ -f "$shot" ] || /usr/bin/python3 "$root/bench/convert/make_screenshot.py" "${wallpapers[$i]}" "$shot"
done
count=$(ls "$shots"/*.bmp | wc -l)
cores=$(nproc)
out="$work/folder-out"
echo
echo "folder: $count screenshots 3840x2160 BMP, $(du -sm "$shots" | cut -f1) MB; $cores cores ($(taskset -pc $$ | sed 's/.*: //')); $runs runs each; load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "$(parallel --version | head -1)"

# tool | PNG command | JPG command; OUT stands for the empty output folder,
# SRC (parallel) for one source, and the sources follow every other command.
jpg_im='-quality 100 -sampling-factor 1x1 -define jpeg:optimize-coding=true'
jpg_vips='[Q=100,optimize_coding,subsample_mode=off]'
tools=("ours|$qorvinel convert --to png -d OUT|$qorvinel convert --to jpg -d OUT")
[ -z "${BEFORE:-}" ] || tools+=("before|$BEFORE convert --to png -d OUT|$BEFORE convert --to jpg -d OUT")
tools+=(
  "mogrify|mogrify -path OUT -format png|mogrify -path OUT -format jpg $jpg_im"
  "vips|for|for"
  "parallel vips|parallel -j$cores vips copy {} OUT/{/.}.png :::|parallel -j$cores vips copy {} OUT/{/.}.jpg$jpg_vips :::"
)

# Runs one tool over the folder into an empty OUT; prints its wall seconds.
run_tool() {
  local command=$1
  rm -rf "$out" && mkdir -p "$out"
  if [ "$command" = for ]; then
    # vips converts one file a call: one after another, as a script would.
    local ext=$2
    /usr/bin/time -f '%e' -o "$work/time.txt" bash -c '
      for f in "$2"/*.bmp; do b=${f##*/}; vips copy "$f" "$3/${b%.bmp}.$1$4" || exit 1; done' _ \
      "$ext" "$shots" "$out" "$([ "$ext" = jpg ] && echo "$jpg_vips")" >/dev/null 2>&1 || echo "vips failed" >&2
  else
    local argv
    read -r -a argv <<<"${command//OUT/$out}"
    /usr/bin/time -f '%e' -o "$work/time.txt" "${argv[@]}" "$shots"/*.bmp >/dev/null 2>&1 || echo "failed: $command" >&2
  fi
  local written
  written=$(ls "$out" | wc -l)
  [ "$written" -eq "$count" ] || echo "$command wrote $written of $count files" >&2
  tail -1 "$work/time.txt"
}

header=$(printf '%-6s |' target)
for tool in "${tools[@]}"; do header+=$(printf ' %9s' "${tool%%|*}" | sed 's/parallel vips/ par.vips/'); done
echo
echo "$header | ours/mogrify /parallel /before | goals (<=0.25 x mogrify png, <=0.4 x jpg; < parallel vips)"
for target in png jpg; do
  declare -A times=()
  for ((r = 0; r < runs; r++)); do
    for tool in "${tools[@]}"; do
      IFS='|' read -r name png_cmd jpg_cmd <<<"$tool"
      cmd=$([ $target = png ] && echo "$png_cmd" || echo "$jpg_cmd")
      times[$name]+="$(run_tool "$cmd" $target) "
    done
  done
  declare -A med=()
  for tool in "${tools[@]}"; do
    name=${tool%%|*}
    med[$name]=$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median)
  done
  goal=$([ $target = png ] && echo 0.25 || echo 0.4)
  verdict=$(awk -v t="${med[ours]}" -v m="${med[mogrify]}" -v p="${med[parallel vips]}" -v g="$goal" \
    'BEGIN { r = ""; if (t > g * m) r = r " time-vs-mogrify"; if (t >= p) r = r " time-vs-parallel-vips";
             print (r == "" ? "meets" : "misses:" r) }')
  row=$(printf '%-6s |' "$target")
  for tool in "${tools[@]}"; do row+=$(printf ' %8ss' "${med[${tool%%|*}]}"); done
  row+=$(printf ' | %12s %9s %7s | %s' "$(ratio "${med[ours]}" "${med[mogrify]}")" \
    "$(ratio "${med[ours]}" "${med[parallel vips]}")" "$(ratio "${med[ours]}" "${med[before]:-0}")" "$verdict")
  echo "$row"
  for tool in "${tools[@]}"; do echo "    ${tool%%|*}: ${times[${tool%%|*}]}"; done
  unset times med
done
echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the end"
