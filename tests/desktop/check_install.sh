#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program, its desktop entry and
# its icon land where desktops look for them, and that the desktop entry is valid.
# Usage: check_install.sh <build folder> <desktop id>
set -euo pipefail
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/kestrune" ] || fail "bin/kestrune is missing"
entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "share/applications/$id.desktop is missing"
desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
grep -qx "Exec=kestrune" "$entry" || fail "the entry does not start kestrune"
grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
  [ -f "$icon" ] || fail "icon ${size}x$size is missing"
  # The PNG header holds the picture's width and height at bytes 16 to 23.
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4, $7*256+$8}')
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "icon ${size}x$size is ${width}x$height"
done
echo "installed and valid: $id"
