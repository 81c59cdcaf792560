#!/usr/bin/env bash
# Times the merge of data files (kestrune_merge, the same code as the 合并 command) against
# sort(1) on the same files, in one run, and prints the wall time and the peak memory of each:
#   numbers  three files with 10,000,000 random 11-digit numbers in all, a third of them
#            repeats, CR LF: the merge next to `LC_ALL=C sort -u`
#   text     1,000,000 lines of Chinese and English words in mixed letter case (code page 936):
#            the merge under the Chinese collation next to `LC_ALL=C sort -u` and to
#            `sort -u -f` under the Chinese locale zh_CN.GBK
# Each command runs three times; the median is shown.
#
#   bench/merge_bench.sh [BUILD_DIR] [DATA_DIR]
#
# BUILD_DIR defaults to build/ (it must hold bin/kestrune_merge: cmake --build build); the
# generated data (about 160 MB) and the compiled locale stay in DATA_DIR, by default
# BUILD_DIR/bench-data, and are reused by later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
data=${2:-$build/bench-data}
tool=$build/bin/kestrune_merge
[ -x "$tool" ] || { echo "$tool is missing: cmake --build $build --target kestrune_merge" >&2; exit 1; }
mkdir -p "$data"
data=$(cd "$data" && pwd)

[ -f "$data/numbers3.txt" ] || python3 "$root/bench/gen_merge_data.py" numbers "$data"
[ -f "$data/text.txt" ] || python3 "$root/bench/gen_merge_data.py" text "$data"
numbers=("$data/numbers1.txt" "$data/numbers2.txt" "$data/numbers3.txt")

# The Chinese locale for sort(1), compiled into the data folder; the system's locales stay as
# they are. The files are code page 936, so the locale is GBK.
if [ ! -e "$data/locale/zh_CN.GBK/LC_COLLATE" ]; then
  mkdir -p "$data/locale"
  localedef -i zh_CN -f GBK "$data/locale/zh_CN.GBK" 2>/dev/null || true
fi

# Runs a command three times; prints the median wall time and the largest peak resident memory.
measure() {
  local label=$1 input_bytes=$2
  shift 2
  python3 - "$label" "$input_bytes" "$@" <<'PY'
import resource, statistics, subprocess, sys, time
label, input_bytes, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = []
for _ in range(3):
    start = time.monotonic()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    times.append(time.monotonic() - start)
# The largest peak of the children waited for: the three runs.
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
print("%-44s %6.2f s  %5.0f MB  %4.2f x input" % (label, statistics.median(times), peak / 2**20, peak / input_bytes))
PY
}

size() { stat -c %s "$@" | awk '{ s += $1 } END { print s }'; }
out=$data/out.txt

echo "== numbers: $(size "${numbers[@]}") bytes in 3 files"
measure "kestrune_merge" "$(size "${numbers[@]}")" "$tool" "$out" "${numbers[@]}"
echo "   $(wc -l < "$out") lines written"
measure "LC_ALL=C sort -u" "$(size "${numbers[@]}")" env LC_ALL=C sort -u -o "$data/sorted.txt" "${numbers[@]}"
if cmp -s <(tr -d '\r' < "$out") <(tr -d '\r' < "$data/sorted.txt"); then
  echo "   the same lines as sort -u"
else
  echo "   the lines differ from sort -u's" >&2
  exit 1
fi

echo "== text: $(size "$data/text.txt") bytes, $(wc -l < "$data/text.txt") lines"
measure "LC_ALL=zh_CN.GBK kestrune_merge" "$(size "$data/text.txt")" env LC_ALL=zh_CN.GBK "$tool" "$out" "$data/text.txt"
echo "   $(wc -l < "$out") lines written"
measure "LC_ALL=C sort -u" "$(size "$data/text.txt")" env LC_ALL=C sort -u -o "$data/sorted.txt" "$data/text.txt"
if [ -e "$data/locale/zh_CN.GBK/LC_COLLATE" ]; then
  measure "LC_ALL=zh_CN.GBK sort -u -f" "$(size "$data/text.txt")" \
    env LOCPATH="$data/locale" LC_ALL=zh_CN.GBK sort -u -f -o "$data/sorted.txt" "$data/text.txt"
else
  echo "LC_ALL=zh_CN.GBK sort -u -f: skipped, localedef cannot build zh_CN.GBK (package locales)"
fi
rm -f "$out" "$data/sorted.txt"
