#!/usr/bin/env bash
# Builds the Debian package dist/qorvinel_<version>_<arch>.deb: a release build
# of its own in build-deb/ (Debian's compiler and hardening flags, no tests),
# installed under /usr into a staging tree, the program stripped, the library
# dependencies computed by dpkg-shlibdeps and the control file written by
# dpkg-gencontrol from packaging/deb/control.in.
#   scripts/package-deb.sh [BUILD_DIR]
# Environment: QORV_DEB_MAINTAINER ("Name <address>") overrides the maintainer,
# which is otherwise the build's QORV_AUTHOR_EMAIL under the project's name.
# Needs dpkg-dev (dpkg-shlibdeps, dpkg-gencontrol, dpkg-buildflags) and binutils.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${1:-$here/build-deb}
source "$here/scripts/compiler-cache.sh"

# Debian's flags, with every hardening feature. The program finds its
# libraries in the system's folders: no run path (Qt's project set-up would
# add $ORIGIN ones).
source "$here/scripts/debian-flags.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQORV_TESTS=OFF "${compiler_cache[@]}" \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_RPATH=ON \
  "${debian_flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
homepage=$(cache_value QORV_MAKER_URL)
maintainer=${QORV_DEB_MAINTAINER:-"Qorvinel developers <$(cache_value QORV_AUTHOR_EMAIL)>"}
arch=$(dpkg --print-architecture)
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }

# File times in the package, and the changelog's date, are those of the
# commit built, so that two runs on one commit give the same package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
commit=$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)

# The staging tree sits where Debian's tools expect a package's files:
# debian/<package> under a working folder that holds debian/control.
work=$build/deb
stage=$work/debian/qorvinel
rm -rf "$work"
mkdir -p "$stage/DEBIAN"
DESTDIR=$stage cmake --install "$build" >/dev/null
# As dh_strip does: symbols and the compiler's notes go, the dynamic symbol
# table stays.
# The text reader's engine, a module the program opens from its own
# library folder, goes the same way.
module=$(find "$stage/usr/lib" -name 'libqorvinel-ocr.so')
[ -n "$module" ] || { echo "no text reader module under $stage/usr/lib" >&2; exit 1; }
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage/usr/bin/qorvinel" "$module"
gzip -9n "$stage"/usr/share/man/man1/*.1

doc=$stage/usr/share/doc/qorvinel
install -Dm644 packaging/deb/copyright "$doc/copyright"
# The version carries no Debian revision, so this is a native package: its
# changelog is changelog.gz, in the Debian format.
cat >"$work/debian/changelog" <<EOF
qorvinel ($version) unstable; urgency=medium

  * Qorvinel $version, built from commit $commit.

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
EOF
gzip -9n <"$work/debian/changelog" >"$doc/changelog.gz"

sed -e "s|@MAINTAINER@|$maintainer|" -e "s|@HOMEPAGE@|$homepage|" packaging/deb/control.in >"$work/debian/control"

# The packaging tree is root's whatever the umask of the build was.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/qorvinel"

(
  cd "$work"
  dpkg-shlibdeps -Tdebian/substvars -edebian/qorvinel/usr/bin/qorvinel -e"${module#"$work"/}"
  dpkg-gencontrol -pqorvinel -cdebian/control -ldebian/changelog -Tdebian/substvars -fdebian/files \
    -Pdebian/qorvinel
)
(cd "$stage" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$here/dist"
deb=$here/dist/qorvinel_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
dpkg-deb --field "$deb" Depends Recommends
