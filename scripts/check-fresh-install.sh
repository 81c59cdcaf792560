#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian and tries it there as an ordinary user:
#  1. a minimal Debian 12 in a folder of its own (debootstrap), and `apt-get install` of the
#     package, which must pull qt6-wayland as a recommendation;
#  2. as the ordinary user `tester`: the program as a native Wayland client of a headless weston
#     (tests/desktop/check_wayland.sh);
#  3. as `tester`, on a virtual X server: a run against the tests' stand-in search engine, with
#     the web engine's sandbox on, whose numbers are saved and must be the pages' numbers.
# Needs root and the Debian mirror (it downloads the system and its packages), so it is not one of
# the tests. The fresh system runs under pivot_root, not chroot: in a chroot the sandbox cannot
# make its namespaces.
# Usage: scripts/check-fresh-install.sh [ROOT_FOLDER]   (default: a new temporary folder;
#        needs build/kestrune_*.deb (cpack -G DEB) and build/bin/search_simulator)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "Run as root: it installs a system into a folder." >&2; exit 1; }
deb=$(ls build/kestrune_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "Make the package first: (cd build && cpack -G DEB)" >&2; exit 1; }
[ -x build/bin/search_simulator ] || { echo "Build first: build/bin/search_simulator is missing" >&2; exit 1; }
id=$(sed -n 's/^set(KESTRUNE_DESKTOP_ID \(.*\))$/\1/p' CMakeLists.txt)
root=${1:-$(mktemp -d /tmp/kestrune-fresh.XXXXXX)}
chmod 755 "$root" # the system's root folder: its users and apt's own must get in

# Runs a command in the fresh system as its real root, in a mount namespace of its own.
inside() {
  unshare -m --propagation private bash -c '
    set -e
    cd "$0"
    mount --bind . .
    cd "$0"
    mkdir -p .oldroot
    mount --rbind /dev dev
    mount --rbind /sys sys
    pivot_root . .oldroot
    cd /
    mount -t proc proc /proc
    umount -l /.oldroot
    exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
  ' "$root" "$@"
}

fresh=no
if [ ! -x "$root/usr/bin/apt-get" ]; then
  fresh=yes
  echo "== a minimal Debian 12 in $root"
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
fi
cp /etc/resolv.conf "$root/etc/"
cp "$deb" build/bin/search_simulator tests/desktop/check_wayland.sh "$root/tmp/"

echo "== apt-get install ./$(basename "$deb")"
inside apt-get update -q >/dev/null
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$(basename "$deb")" >"$root/tmp/install.log" 2>&1
if [ "$fresh" = yes ]; then
  grep -q "^Setting up qt6-wayland" "$root/tmp/install.log" || { echo "FAIL: qt6-wayland did not come" >&2; exit 1; }
  echo "qt6-wayland came as a recommendation"
else
  inside dpkg-query -W -f='${Status}\n' qt6-wayland | grep -q "install ok installed" ||
    { echo "FAIL: qt6-wayland is not installed" >&2; exit 1; }
  echo "qt6-wayland is installed (a system set up before: run without a folder to see it come)"
fi
# The tools of the checks, not the program's.
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  weston xvfb xauth xdotool openbox procps >"$root/tmp/tools.log" 2>&1
inside id tester >/dev/null 2>&1 || inside useradd -m -s /bin/bash tester

echo "== as tester, on a headless weston"
inside runuser -u tester -- /tmp/check_wayland.sh /usr/bin/kestrune "$id"

echo "== as tester, a run with the sandbox on"
cat >"$root/tmp/check-run.sh" <<'EOF'
#!/bin/bash
set -euo pipefail
cd ~
printf 'kw0001\r\nkw0002\r\n' > keywords.txt
rm -f results.txt
/tmp/search_simulator 23999 2 >/dev/null 2>&1 & engine=$!
trap 'kill $engine' EXIT
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  KESTRUNE_SEARCH_HOST=127.0.0.1:23999 kestrune >program.log 2>&1 & program=$!
  window() { xdotool search --onlyvisible --name "Kestrune.*主页" 2>/dev/null | head -1; }
  for _ in $(seq 300); do [ -n "$(window)" ] && break; sleep 0.1; done
  sleep 1
  xdotool mousemove --window "$(window)" 29 13 click 1; sleep 1.5          # 导入
  xdotool type --delay 5 ~/keywords.txt; xdotool key Return; sleep 1.5
  xdotool mousemove --window "$(window)" 85 13 click 1; sleep 1.5          # 搜索
  xdotool key Return; sleep 12                                             # the first page is read at 8 s
  ps -o args= -u "$(id -un)" | grep -q "QtWebEngineProcess --type=zygote --application" ||
    { echo "FAIL: no sandboxed helper process of the web engine" >&2; exit 1; }
  ! ps -o args= -u "$(id -un)" | grep -qE -- "--no-sandbox( |$)" ||
    { echo "FAIL: the web engine runs without its sandbox" >&2; exit 1; }
  xdotool mousemove --window "$(window)" 195 13 click 1; sleep 1.5         # 保存
  xdotool type --delay 5 ~/results.txt; xdotool key Return; sleep 1.5
  kill $program
'
# The stand-in engine's first page holds three numbers.
saved=$(grep -c '^1[0-9]\{10\}'$'\r''\?$' results.txt || true)
[ "$saved" -ge 3 ] || { echo "FAIL: $saved numbers saved" >&2; exit 1; }
echo "a page read with the sandbox on; $saved numbers saved"
EOF
chmod +x "$root/tmp/check-run.sh"
inside runuser -u tester -- /tmp/check-run.sh
echo "== the package installs and runs on a fresh Debian as an ordinary user ($root)"
