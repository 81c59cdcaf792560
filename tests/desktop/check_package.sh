#!/usr/bin/env bash
# Makes the Debian package from a build folder and checks what it holds, what it depends on, and
# that lintian finds no error in it. Exits 77 (skipped) where cpack or dpkg-deb is missing.
# Usage: check_package.sh <build folder> <desktop id>
set -euo pipefail
build=$1
id=$2
for tool in cpack dpkg-deb lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
debs=("$work"/kestrune_*.deb)
[ -f "${debs[0]}" ] || fail "no kestrune_*.deb"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/kestrune ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
  ./usr/share/man/man1/kestrune.1.gz ./usr/share/doc/kestrune/copyright ./usr/share/doc/kestrune/changelog.gz; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done
for size in 16 32 48 64 128 256; do
  grep -qx "./usr/share/icons/hicolor/${size}x$size/apps/$id.png" <<<"$contents" || fail "icon ${size}x$size is missing"
done
if grep -v '^./usr/' <<<"$contents" | grep -q .; then
  fail "the package puts files outside /usr"
fi

# libqt6gui6 brings Qt's JPEG image plugin (imageformats/libqjpeg.so), which reads the about
# box's pictures.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6webenginewidgets6 libqt6webenginecore6-bin libqt6gui6 libicu72 qt6-qpa-plugins; do
  grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# The Wayland platform plugin, for a native window on a Wayland desktop.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q '\bqt6-wayland\b' <<<"$recommends" || fail "Recommends lacks qt6-wayland: $recommends"
# apt can install it here: every dependency resolves (a dry run, which changes nothing).
if command -v apt-get >/dev/null; then
  apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get cannot install the package"; }
fi
[ "$(dpkg-deb -f "$deb" Package)" = kestrune ] || fail "the package is not named kestrune"

# lintian refuses nothing as root, but says so on every run.
lintian --no-tag-display-limit "$deb" 2>&1 | grep -v 'root privileges' | tee "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
  fail "lintian reports errors"
fi
echo "package made and checked: $(basename "$deb")"
