#!/usr/bin/env bash
# Takes the README's screenshots on a virtual X server with a window manager (openbox) and a
# notification area (trayer): the main window, the tray icon before and with its menu, and the
# about box.
# Usage: scripts/screenshot.sh [folder]   (default docs/; needs a build: scripts/run.sh or
# scripts/test.sh, and the packages of scripts/install-deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
program=build/bin/kestrune
[ -x "$program" ] || { echo "Build first: $program is missing" >&2; exit 1; }
for tool in xvfb-run openbox trayer xdotool import; do
  command -v "$tool" >/dev/null || { echo "Missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
mkdir -p "$out"
# Chromium's sandbox refuses root; a root session of this script turns it off for its own run.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -euo pipefail
  program=$1 work=$2
  openbox >/dev/null 2>&1 &
  sleep 1
  trayer --edge top --align right --widthtype request --height 24 --transparent false \
    --tint 0xd4d0c8 --SetDockType true >/dev/null 2>&1 &
  sleep 2
  "$program" >/dev/null 2>&1 & pid=$!
  main=$(xdotool search --sync --name "Kestrune.*主页" | head -1)
  sleep 4
  import -frame -window "$main" "$work/main-window.png"

  # The tray icon, and its menu, which opens over it on a right click.
  import -window root "$work/tray.png"
  read -r x y < <(xdotool search --class trayer getwindowgeometry --shell %@ | awk -F= "
    /^X=/ {x=\$2} /^Y=/ {y=\$2} /^WIDTH=/ {w=\$2} /^HEIGHT=/ {h=\$2}
    END {print x + w - 12, y + h / 2}")
  xdotool mousemove "$x" "$y" click 3
  sleep 1
  import -window root "$work/menu.png"
  xdotool key Escape

  # The about box, from the tool bar button 关于 (the eighth button, 56 pixels apart).
  xdotool mousemove --window "$main" $((2 + 56 * 7 + 27)) 13 click 1
  about=$(xdotool search --sync --name "^关于本软件$" | head -1)
  xdotool mousemove 5 590
  sleep 2
  import -frame -window "$about" "$work/about-box.png"
  kill "$pid"
' _ "$program" "$work"

cp "$work/main-window.png" "$out/main-window.png"
cp "$work/about-box.png" "$out/about-box.png"
convert \( "$work/tray.png" -gravity NorthEast -crop 240x170+0+0 +repage \) \
  \( -size 12x170 xc:white \) \( "$work/menu.png" -gravity NorthEast -crop 240x170+0+0 +repage \) \
  +append "$out/tray-menu.png"
echo "Wrote $out/main-window.png, $out/tray-menu.png, $out/about-box.png"
