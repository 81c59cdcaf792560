#!/usr/bin/env bash
# Builds Kestrune and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kestrune

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TXT'
Kestrune is built (build/bin/kestrune), but there is no display to open its window on.
Start this command from a desktop session, or give it a virtual X server:
    xvfb-run -a scripts/run.sh
TXT
  exit 1
fi

exec build/bin/kestrune
