#!/usr/bin/env bash
# Takes the README's screenshots on a virtual X server with a window manager (openbox) and a
# notification area (trayer): the main window, the tray icon before and with its menu, the
# about box, and a run against the tests' stand-in search engine.
# Usage: scripts/screenshot.sh [folder]   (default docs/; needs a build: scripts/run.sh or
# scripts/test.sh, and the packages of scripts/install-deps.sh)
#        scripts/screenshot.sh --scale <factor> [folder]   only the main window, with Qt's
#        QT_SCALE_FACTOR at <factor>, as main-window-<factor>x.png (for the pictures at scale)
set -euo pipefail
cd "$(dirname "$0")/.."
scale=
if [ "${1:-}" = --scale ]; then
  scale=${2:?--scale needs a factor}
  shift 2
fi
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

if [ -n "$scale" ]; then
  xvfb-run -a -s "-screen 0 $((800 * ${scale%.*}))x$((600 * ${scale%.*}))x24" bash -c '
    set -euo pipefail
    program=$1 work=$2
    openbox >/dev/null 2>&1 &
    sleep 1
    QT_SCALE_FACTOR=$3 "$program" >/dev/null 2>&1 & pid=$!
    main=$(xdotool search --sync --name "Kestrune.*主页" | head -1)
    sleep 4
    import -frame -window "$main" "$work/main-window.png"
    kill "$pid"
  ' _ "$program" "$work" "$scale"
  cp "$work/main-window.png" "$out/main-window-${scale}x.png"
  echo "Wrote $out/main-window-${scale}x.png"
  exit 0
fi

# -ac: the run below goes in a UTS namespace of its own, where the X authority's host name differs.
xvfb-run -a -s "-ac -screen 0 800x600x24" bash -c '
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
  sleep 1

  # A run against the stand-in search engine, in a UTS namespace whose host name does not
  # resolve, so that the online test lets it start: 导入 a keyword file, 搜索 from the offered
  # position, and the first pages.
  printf "\xca\xd6\xbb\xfa\xba\xc5\xc2\xeb\r\nQ&A 1\r\n" > "$work/keywords.txt"
  build/bin/search_simulator 8808 3 >/dev/null 2>&1 & engine=$!
  KESTRUNE_SEARCH_HOST=127.0.0.1:8808 tests/run-in-own-uts.sh "$program" >/dev/null 2>&1 & pid=$!
  sleep 2
  main=$(xdotool search --sync --onlyvisible --name "Kestrune.*主页" | head -1)
  sleep 3
  xdotool mousemove --window "$main" $((2 + 27)) 13 click 1
  sleep 2
  xdotool type --delay 20 "$work/keywords.txt"
  xdotool key Return
  sleep 2
  xdotool mousemove --window "$main" $((2 + 56 + 27)) 13 click 1
  sleep 2
  xdotool key Return
  sleep 16
  xdotool mousemove 5 590
  main=$(xdotool search --sync --onlyvisible --name "Kestrune.*主页" | head -1)
  import -frame -window "$main" "$work/run.png"
  kill "$pid" "$engine"
' _ "$program" "$work"

cp "$work/main-window.png" "$out/main-window.png"
cp "$work/about-box.png" "$out/about-box.png"
cp "$work/run.png" "$out/run.png"
convert \( "$work/tray.png" -gravity NorthEast -crop 240x170+0+0 +repage \) \
  \( -size 12x170 xc:white \) \( "$work/menu.png" -gravity NorthEast -crop 240x170+0+0 +repage \) \
  +append "$out/tray-menu.png"
echo "Wrote $out/main-window.png, $out/tray-menu.png, $out/about-box.png, $out/run.png"
