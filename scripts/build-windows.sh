#!/usr/bin/env bash
# Cross-builds Qorvinel for 64-bit Windows and writes dist/qorvinel-windows-x64.zip.
#
# Qt and the image libraries have no MinGW packages in Debian, so they are
# built here from Debian's own source packages (Debian's patches applied).
# Each one is installed into a prefix under ~/.cache/qorvinel/ whose name
# carries the source version and a hash of the flags and compiler, so a
# second run on the same machine goes straight to building the program.
#
#   bash scripts/build-windows.sh [build dir]     (default: build-windows)
#
# QORV_WIN_CACHE overrides the cache folder, QORV_WIN_JOBS the parallelism.
# QORV_WIN_SEED names a folder of prebuilt prefixes, each packed as
# <prefix name>.tar.zst: a prefix missing from the cache is unpacked from
# there when its archive is sound, and built from source otherwise.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-windows}
cache=${QORV_WIN_CACHE:-$HOME/.cache/qorvinel}
jobs=${QORV_WIN_JOBS:-$(nproc)}
seed=${QORV_WIN_SEED:-}
toolchain=$root/cmake/mingw-w64.cmake
triplet=x86_64-w64-mingw32
mkdir -p "$cache"

bash "$root/scripts/deps.sh" windows

note() { printf '[build-windows] %s\n' "$*" >&2; }
source "$root/scripts/windows-seed.sh"

# Timings of the stages that ran, reported at the end.
timings=()

# ---------------------------------------------------------------------------
# Debian source packages, fetched through apt with a private list that repeats
# the system's own Debian entries as deb-src: the system's apt configuration
# stays untouched and no mirror is written down here.
apt_private=$cache/apt
private_apt() {
  apt-get -o Dir::Etc::sourcelist="$apt_private/sources.list" \
          -o Dir::Etc::sourceparts="$apt_private/sources.list.d" \
          -o Dir::State::Lists="$apt_private/lists" \
          -o Dir::Cache="$apt_private/cache" \
          -o Acquire::Retries=3 -o APT::Sandbox::User=root "$@"
}

prepare_private_apt() {
  [ -f "$apt_private/updated" ] && return
  rm -rf "$apt_private"
  mkdir -p "$apt_private/sources.list.d" "$apt_private/lists/partial" "$apt_private/cache/archives/partial"
  python3 - "$apt_private" <<'PY'
import glob, os, re, sys
out = sys.argv[1]
# One-line format: every "deb" line of a Debian archive becomes "deb-src".
lines = []
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    if not os.path.exists(path):
        continue
    for line in open(path):
        line = line.strip()
        if line.startswith("deb ") and "/debian" in line:
            lines.append("deb-src" + line[3:])
open(os.path.join(out, "sources.list"), "w").write("\n".join(lines) + "\n")
# deb822 format: stanzas of type deb on a Debian archive, retyped deb-src.
n = 0
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in re.split(r"\n\s*\n", open(path).read()):
        fields = dict(re.findall(r"^([A-Za-z-]+):\s*(.*)$", stanza, re.M))
        if "deb" not in fields.get("Types", "").split():
            continue
        if not re.search(r"/debian(-security)?/?(\s|$)", fields.get("URIs", "") + " "):
            continue
        body = re.sub(r"^Types:.*$", "Types: deb-src", stanza.strip(), flags=re.M)
        n += 1
        open(os.path.join(out, "sources.list.d", f"debian-src-{n}.sources"), "w").write(body + "\n")
PY
  if ! grep -qs . "$apt_private/sources.list" && [ -z "$(ls "$apt_private/sources.list.d")" ]; then
    echo "no Debian archive found in the system's apt sources" >&2
    exit 1
  fi
  note "reading Debian's source index"
  private_apt -qq update
  touch "$apt_private/updated"
}

