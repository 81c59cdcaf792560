#!/usr/bin/env bash
# Times the merge of data files (kestrune_merge, the same code as the 合并 command) against
# sort(1) on the same files, and prints for each shape of input the median wall time of five runs
# of each command (the commands take turns), the ratio of sort's time to the merge's, and the
# peak resident memory of each as a multiple of the input's size:
#   numbers  three files with 10,000,000 random 11-digit numbers in all, a third of them
#            repeats, CR LF: the merge next to `LC_ALL=C sort -u`
#   text     1,000,000 lines of Chinese and English words in mixed letter case (code page 936):
#            the merge under the Chinese collation next to `LC_ALL=C sort -u` (which only
#            compares bytes) and, where the locale can be built, `sort -u -f` under zh_CN.GBK
#   tiny     20,000,000 lines of one character each (40 MB): the merge under the Chinese
#            collation next to `LC_ALL=C sort -u`
#   huge     one line of 200 MB of Chinese and English words: the same
#
#   bench/merge_bench.sh [BUILD_DIR] [DATA_DIR] [SHAPE...]
#
# BUILD_DIR defaults to build/ (it must hold bin/kestrune_merge: cmake --build build); the
# generated data (about 400 MB) and the compiled locale stay in DATA_DIR, by default
# BUILD_DIR/bench-data, and are reused by later runs. Without SHAPEs, all four are timed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
data=${2:-$build/bench-data}
shift $(($# < 2 ? $# : 2))
shapes=("${@:-numbers text tiny huge}")
read -r -a shapes <<<"${shapes[*]}"
tool=$build/bin/kestrune_merge
[ -x "$tool" ] || { echo "$tool is missing: cmake --build $build --target kestrune_merge" >&2; exit 1; }
mkdir -p "$data"
data=$(cd "$data" && pwd)

declare -A made=([numbers]=numbers3.txt [text]=text.txt [tiny]=tiny.txt [huge]=huge.txt)
for shape in "${shapes[@]}"; do
  [ -n "${made[$shape]:-}" ] || { echo "unknown shape: $shape" >&2; exit 1; }
  [ -f "$data/${made[$shape]}" ] || python3 "$root/bench/gen_merge_data.py" "$shape" "$data"
done

# The Chinese locale for sort(1), compiled into the data folder; the system's locales stay as
# they are. The files are code page 936, so the locale is GBK.
if [ ! -e "$data/locale/zh_CN.GBK/LC_COLLATE" ]; then
  mkdir -p "$data/locale"
  localedef -i zh_CN -f GBK "$data/locale/zh_CN.GBK" 2>/dev/null || true
fi

out=$data/out.txt
sorted=$data/sorted.txt
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %9s  %-24s %8s %9s %11s %10s\n' shape input command median "sort/it" "peak/input" "lines"
for shape in "${shapes[@]}"; do
  case $shape in
    numbers) inputs=("$data/numbers1.txt" "$data/numbers2.txt" "$data/numbers3.txt"); locale=C ;;
    *) inputs=("$data/${made[$shape]}"); locale=zh_CN.GBK ;;
  esac
  commands=("env LC_ALL=$locale $tool $out ${inputs[*]}" "env LC_ALL=C sort -u -o $sorted ${inputs[*]}")
  if [ "$shape" = text ] && [ -e "$data/locale/zh_CN.GBK/LC_COLLATE" ]; then
    commands+=("env LOCPATH=$data/locale LC_ALL=zh_CN.GBK sort -u -f -o $sorted ${inputs[*]}")
  fi
  python3 - "$shape" "$out" "${commands[@]}" -- "${inputs[@]}" <<'PY'
import os, statistics, subprocess, sys, time
shape, out = sys.argv[1], sys.argv[2]
split = sys.argv.index("--")
commands, inputs = sys.argv[3:split], sys.argv[split + 1:]
size = sum(os.path.getsize(p) for p in inputs)
for p in inputs:  # into the page cache before the first run
    with open(p, "rb") as f:
        while f.read(1 << 24):
            pass
times = {c: [] for c in commands}
peaks = {c: 0 for c in commands}
for _ in range(5):
    for c in commands:
        start = time.monotonic()
        child = subprocess.Popen(c.split(), stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        times[c].append(time.monotonic() - start)
        if status != 0:
            sys.exit("%s failed" % c)
        peaks[c] = max(peaks[c], usage.ru_maxrss * 1024)
merge = statistics.median(times[commands[0]])
with open(out, "rb") as f:
    lines = sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 24), b""))
for i, c in enumerate(commands):
    median = statistics.median(times[c])
    label = "kestrune_merge" if i == 0 else " ".join(w for w in c.split() if not w.startswith(("/", "LOCPATH", "-o")))
    print("%-8s %7.1fMB  %-24s %7.2fs %8.1fx %10.2fx %10s" % (
        shape if i == 0 else "", size / 2**20, label.replace("env ", ""), median,
        median / merge, peaks[c] / size, lines if i == 0 else ""))
print("%-8s %9s  runs, s: %s" % ("", "", "; ".join(" ".join("%.2f" % t for t in times[c]) for c in commands)))
PY
  if [ "$shape" = numbers ] && ! cmp -s <(tr -d '\r' < "$out") <(tr -d '\r' < "$sorted"); then
    echo "   the merge's lines differ from sort -u's" >&2
    exit 1
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$out" "$sorted"
