#!/usr/bin/env bash
# Builds the Windows installer dist/qorvinel-setup-x64.exe from the Windows zip
# (scripts/build-windows.sh) with NSIS: the zip's folder installed for the
# current user, a Start-menu shortcut, an uninstall entry, an uninstaller.
#
#   bash scripts/build-installer.sh [zip]    (default: dist/qorvinel-windows-x64.zip,
#                                             or $QORVINEL_WINDOWS_ZIP)
#
# QORVINEL_WINDOWS_SETUP overrides where the installer is written. Needs
# makensis (Debian package nsis) and unzip.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zip=${1:-${QORVINEL_WINDOWS_ZIP:-$root/dist/qorvinel-windows-x64.zip}}
out=${QORVINEL_WINDOWS_SETUP:-$root/dist/qorvinel-setup-x64.exe}
work=$root/build-installer

for tool in makensis unzip; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps.sh windows" >&2; exit 1; }
done
[ -f "$zip" ] || { echo "no Windows zip at $zip: run scripts/build-windows.sh first" >&2; exit 1; }
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")

version=$(sed -n 's/^project(qorvinel VERSION \([0-9]\+\.[0-9]\+\.[0-9]\+\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no x.y.z project version in CMakeLists.txt" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" -d "$work/unpacked"
src=$work/unpacked/qorvinel
for f in qorvinel.exe README.txt licenses; do
  [ -e "$src/$f" ] || { echo "the zip has no qorvinel/$f" >&2; exit 1; }
done

# Both file lists come from one walk of the folder, so the uninstaller deletes
# exactly the files the installer wrote, and then their folders, deepest
# first and only when empty (never a recursive delete: a folder the user
# installed into may hold files of their own).
#
# Names go into double-quoted NSIS strings, where "$" starts a variable; a
# double quote cannot be in a Windows file name.
if (cd "$src" && find . -name '*"*' | grep -q .); then
  echo 'the zip holds a name with a double quote' >&2
  exit 1
fi
if find "$src" ! -type f ! -type d | grep -q .; then
  echo "the zip holds something that is neither a file nor a folder" >&2
  exit 1
fi
instdir() { local s=${1//\$/\$\$}; printf '"$INSTDIR%s"' "${s:+\\$s}"; }
files=$work/files.nsh
unfiles=$work/unfiles.nsh
: >"$files"
: >"$unfiles"
while IFS= read -r -d '' dir; do
  rel=${dir#.}
  rel=${rel#/}
  win=${rel//\//\\}
  printf 'SetOutPath %s\n' "$(instdir "$win")" >>"$files"
  while IFS= read -r -d '' f; do
    name=${f#./}
    # (makensis reads the source path as it is: no variables there)
    printf 'File "%s"\n' "$src/${rel:+$rel/}$name" >>"$files"
    printf 'Delete %s\n' "$(instdir "${win:+$win\\}$name")" >>"$unfiles"
  done < <(cd "$src/$rel" && find . -maxdepth 1 -type f -print0 | LC_ALL=C sort -z)
done < <(cd "$src" && find . -type d -print0 | LC_ALL=C sort -z)
# Subfolders deepest first; $INSTDIR itself is the .nsi's to remove.
(cd "$src" && find . -mindepth 1 -type d -print0 | LC_ALL=C sort -rz) |
  while IFS= read -r -d '' dir; do
    rel=${dir#./}
    printf 'RMDir %s\n' "$(instdir "${rel//\//\\}")" >>"$unfiles"
  done

# The installed size for Settings: the files and the icon, in KiB rounded up
# (the uninstaller, made at install time, is a few dozen KiB more).
icon=$root/resources/qorvinel.ico
# The first page shows what the README says about fonts and licences (its
# other sections are about unpacking the zip).
python3 - "$src/README.txt" "$work/notes.txt" <<'PY'
import re, sys
text = open(sys.argv[1], encoding='utf-8').read().replace('\r\n', '\n')
# a section: a title line, a line of dashes under it, its text
sections = {m.group(1): m.group(0).strip() for m in re.finditer(r'^(.+)\n-+\n(?:(?!.+\n-+\n).*\n?)*', text, re.M)}
missing = [t for t in ('Fonts', 'Licences') if t not in sections]
if missing:
    sys.exit('README.txt has no section %s' % ', '.join(missing))
# (UTF-8 with a byte order mark, as NSIS wants it)
open(sys.argv[2], 'w', encoding='utf-8-sig', newline='\r\n').write(
    '\n\n'.join(sections[t] for t in ('Fonts', 'Licences')) + '\n')
PY

size_kb=$({ find "$src" -type f -printf '%s\n'; stat -c %s "$icon"; } | awk '{ n += $1 } END { print int((n + 1023) / 1024) }')
mkdir -p "$(dirname "$out")"
t0=$SECONDS
makensis -V2 -WX -INPUTCHARSET UTF8 \
  -DVERSION="$version" -DSOURCE="$src" -DNOTES="$work/notes.txt" -DLICENCE="$src/licenses/qorvinel/COPYING.txt" \
  -DFILES="$files" -DUNFILES="$unfiles" \
  -DSIZE_KB="$size_kb" -DICON="$icon" -DOUTFILE="$out" \
  "$root/packaging/windows/qorvinel.nsi"
printf '[build-installer] wrote %s (%s KiB, version %s, %s files) in %d s\n' "$out" \
  "$(du -k "$out" | cut -f1)" "$version" "$(grep -c '^File ' "$files")" $((SECONDS - t0)) >&2