# fetch_source PACKAGE VERSION DEST: unpacks the patched source tree into DEST.
fetch_source() {
  local pkg=$1 version=$2 dest=$3 dl
  [ -f "$dest/.unpacked" ] && return
  prepare_private_apt
  dl=$(mktemp -d "$cache/dl.XXXXXX")
  note "fetching source $pkg $version"
  (cd "$dl" && private_apt -qq source --download-only "$pkg=$version") ||
    { rm -rf "$dl"; echo "could not fetch the source package $pkg $version" >&2; exit 1; }
  rm -rf "$dest"
  # (extracted inside the download folder: dpkg-source copies the upstream
  # tarball next to the tree it makes)
  dpkg-source --no-check -x "$dl"/*.dsc "$dl/tree" >/dev/null
  mv "$dl/tree" "$dest"
  rm -rf "$dl"
  touch "$dest/.unpacked"
}

# The licence texts of a source tree, kept with what was built from it.
keep_licences() { # SOURCE DEST
  mkdir -p "$2"
  cp "$1"/debian/copyright "$2/copyright"
  local f
  for f in "$1"/LICENSE* "$1"/COPYING* "$1"/LICENSES/*; do
    [ -f "$f" ] && cp "$f" "$2/"
  done
  return 0
}

# key FLAGS...: short hash of the flags and the cross compiler's version.
key() { { printf '%s\n' "$@"; $triplet-gcc-posix --version | head -1; } | sha256sum | cut -c1-10; }

# cached NAME PREFIX BUILDER [ARGS...]: unless PREFIX exists, runs
# BUILDER OUT BUILD ARGS... with its output in $cache/build/NAME.log, to
# install into OUT using the build folder BUILD, and then moves OUT into
# place as PREFIX. A failed or cut-short run leaves no PREFIX behind, but
# keeps its build folder: the next run carries on where it stopped (Qt alone
# is a quarter of an hour on two idle cores).
cached() {
  local name=$1 prefix=$2 builder=$3 t0=$SECONDS log=$cache/build/$1.log
  if [ -d "$prefix" ]; then
    note "$name from the cache: $prefix"
    return
  fi
  if [ -n "$seed" ] && from_seed "$prefix"; then
    note "$name from the seed folder: $seed/$(basename "$prefix").tar.zst"
    timings+=("$name (seed): $((SECONDS - t0)) s")
    return
  fi
  rm -rf "$prefix.tmp"
  note "building $name for Windows"
  # In a child of its own, so that `set -e` stops the builder at its first
  # failing step (it would not inside an `if` or a `||` list).
  "$builder" "$prefix.tmp" "$cache/build/$name" "${@:4}" >"$log" 2>&1 &
  if ! wait $!; then
    tail -40 "$log" >&2
    echo "building $name failed; the whole log: $log" >&2
    exit 1
  fi
  mv "$prefix.tmp" "$prefix"
  rm -rf "$cache/build/$name"
  timings+=("$name: $((SECONDS - t0)) s")
}

# srcdir PACKAGE VERSION: where a source package is unpacked (no epoch colon).
srcdir() { echo "$cache/src/$1-${2#*:}"; }

# ---------------------------------------------------------------------------
# Qt 6 (Core, Gui, Widgets, Test, the Windows platform plugin and style).
qt_version=6.4.2+dfsg-10
qt_flags=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  # no OpenGL at all: with only FEATURE_opengl off the platform plugin still
  # wants the static GL context
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_testlib=ON
  # the source package carries no Wintab headers
  -DFEATURE_tabletevent=OFF
  # GDI fonts; DirectWrite 3 without Direct2D does not link
  -DFEATURE_freetype=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_png=ON -DFEATURE_jpeg=ON -DFEATURE_gif=ON -DFEATURE_ico=ON
  # Widgets and documents the program never shows: about a tenth of Qt's
  # sources, on the longest path of a first test run
  -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF
  -DFEATURE_datetimeedit=OFF -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF
  -DFEATURE_undogroup=OFF -DFEATURE_undoview=OFF -DFEATURE_colordialog=OFF
  -DFEATURE_fontdialog=OFF -DFEATURE_wizard=OFF -DFEATURE_columnview=OFF -DFEATURE_dial=OFF
  -DFEATURE_lcdnumber=OFF -DFEATURE_splashscreen=OFF -DFEATURE_keysequenceedit=OFF
  -DFEATURE_fontcombobox=OFF -DFEATURE_pdf=OFF -DFEATURE_textodfwriter=OFF
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
)
qt_prefix=$cache/qt-$qt_version-$(key "${qt_flags[@]}")

build_qt() { # OUT BUILD
  local src
  src=$(srcdir qt6-base "$qt_version")
  fetch_source qt6-base "$qt_version" "$src"
  cmake -G Ninja -S "$src" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$1" "${qt_flags[@]}"
  ninja -C "$2" -j"$jobs"
  cmake --install "$2"
  keep_licences "$src" "$1/licenses/qt"
}
mkdir -p "$cache/src" "$cache/build"
cached qt6-base "$qt_prefix" build_qt

# ---------------------------------------------------------------------------
# The image libraries the converter and Qt's extra image formats use. Each is
# built from its Debian source package into a prefix of its own; a prefix's
# name carries the prefixes it was built against, so a rebuilt dependency
# rebuilds what uses it.
prefixes=()   # every library prefix, in build order

build_with_cmake() { # OUT BUILD NAME PACKAGE VERSION CMAKE-FLAGS...
  local src semi
  src=$(srcdir "$4" "$5")
  fetch_source "$4" "$5" "$src"
  semi=$(IFS=';'; echo "${prefixes[*]}")
  cmake -G Ninja -S "$src" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQORV_WIN_PREFIXES="$semi" -DCMAKE_PREFIX_PATH="$semi" \
    -DCMAKE_INSTALL_PREFIX="$1" -DCMAKE_BUILD_TYPE=Release "${@:6}"
  ninja -C "$2" -j"$jobs"
  cmake --install "$2"
  keep_licences "$src" "$1/licenses/$3"
}

cmake_library() { # NAME PACKAGE VERSION CMAKE-FLAGS...
  local prefix=$cache/$1-${3#*:}-$(key "${@:4}" "${prefixes[@]}")
  cached "$1" "$prefix" build_with_cmake "$@"
  prefixes+=("$prefix")
}

jpeg_version=1:2.1.5-2
deflate_version=1.14-1
# +deb12u5 is listed in the security index but its source is not offered here
tiff_version=4.5.0-6+deb12u4
webp_version=1.2.4-0.2+deb12u1
imageformats_version=6.4.2-1

# libjpeg-turbo: the libjpeg API only, with its SIMD code (nasm).
cmake_library jpeg libjpeg-turbo "$jpeg_version" \
  -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DWITH_JPEG8=OFF

# libdeflate 1.14 builds with its own makefile, which knows MinGW.
build_deflate() { # OUT BUILD
  local src
  src=$(srcdir libdeflate "$deflate_version")
  fetch_source libdeflate "$deflate_version" "$src"
  rm -rf "$2"
  cp -a "$src" "$2"
  make -C "$2" -j"$jobs" CC=$triplet-gcc-posix AR=$triplet-ar libdeflate.dll libdeflatestatic.lib
  mkdir -p "$1"/{bin,lib,include}
  cp "$2/libdeflate.dll" "$1/bin/"
  cp "$2/libdeflate.lib" "$1/lib/libdeflate.dll.a"
  cp "$2/libdeflate.h" "$1/include/"
  keep_licences "$src" "$1/licenses/deflate"
}
deflate_prefix=$cache/deflate-$deflate_version-$(key deflate-make)
cached deflate "$deflate_prefix" build_deflate
prefixes+=("$deflate_prefix")

# libtiff with the codecs that matter for pictures: zlib, libdeflate, JPEG;
# LZW and PackBits are built in.
cmake_library tiff tiff "$tiff_version" \
  -DBUILD_SHARED_LIBS=ON -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
  -Dcxx=OFF -Dzlib=ON -Dlibdeflate=ON -Djpeg=ON -Dold-jpeg=ON -Djpeg12=OFF \
  -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF -Dpixarlog=ON

# libwebp (Debian's copy carries the fix for the Huffman table overflow).
cmake_library webp libwebp "$webp_version" \
  -DBUILD_SHARED_LIBS=ON -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
  -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
  -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON

# Qt's extra image formats (TIFF, WebP, TGA, ICNS, WBMP) against the
# libraries above instead of the copies bundled in the source.
# WebP is found as plain libraries: its CMake package brings a Threads::Threads
# target of its own into a subfolder, which Qt's build then fails to make
# global ("not built in this directory").
imageformats_flags=(-DCMAKE_BUILD_TYPE=Release -DFEATURE_system_tiff=ON -DFEATURE_system_webp=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_WebP=ON
  -DFEATURE_jasper=OFF -DFEATURE_mng=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)
build_imageformats() { # OUT BUILD
  local src semi
  src=$(srcdir qt6-imageformats "$imageformats_version")
  fetch_source qt6-imageformats "$imageformats_version" "$src"
  semi=$(IFS=';'; echo "${prefixes[*]}")
  "$qt_prefix/bin/qt-cmake" -G Ninja -S "$src" -B "$2" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
    -DQORV_WIN_PREFIXES="$semi" -DCMAKE_PREFIX_PATH="$semi" \
    -DCMAKE_INSTALL_PREFIX="$1" "${imageformats_flags[@]}"
  ninja -C "$2" -j"$jobs"
  cmake --install "$2"
  keep_licences "$src" "$1/licenses/qt-imageformats"
}
imageformats_prefix=$cache/qt-imageformats-$imageformats_version-$(key "${imageformats_flags[@]}" "$qt_prefix" "${prefixes[@]}")
cached qt-imageformats "$imageformats_prefix" build_imageformats

# ---------------------------------------------------------------------------
# The text reader: Leptonica and Tesseract, each in a prefix of its own. The
# program hands them pixels from memory, so Leptonica needs none of its image
# file libraries, and Tesseract only its library: no training tools, no
# viewer, no downloads or archives, no legacy engine (the language data is
# the LSTM kind). These two names carry only versions and flags, never a
# path of this machine, so a seed folder serves them to any cache folder.
leptonica_version=1.82.0-3
leptonica_flags=(-DBUILD_SHARED_LIBS=ON -DBUILD_PROG=OFF -DSW_BUILD=OFF
  -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
  webp-headers-in-source)
build_leptonica() { # OUT BUILD
  local src
  src=$(srcdir leptonlib "$leptonica_version")
  fetch_source leptonlib "$leptonica_version" "$src"
  # Its build looks for WebP's headers even without WebP and adds what it
  # did not find to the include path, which CMake refuses: pointed at its
  # own source folder, the search finds nothing and adds nothing new. (The
  # word webp-headers-in-source among the flags stands for this in the hash.)
  cmake -G Ninja -S "$src" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$1" -DCMAKE_BUILD_TYPE=Release "${leptonica_flags[@]:0:${#leptonica_flags[@]}-1}" \
    -DWEBP_INCLUDE_DIR="$src/src" -DWEBPMUX_INCLUDE_DIR="$src/src"
  ninja -C "$2" -j"$jobs"
  cmake --install "$2"
  # Its package file names the folder it was installed into; the prefix is
  # moved into place afterwards (and may come from a seed folder), so the
  # file finds its headers from where it lies instead.
  sed -i "s|$1/|\${CMAKE_CURRENT_LIST_DIR}/../../../|g" "$1/lib/cmake/leptonica/LeptonicaConfig.cmake"
  ! grep -rq "$1" "$1/lib/cmake"
  keep_licences "$src" "$1/licenses/leptonica"
}
leptonica_prefix=$cache/leptonica-$leptonica_version-$(key "${leptonica_flags[@]}")
cached leptonica "$leptonica_prefix" build_leptonica

tesseract_version=5.3.0-2
tesseract_flags=(-DBUILD_SHARED_LIBS=ON -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF -DGRAPHICS_DISABLED=ON
  -DDISABLED_LEGACY_ENGINE=ON -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON -DSW_BUILD=OFF
  -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
  -DOPENMP_BUILD=OFF -DENABLE_LTO=OFF -DINSTALL_CONFIGS=OFF)
build_tesseract() { # OUT BUILD
  local src
  src=$(srcdir tesseract "$tesseract_version")
  fetch_source tesseract "$tesseract_version" "$src"
  # It asks for Windows' socket library as "Ws2_32"; MinGW's file is
  # libws2_32.a, and Linux file names are case-sensitive.
  mkdir -p "$2/mingw-names"
  ln -sf "/usr/$triplet/lib/libws2_32.a" "$2/mingw-names/libWs2_32.a"
  cmake -G Ninja -S "$src" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$leptonica_prefix" -DLeptonica_DIR="$leptonica_prefix/lib/cmake/leptonica" \
    -DCMAKE_SHARED_LINKER_FLAGS="-L$2/mingw-names" -DCMAKE_EXE_LINKER_FLAGS="-L$2/mingw-names" \
    -DCMAKE_INSTALL_PREFIX="$1" -DCMAKE_BUILD_TYPE=Release "${tesseract_flags[@]}"
  ninja -C "$2" -j"$jobs"
  cmake --install "$2"
  keep_licences "$src" "$1/licenses/tesseract"
}
# Built against the Leptonica above: its name, not its path, goes into the hash.
tesseract_prefix=$cache/tesseract-$tesseract_version-$(key "${tesseract_flags[@]}" "$(basename "$leptonica_prefix")")
cached tesseract "$tesseract_prefix" build_tesseract
prefixes+=("$leptonica_prefix" "$tesseract_prefix")

# ---------------------------------------------------------------------------
# The program itself.
t0=$SECONDS
semi=$(IFS=';'; echo "${prefixes[*]}")
# Qt and the libraries above are cached whole; only the program goes through
# the compiler cache.
source "$root/scripts/compiler-cache.sh"
cmake -G Ninja -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DQORV_WIN_PREFIXES="$semi" -DCMAKE_PREFIX_PATH="$semi" \
  -DCMAKE_BUILD_TYPE=Release -DQORV_TESTS=OFF "${compiler_cache[@]}" >/dev/null
cmake --build "$build" -j"$jobs" >&2
timings+=("Qorvinel: $((SECONDS - t0)) s")

# ---------------------------------------------------------------------------
# The folder a Windows user unpacks: the program, every DLL it loads (found
# from the import tables, so nothing is listed by hand), Qt's plugins, the
# skin, the licence texts and a short README.
stage=$build/qorvinel
rm -rf "$stage"
mkdir -p "$stage"/{platforms,styles,imageformats,licenses}
# (The text reader's engine is a module the program opens when it first
# reads: beside it, as Windows looks for it.)
cp "$build/qorvinel.exe" "$build/qorvinel-ocr.dll" "$stage/"
cp -r "$root/skin" "$stage/skin"
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt_prefix"/plugins/imageformats/*.dll "$imageformats_prefix"/plugins/imageformats/*.dll "$stage/imageformats/"
# Qt's own dialogs in Chinese, like the rest of the interface: the message
# catalogues are the same on every system (qt6-translations-l10n).
mkdir -p "$stage/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
# Qt looks for its plugins and catalogues relative to this folder, not to
# where Qt was built.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$stage/qt.conf"
# The text reader's language data, found in "tessdata" beside the program:
# Debian's Simplified Chinese and English (the same files on every system).
mkdir -p "$stage/tessdata"
cp /usr/share/tesseract-ocr/5/tessdata/chi_sim.traineddata /usr/share/tesseract-ocr/5/tessdata/eng.traineddata \
  "$stage/tessdata/"

dll_dirs=("$qt_prefix/bin")
for p in "${prefixes[@]}"; do dll_dirs+=("$p/bin"); done
dll_dirs+=(/usr/$triplet/lib "$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")")
find_dll() {
  local d
  for d in "${dll_dirs[@]}"; do
    [ -f "$d/$1" ] && { echo "$d/$1"; return; }
  done
  return 0   # not ours: a DLL of Windows itself
}
# Follows import tables until every DLL that is not part of Windows is there.
queue=("$stage"/qorvinel.exe "$stage"/qorvinel-ocr.dll "$stage"/*/*.dll)
while ((${#queue[@]})); do
  f=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r name; do
    [ -e "$stage/$name" ] && continue
    found=$(find_dll "$name")
    [ -n "$found" ] || continue   # a Windows system DLL
    cp "$found" "$stage/$name"
    queue+=("$stage/$name")
  done < <($triplet-objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
$triplet-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll

# Licences: Qt and the image libraries are LGPL or permissive shared
# libraries; the compiler's runtime libraries carry GCC's runtime exception.
for p in "$qt_prefix" "${prefixes[@]}" "$imageformats_prefix"; do cp -r "$p"/licenses/* "$stage/licenses/"; done
cp /usr/share/common-licenses/LGPL-3 /usr/share/common-licenses/GPL-3 "$stage/licenses/"
# Qorvinel's own: the GPL, version 3 or later (the installer's licence page).
mkdir -p "$stage/licenses/qorvinel"
cp "$root/LICENSE" "$stage/licenses/qorvinel/COPYING.txt"
mkdir -p "$stage/licenses/mingw-w64-runtime"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-runtime/winpthreads-copyright" 2>/dev/null || true
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/mingw-w64-runtime/gcc-copyright" 2>/dev/null || true
for lang in chi-sim eng; do
  mkdir -p "$stage/licenses/tesseract-ocr-$lang"
  cp /usr/share/doc/tesseract-ocr-$lang/copyright "$stage/licenses/tesseract-ocr-$lang/copyright"
done
mkdir -p "$stage/licenses/zlib"
cp /usr/share/doc/libz-mingw-w64/copyright "$stage/licenses/zlib/copyright"
cp "$root/resources/windows-readme.txt" "$stage/README.txt"

mkdir -p "$root/dist"
zip_file=$root/dist/qorvinel-windows-x64.zip
rm -f "$zip_file"
(cd "$build" && zip -qr9 "$zip_file" qorvinel)
note "wrote $zip_file ($(du -k "$zip_file" | cut -f1) KiB)"

printf '[build-windows] %s\n' "${timings[@]}" >&2
