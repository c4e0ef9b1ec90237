#!/usr/bin/env bash
# Installs the Debian 12 packages one purpose needs, and only those:
#   scripts/deps.sh run      building and running Qorvinel (run.sh); a virtual
#                            desktop only where there is no display
#   scripts/deps.sh test     everything the tests, the Windows build and the
#                            benchmarks need as well (test.sh)
#   scripts/deps.sh windows  the Windows cross build alone (build-windows.sh,
#                            build-installer.sh)
# Idempotent: apt is asked only for packages that are not installed yet.
set -euo pipefail
purpose=${1:-test}

# Building the program: compiler, CMake, Qt and the libraries it links.
build=(
  cmake g++ ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  libxcb1-dev libxcb-shm0-dev libx11-xcb-dev libjpeg62-turbo-dev zlib1g-dev libtiff-dev libdeflate-dev
  # the screen of a Wayland desktop: the desktop portal's video streams
  libpipewire-0.3-dev
  # reading text out of a selection
  libtesseract-dev
)
# Running it: Qt's X11 platform plugin, its extra image formats (WebP, TIFF,
# ICNS… for the converter), Qt's Chinese texts and a Chinese font, since the
# interface is Chinese.
run=(
  qt6-qpa-plugins qt6-image-formats-plugins qt6-translations-l10n
  fonts-wqy-microhei fonts-dejavu-core
  # the text reader's language data: Simplified Chinese and English
  tesseract-ocr-chi-sim tesseract-ocr-eng
)
# A virtual desktop for running where there is no display: X server, window
# manager, tray host, and what run.sh uses to wait for the window and save a
# screenshot of it.
virtual_desktop=(xvfb openbox trayer xdotool x11-utils scrot)

# --- the rest is for tests, the Windows build and benchmarks --------------
test_x11=(
  # the end-to-end tests' desktop and its helpers
  xvfb openbox xdotool x11-utils x11-xserver-utils trayer xcompmgr xdg-utils dbus-x11
  # independent decoders and helpers used by tests and benchmarks
  imagemagick graphicsmagick netpbm python3 python3-xlib python3-pil
  python3-pyqt5 kimageformat-plugins mate-backgrounds procps
  # the screen-reader view of the running program
  at-spi2-core python3-pyatspi dbus
  # GLib's own start of a desktop entry, for the autostart entry's test
  python3-gi
  # TIFF test sources written by tiffcp
  libtiff-tools
  # libvips as a benchmark peer, pngcheck as a second opinion on our PNG files;
  # GNU parallel runs the peers over a folder on every core
  libvips-tools pngcheck parallel
  # GNU time: the benchmarks' wall times and peak memory of whole programs
  time
  # a two-monitor desktop (a real X server with the dummy video driver) and a
  # second clipboard client for the copy tests
  xserver-xorg-core xserver-xorg-video-dummy xclip
  # the text reader's command line, a benchmark peer
  tesseract-ocr
)
# Sanitizer builds and the fuzz harnesses.
test_sanitizers=(clang libclang-rt-14-dev)
# The compiler cache: the test run builds the program five ways in a fresh
# clone each time, and with the cache warm compiles only what changed.
test_cache=(ccache)
# Wayland test desktops: headless GNOME Shell with XWayland, PipeWire and the
# desktop portal (GNOME's backend); a native GTK 3 test window.
test_gnome=(
  gnome-shell mutter xwayland xdg-desktop-portal xdg-desktop-portal-gnome
  xdg-desktop-portal-gtk pipewire pipewire-bin wireplumber dbus-bin
  gnome-screenshot python3-dbus python3-gi python3-gi-cairo gir1.2-gtk-3.0
  # a scripted desktop portal on a private bus, for the exchanges with portals
  # newer than Debian's (the application registry of GNOME 48 and later)
  python3-dbusmock
)
# ... and KWin's virtual desktop with KDE's portal backend (global shortcuts);
# wayland-scanner and KDE's protocol files for the fake-input key client.
test_kwin=(
  kwin-wayland xdg-desktop-portal-kde qtwayland5 plasma-workspace
  qml-module-org-kde-kirigami2 qml-module-qtquick-controls2 qml-module-qtquick-layouts
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-org-kde-pipewire kde-spectacle
  plasma-wayland-protocols libwayland-dev
)
# ... and headless sway, the tiling desktop whose portal gives still pictures
# but no pointer position and no global shortcuts: the wlroots portal backend
# (its screenshots need GTK's backend above for the permission question),
# grim for the tests' screenshots; pointer and keys come from our own
# virtual-input client (libwayland-dev, wayland-scanner above). sway refuses
# root, so the harness runs it as an unprivileged user of its own (useradd,
# from passwd).
test_sway=(sway xdg-desktop-portal-wlr grim passwd)
# Windows: MinGW cross compilers and zlib for MinGW; dpkg-dev to unpack
# Debian's source packages of Qt and the libraries; the zip; NSIS for the
# installer.
windows=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev zip unzip nasm nsis
  # the language data shipped beside the program
  tesseract-ocr-chi-sim tesseract-ocr-eng
)
# Wine, to run the Windows build's tests.
test_wine=(wine64 fonts-wine)
# The Debian package: built with dpkg's tools, checked with lintian and the
# AppStream and desktop-entry validators.
test_package=(dpkg-dev lintian appstream desktop-file-utils)

install() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      missing+=("$p")
    fi
  done
  # A package named by two groups is asked for once.
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "run as root (or install these with sudo): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Several set-up scripts may run at once on one machine: wait for apt's
  # lock instead of failing on it.
  local apt=(apt-get -o DPkg::Lock::Timeout=1800 -o Acquire::Retries=3)
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

case "$purpose" in
  run)
    # xdpyinfo (x11-utils) tells whether a display answers; only where none
    # does is the virtual desktop installed.
    install "${build[@]}" "${run[@]}" x11-utils
    if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
      install "${virtual_desktop[@]}"
    fi
    ;;
  windows) install "${build[@]}" "${windows[@]}" ;;
  test)
    install "${build[@]}" "${run[@]}" "${virtual_desktop[@]}" "${test_x11[@]}" "${test_sanitizers[@]}" "${test_cache[@]}" \
      "${test_gnome[@]}" "${test_kwin[@]}" "${test_sway[@]}" "${windows[@]}" "${test_wine[@]}" "${test_package[@]}"
    ;;
  *) echo "usage: $0 run|test|windows" >&2; exit 2 ;;
esac
