#!/usr/bin/env bash
# A seed archive is taken only when it is sound and holds exactly the prefix it
# is named for; every other archive leaves the prefix unbuilt (status 1).
#   test_windows_seed.sh PATH/TO/windows-seed.sh
set -uo pipefail
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seed=$work/seed
cache=$work/cache
mkdir -p "$seed" "$cache"
note() { printf '%s\n' "$*" >>"$work/notes"; }
failures=0
name=lib-1.0-0123456789

# pack NAME DIR...: packs folders of $work/src into $seed/NAME.tar.zst.
pack() {
  local archive=$1
  shift
  tar --zstd -cf "$seed/$archive.tar.zst" -C "$work/src" "$@"
}
fresh_src() {
  rm -rf "$work/src" "$cache"/* "$seed"/*
  mkdir -p "$work/src/$name/lib" "$work/src/$name/bin"
  echo dll >"$work/src/$name/bin/lib.dll"
  ln -s ../bin/lib.dll "$work/src/$name/lib/lib.dll"
}
# expect CASE WANT: WANT is "taken" or "refused".
expect() {
  local what=$1 want=$2 got
  if from_seed "$cache/$name"; then got=taken; else got=refused; fi
  if [ "$got" = taken ] && ! cmp -s "$cache/$name/bin/lib.dll" <(echo dll); then got="taken, contents wrong"; fi
  if [ "$got" = refused ] && [ -e "$cache/$name" ]; then got="refused, but left $cache/$name"; fi
  if [ -n "$(find "$cache" -mindepth 1 -maxdepth 1 ! -name "$name")" ]; then got="$got, left $(ls "$cache")"; fi
  if [ "$got" = "$want" ]; then echo "ok: $what"; else echo "FAIL: $what: want $want, got $got"; failures=$((failures + 1)); fi
}

fresh_src; pack "$name" "$name"
expect "sound archive with an inner link" taken

fresh_src
expect "no archive" refused

fresh_src; pack "$name" "$name"
truncate -s -100 "$seed/$name.tar.zst"
expect "truncated archive" refused

fresh_src; mkdir "$work/src/other"; pack "$name" "$name" other
expect "a second folder beside the prefix" refused

fresh_src; mv "$work/src/$name" "$work/src/lib-1.0-ffffffffff"; pack "$name" lib-1.0-ffffffffff
expect "a prefix of another name" refused

fresh_src; ln -s ../../../etc "$work/src/$name/lib/escape"; pack "$name" "$name"
expect "a link leading out of the prefix" refused

fresh_src; ln -s /etc/passwd "$work/src/$name/lib/abs"; pack "$name" "$name"
expect "a link to an absolute path" refused

# (tar itself strips such names when it packs, so the entry is written by hand)
fresh_src; /usr/bin/python3 - "$work/src" "$name" <<'PY' | zstd -q >"$seed/$name.tar.zst"
import io, sys, tarfile
src, name = sys.argv[1], sys.argv[2]
with tarfile.open(fileobj=sys.stdout.buffer, mode="w|") as t:
    t.add(f"{src}/{name}", arcname=name)
    t.add(f"{src}/{name}/bin/lib.dll", arcname=f"{name}/../escaped.dll")
PY
expect "an entry through .." refused

fresh_src; pack "$name" "$name"
seed=$work/nowhere
expect "a seed folder that does not exist" refused
seed=$work/seed

if ((failures)); then exit 1; fi
