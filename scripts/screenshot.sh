#!/usr/bin/env bash
# Takes the README's screenshot of the main window on a virtual X server.
# Usage: scripts/screenshot.sh [output.png]   (needs a build: scripts/run.sh or scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/main-window.png}
program=build/bin/kestrune
[ -x "$program" ] || { echo "Build first: $program is missing" >&2; exit 1; }

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  "$1" & pid=$!
  sleep 5
  import -window root "$2.full.png"
  kill "$pid"
' _ "$program" "$out"
convert "$out.full.png" -trim +repage "$out"
rm -f "$out.full.png"
echo "Wrote $out"
