# Sourced by build-windows.sh (and its test): prebuilt Windows prefixes from a
# seed folder instead of a build from source. Needs $seed and a note function.

# from_seed PREFIX: unpacks $seed/<name of PREFIX>.tar.zst into PREFIX. The
# archive must pass zstd's own check and hold that one folder and nothing
# beside it (no absolute paths, no "..", no link leading out of it), since
# whatever it holds is linked into the program. Anything else is reported and
# answered with a build from source (status 1).
from_seed() {
  local prefix=$1 name archive tmp cache
  cache=$(dirname "$prefix")
  name=$(basename "$prefix")
  archive=$seed/$name.tar.zst
  if [ ! -f "$archive" ]; then
    note "no $name.tar.zst in the seed folder $seed: building from source"
    return 1
  fi
  if ! zstd -q -t "$archive" 2>/dev/null; then
    note "seed archive $archive is damaged (zstd -t): building from source"
    return 1
  fi
  if ! tar --zstd -tvf "$archive" | python3 -c '
import sys
name = sys.argv[1]
bad = 0
for line in sys.stdin:
    fields = line.rstrip("\n").split(None, 5)
    kind, path = line[0], fields[5] if len(fields) > 5 else ""
    target = None
    if kind in "lh" and " -> " in path:
        path, target = path.split(" -> ", 1)
    elif kind == "h" and " link to " in path:
        path, target = path.split(" link to ", 1)
    parts = path.rstrip("/").split("/")
    if path.startswith("/") or ".." in parts or parts[0] != name or kind not in "-dlh":
        bad += 1
    elif target is not None and kind == "l":
        depth = len(parts) - 1
        for part in target.split("/"):
            depth += -1 if part == ".." else (0 if part in ("", ".") else 1)
            if depth < 1:
                break
        if target.startswith("/") or depth < 1:
            bad += 1
    elif target is not None:
        tparts = target.rstrip("/").split("/")
        if target.startswith("/") or ".." in tparts or tparts[0] != name:
            bad += 1
sys.exit(1 if bad else 0)
' "$name"; then
    note "seed archive $archive holds more than the folder $name: building from source"
    return 1
  fi
  tmp=$(mktemp -d "$cache/seed.XXXXXX")
  if ! tar --zstd -xf "$archive" -C "$tmp" --no-same-owner || [ ! -d "$tmp/$name" ]; then
    rm -rf "$tmp"
    note "seed archive $archive did not unpack: building from source"
    return 1
  fi
  mv "$tmp/$name" "$prefix"
  rm -rf "$tmp"
}
