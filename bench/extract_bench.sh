#!/usr/bin/env bash
# Stored extraction throughput of zep against cp -r on the same large tree,
# in one run, printed as a ratio (median of several runs, warm caches).
# usage: bench/extract_bench.sh [path/to/zep] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zep=${1:-$root/build/native/tools/zep/zep}
runs=${2:-5}
work=${ZEP_BENCH_DIR:-$root/build/bench-extract}
rm -rf "$work" && mkdir -p "$work/tree"

# A large tree of real files: headers, documentation and libraries.
for source in /usr/include /usr/share/doc /usr/lib/x86_64-linux-gnu /usr/lib/gcc; do
  [ -d "$source" ] && cp -r --no-preserve=mode "$source" "$work/tree/" 2>/dev/null || true
done
find "$work/tree" -type l -delete
files=$(find "$work/tree" -type f | wc -l)
bytes=$(du -sb "$work/tree" | cut -f1)
"$zep" create -q -m0 "$work/tree.zep" -C "$work/tree" .

millis() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

time_runs() {
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && sync
    start=$(millis)
    "$@" >/dev/null
    echo $(($(millis) - start))
  done | median
}

cp_ms=$(time_runs cp -r "$work/tree" "$work/out")
zep_ms=$(time_runs "$zep" extract -q -o "$work/out" "$work/tree.zep")
rm -rf "$work/out"

mb=$(awk "BEGIN {printf \"%.0f\", $bytes / 1048576}")
printf '%-22s %10s %10s\n' "stored extraction" "ms" "MB/s"
printf '%-22s %10d %10.0f\n' "cp -r" "$cp_ms" "$(awk "BEGIN {print $bytes / 1048576 / ($cp_ms / 1000)}")"
printf '%-22s %10d %10.0f\n' "zep extract -m0" "$zep_ms" "$(awk "BEGIN {print $bytes / 1048576 / ($zep_ms / 1000)}")"
printf 'tree: %d files, %s MB; zep speed / cp speed = %.2f (goal: at least 0.80)\n' "$files" "$mb" \
  "$(awk "BEGIN {print $cp_ms / $zep_ms}")"
rm -rf "$work"
