#!/usr/bin/env bash
# Installs what building, running, testing and benchmarking need on Debian 12.
# Idempotent: apt is asked only for packages that are not installed yet.
set -euo pipefail

packages=(
  # build
  cmake g++ ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  libxcb1-dev libx11-xcb-dev libjpeg62-turbo-dev zlib1g-dev
  qt6-image-formats-plugins qt6-qpa-plugins qt6-translations-l10n
  # sanitizers and fuzzing
  clang libclang-rt-14-dev
  # fonts: the interface is Chinese
  fonts-wqy-microhei fonts-dejavu-core
  # a desktop for running and for end-to-end tests
  xvfb openbox xdotool x11-utils x11-xserver-utils trayer xcompmgr xdg-utils dbus-x11
  # independent decoders and helpers used by tests and benchmarks
  imagemagick graphicsmagick netpbm python3 python3-xlib python3-pil
  python3-pyqt5 kimageformat-plugins mate-backgrounds procps
  # screen-reader view of the running program for end-to-end checks
  at-spi2-core python3-pyatspi dbus
  # deep TIFF sources read through libtiff; tiffcp writes test sources
  libtiff-dev libtiff-tools
  # Wayland test desktops: headless GNOME Shell with XWayland, PipeWire and the
  # desktop portal (GNOME's backend); a native GTK 3 test window
  gnome-shell mutter xwayland xdg-desktop-portal xdg-desktop-portal-gnome
  xdg-desktop-portal-gtk pipewire pipewire-bin wireplumber dbus-bin
  gnome-screenshot python3-dbus python3-gi python3-gi-cairo gir1.2-gtk-3.0
  # ... and KWin's virtual desktop with KDE's portal backend (global shortcuts);
  # wayland-scanner and KDE's protocol files for the fake-input key client
  kwin-wayland xdg-desktop-portal-kde qtwayland5 plasma-workspace
  qml-module-org-kde-kirigami2 qml-module-qtquick-controls2 qml-module-qtquick-layouts
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-org-kde-pipewire kde-spectacle
  plasma-wayland-protocols libwayland-dev
  # the screen through the desktop portal on Wayland desktops (D-Bus + PipeWire)
  libpipewire-0.3-dev
  # Windows: MinGW cross compilers, zlib for MinGW, Wine to run the tests,
  # dpkg-dev for unpacking Debian source packages of Qt and the libraries
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine64 fonts-wine dpkg-dev zip unzip nasm
  # PNG deflated with libdeflate; libvips as a benchmark peer, pngcheck as a
  # second opinion on our PNG files
  libdeflate-dev libvips-tools pngcheck
  # a two-monitor test desktop (a real X server with the dummy video driver)
  # and a second clipboard client for the copy tests
  xserver-xorg-core xserver-xorg-video-dummy xclip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "run as root (or install these with sudo): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Several set-up scripts may run at once on one machine: wait for apt's
  # lock instead of failing on it.
  apt=(apt-get -o DPkg::Lock::Timeout=1800 -o Acquire::Retries=3)
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
