#!/usr/bin/env bash
# Times the program's start: from launch to its main window mapped, and the proportional set
# size (PSS) of the program with all its helper processes 3 s after, five runs each, on a virtual
# X server; also 3 s after the first result page of a run against the stand-in search engine,
# and, as the floor, for a window of Qt Widgets alone. Medians are printed.
#   bench/startup_bench.sh [BUILD_DIR] [PROGRAM...]
# BUILD_DIR defaults to build/ (bin/kestrune, bin/widgets_floor, bin/search_simulator); further
# PROGRAMs (an older build, say) are measured the same way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift $(($# > 0 ? 1 : 0))
programs=("$build/bin/kestrune" "$@")
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
runs=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'kw0001\r\nkw0002\r\n' > "$work/keywords.txt"

xvfb-run -a -s "-ac -screen 0 1024x768x24" bash -c '
  set -euo pipefail
  root=$1 build=$2 work=$3 runs=$4; shift 4
  openbox >/dev/null 2>&1 &
  sleep 1
  tree() { echo "$1"; for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$c"; done; }
  pss() {
    local total=0 k
    for p in $(tree "$1"); do
      k=$(awk "/^Pss:/ {print \$2}" "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
      total=$((total + ${k:-0}))
    done
    echo $((total / 1024))
  }
  median() { sort -n | awk "{v[NR] = \$1} END {print v[int((NR + 1) / 2)]}"; }
  # One start: the milliseconds to the window, and the PSS in MiB 3 s after; with "page", also
  # the PSS 3 s after a run has asked for its first page.
  start() {
    local program=$1 page=$2 t0 t1 pid main
    t0=$(date +%s%N)
    if [ "$page" = page ]; then
      KESTRUNE_SEARCH_HOST=127.0.0.1:$port "$root/tests/run-in-own-uts.sh" "$program" >/dev/null 2>&1 & pid=$!
    else
      "$program" >/dev/null 2>&1 & pid=$!
    fi
    # Polled every 10 ms: xdotool --sync looks only twice a second.
    main=
    while [ -z "$main" ]; do
      main=$(xdotool search --onlyvisible --name "Kestrune.*主页" 2>/dev/null | head -1) || true
      [ -n "$main" ] || sleep 0.01
    done
    t1=$(date +%s%N)
    sleep 3
    local idle; idle=$(pss "$pid")
    local paged=-
    if [ "$page" = page ]; then
      xdotool mousemove --window "$main" 29 13 click 1   # 导入
      sleep 1.5
      xdotool type --delay 5 "$work/keywords.txt"; xdotool key Return
      sleep 1.5
      xdotool mousemove --window "$main" 85 13 click 1   # 搜索
      sleep 1.5
      xdotool key Return
      sleep 3
      paged=$(pss "$pid")
    fi
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    sleep 1
    echo "$(((t1 - t0) / 1000000)) $idle $paged"
  }
  port=$((20000 + RANDOM % 20000))
  "$build/bin/search_simulator" "$port" 2 >/dev/null 2>&1 & engine=$!
  printf "%-40s %12s %16s %22s\n" program "window (ms)" "PSS idle (MiB)" "PSS first page (MiB)"
  for program in "$build/bin/widgets_floor" "$@"; do
    page=page; [ "$(basename "$program")" = widgets_floor ] && page=none
    for i in $(seq 1 "$runs"); do start "$program" "$page"; done > "$work/runs"
    printf "%-40s %12s %16s %22s\n" "$program" "$(cut -d" " -f1 "$work/runs" | median)" \
      "$(cut -d" " -f2 "$work/runs" | median)" "$(cut -d" " -f3 "$work/runs" | median)"
  done
  kill "$engine"
' _ "$root" "$build" "$work" "$runs" "${programs[@]}"
