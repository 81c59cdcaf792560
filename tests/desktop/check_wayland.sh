#!/usr/bin/env bash
# Starts the program as a native Wayland client, on a headless weston of its own, and checks that
# it comes up: it opens its main window (seen in the client's Wayland protocol log: a top-level
# surface with the program's title and id, and a buffer drawn into it), is still running a few
# seconds later, and reports no display or platform plugin error. Then it is ended.
# Exits 77 (skipped) where weston or Qt's Wayland platform plugin (qt6-wayland) is missing.
# Every process it starts runs under `timeout`, so the check cannot hang.
# Usage: check_wayland.sh <program> <desktop id>
set -euo pipefail
program=$1
id=$2
if ! command -v weston >/dev/null; then
  echo "SKIP: weston is not installed"
  exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- the program's output (protocol lines left out):" >&2
  grep -v '^\[ *[0-9.]*\] ' "$work/program.log" | tail -40 >&2 || true
  echo "--- weston:" >&2
  tail -20 "$work/weston.log" >&2 || true
  exit 1
}

# A runtime folder and a socket of its own, so that no desktop's compositor is used.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=kestrune-check-$$
timeout 120 weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not open its socket"

# Chromium's sandbox refuses root; a root run of this check turns it off for the program.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# WAYLAND_DEBUG=client: libwayland logs every request of the program to the compositor.
env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  timeout 100 "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

shown() {
  grep -Eq "xdg_toplevel@[0-9]+\.set_title\(\"[^\"]*Kestrune" "$work/program.log" &&
    grep -Eq "xdg_toplevel@[0-9]+\.set_app_id\(\"$id\"\)" "$work/program.log" &&
    grep -Eq "wl_surface@[0-9]+\.attach\(wl_buffer@[0-9]+" "$work/program.log"
}
for _ in $(seq 600); do
  shown && break
  if ! kill -0 "$program_pid" 2>/dev/null; then
    if grep -q 'Could not find the Qt platform plugin "wayland"' "$work/program.log"; then
      echo "SKIP: Qt's Wayland platform plugin is not installed (qt6-wayland)"
      exit 77
    fi
    fail "the program ended before its window was shown"
  fi
  sleep 0.1
done
shown || fail "no main window within 60 seconds"
sleep 5
kill -0 "$program_pid" 2>/dev/null || fail "the program ended within 5 seconds of showing its window"
if grep -Eiq "could not connect to display|could not load the qt platform plugin|failed to create wl_display|this application failed to start" \
  "$work/program.log"; then
  fail "the program reports a display or platform plugin error"
fi
kill "$program_pid"
echo "the program came up as a Wayland client of a headless weston"
