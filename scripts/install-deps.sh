#!/usr/bin/env bash
# Installs the Debian packages that Kestrune needs to build, run and test.
# Only what is missing is installed; running it again changes nothing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev           # libFuzzer and the sanitizer runtimes
  # libraries
  # (qt6-base-dev brings libqt6gui6, whose JPEG image plugin reads the about box's pictures)
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  qt6-qpa-plugins libgl-dev libvulkan-dev libxkbcommon-dev
  libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # runtime: Chinese text, and a virtual display for screenshots
  fonts-wqy-microhei xvfb xauth x11-apps imagemagick
  # screenshots: a window manager, a notification area, and a way to click
  openbox trayer xdotool
  # tests; weston and qt6-wayland: the program as a native client of a headless Wayland compositor
  desktop-file-utils util-linux python3 weston qt6-wayland
  # the Debian package (cpack -G DEB) and its checks
  dpkg-dev file lintian appstream
  # benchmarks: the Chinese locale that sort(1) is timed under
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All build and test packages are installed."
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
