#!/usr/bin/env bash
# Runs the program for a while against the stand-in search engine at the shortest interval (one
# second) and reports what the program itself spends: its CPU time a page read, and its memory
# (the resident size of its own process at its highest, and the proportional size of the
# program with the web engine's helper processes at the end).
#   bench/run_soak.sh [PROGRAM] [MINUTES] [SIMULATOR]
# PROGRAM defaults to build/bin/kestrune, MINUTES to 10, SIMULATOR to build/bin/search_simulator.
# Needs xvfb-run, openbox and xdotool (scripts/install-deps.sh). The run goes on a virtual X
# server, in a UTS namespace of its own so that the online check lets it start. The progress file
# beside the program is put back as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/bin/kestrune}")
minutes=${2:-10}
simulator=$(realpath "${3:-$root/build/bin/search_simulator}")
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
work=$(mktemp -d)
ini=$(dirname "$program")/kestrune.ini
[ -e "$ini" ] && cp -p "$ini" "$work/saved.ini"
restore() {
  if [ -e "$work/saved.ini" ]; then cp -p "$work/saved.ini" "$ini"; else rm -f "$ini"; fi
  rm -rf "$work"
}
trap restore EXIT

# Enough keywords of three pages each for the whole run; the interval of one second comes from
# the progress file.
for i in $(seq 1 2000); do printf 'kw%04d\r\n' "$i"; done > "$work/keywords.txt"
printf '%s\r\n0\r\nqcno\r\n1\r\n' "$work/keywords.txt" > "$ini"
port=$((20000 + RANDOM % 20000))

xvfb-run -a -s "-ac -screen 0 1024x768x24" bash -c '
  set -euo pipefail
  program=$1 simulator=$2 work=$3 minutes=$4 port=$5 ini=$6 root=$7
  openbox >/dev/null 2>&1 &
  "$simulator" "$port" 3 >/dev/null 2>&1 & engine=$!
  sleep 1
  KESTRUNE_SEARCH_HOST=127.0.0.1:$port "$root/tests/run-in-own-uts.sh" "$program" >/dev/null 2>&1 & pid=$!
  sleep 3
  main=$(xdotool search --sync --onlyvisible --name "Kestrune.*主页" 2>/dev/null | head -1)
  sleep 1
  xdotool mousemove --window "$main" $((2 + 27)) 13 click 1   # 导入
  sleep 2
  xdotool type --delay 10 "$work/keywords.txt"
  xdotool key Return
  sleep 2
  xdotool mousemove --window "$main" $((2 + 56 + 27)) 13 click 1   # 搜索
  sleep 2
  xdotool key Return   # the offered position
  ticks() { awk "{print \$14 + \$15}" "/proc/$pid/stat"; }
  rss() { awk "/^VmRSS/ {print \$2}" "/proc/$pid/status"; }
  start=$(ticks) peak=0
  end=$((SECONDS + minutes * 60))
  while [ $SECONDS -lt $end ]; do
    r=$(rss); [ "$r" -gt "$peak" ] && peak=$r
    sleep 5
  done
  used=$(($(ticks) - start))
  # The proportional size of the program and its descendants (the helpers of the web engine).
  tree() { echo "$1"; for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$c"; done; }
  pss=0
  for p in $(tree "$pid"); do
    k=$(awk "/^Pss:/ {print \$2}" "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
    pss=$((pss + ${k:-0}))
  done
  xdotool mousemove --window "$main" $((2 + 56 * 2 + 27)) 13 click 1   # 终止
  sleep 4
  position=$(sed -n 2p "$ini" | tr -d "\r")
  pages=$(( (position + 1) * 3 ))
  hz=$(getconf CLK_TCK)
  echo "program: $program"
  echo "minutes: $minutes, keywords started: $((position + 1)), pages read: about $pages"
  awk -v t="$used" -v hz="$hz" -v p="$pages" -v peak="$peak" -v pss="$pss" "BEGIN {
    printf \"CPU of the program itself: %.1f s, %.1f ms a page\n\", t / hz, 1000 * t / hz / p
    printf \"resident size of the program at its highest: %.0f MiB\n\", peak / 1024
    printf \"proportional size with its helpers at the end: %.0f MiB\n\", pss / 1024 }"
  kill "$pid" "$engine" 2>/dev/null || true
' _ "$program" "$simulator" "$work" "$minutes" "$port" "$ini" "$root"
