#!/usr/bin/env bash
# zep create on single large files of mixed data: processor time and peak memory
# (maximum resident set) beside xz -6 and zstd -19 on the same file, and
# beside an older zep when one is given, whose archives must match ours byte
# for byte (unencrypted ones; encrypted ones differ by their random salts).
#
# usage: bench/create_bench.sh [path/to/zep] [sizes in MB, default "16 256 1024"]
#   ZEP_BEFORE=path/to/older/zep   compare with an older build
#   ZEP_BENCH_DIR=folder           where the files go (default /dev/shm/zep-create-bench)
#   ZEP_PEERS_UP_TO=MB             run xz and zstd only up to this size (default 256)
#   ZEP_BENCH_RUNS=N               runs per row, the shortest time is shown (default 1)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zep=${1:-$root/build/native/tools/zep/zep}
sizes=${2:-16 256 1024}
before=${ZEP_BEFORE:-}
work=${ZEP_BENCH_DIR:-/dev/shm/zep-create-bench}
peers_up_to=${ZEP_PEERS_UP_TO:-256}
runs=${ZEP_BENCH_RUNS:-1}
rm -rf "$work" && mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
echo secret >"$work/pw"

# Mixed data in 16 MB segments: words of text, code-like records with
# clustered 32-bit targets, a run of zeros and fresh random bytes, so every
# segment compresses like the last and none repeats within a window.
make_input() {
  python3 - "$1" "$2" <<'PY'
import os, random, struct, sys
path, megabytes = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
words = [w.encode() + b" " for w in "the archive window match table code solid file of to and a bits length".split()]
text = b"".join(rng.choices(words, weights=range(len(words), 0, -1), k=1 << 20))[:6 << 20]
records = bytearray()
while len(records) < 6 << 20:
    records += bytes([0x55, 0x8B, 0xEC, 0xE8]) + struct.pack("<I", 0x401000 + rng.randrange(4096) * 16)
    records += bytes(rng.choice([(0x83, 0xEC, 0x10), (0x89, 0x45, 0xF8), (0x33, 0xC0, 0xC3)]))
segment = text + bytes(records[:6 << 20]) + bytes(1 << 20)
with open(path, "wb") as out:
    for _ in range(megabytes // 16):
        out.write(segment + os.urandom((16 << 20) - len(segment)))
PY
}

# measure <label> <input bytes> <output file> <command...>: one row. Speed
# is measured in processor time (user + system), which other work on a busy
# machine disturbs far less than the wall clock; the best of the runs counts.
measure() {
  local label=$1 bytes=$2 output=$3 seconds=1e9 kb=0 u s k
  shift 3
  for _ in $(seq "$runs"); do
    rm -f "$output"
    /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
    read -r u s k <"$work/time"
    seconds=$(awk "BEGIN {t = $u + $s; print (t < $seconds) ? t : $seconds}")
    kb=$((k > kb ? k : kb))
  done
  printf '%-36s %8.2f %8.1f %10.0f %8.2f%%\n' "$label" "$seconds" \
    "$(awk "BEGIN {print $bytes / 1048576 / ($seconds > 0 ? $seconds : 0.01)}")" "$((kb / 1024))" \
    "$(awk "BEGIN {print 100 * $(stat -c %s "$output") / $bytes}")"
}

same() { cmp -s "$1" "$2" && echo "  same bytes as before" || echo "  DIFFERENT BYTES FROM BEFORE"; }

for mb in $sizes; do
  input=$work/input.bin
  make_input "$input" "$mb"
  bytes=$(stat -c %s "$input")
  echo
  printf '%s MB of mixed data\n%-36s %8s %8s %10s %9s\n' "$mb" "" "cpu s" "MB/s" "peak MB" "ratio"
  for options in "-m0" "-m1" "-m3" "-m3 --password-file pw" "-m5"; do
    # Beyond the smallest size only stored, the default level and encryption:
    # the best level runs at about 1 MB/s.
    if [ "$mb" -gt 16 ] && [[ "$options" == -m1 || "$options" == -m5 ]]; then continue; fi
    run_options=${options/pw/$work/pw}
    if [ -n "$before" ]; then
      measure "before: zep $options" "$bytes" "$work/before.zep" \
        "$before" create -q $run_options -C "$work" "$work/before.zep" input.bin
    fi
    measure "zep $options" "$bytes" "$work/after.zep" "$zep" create -q $run_options -C "$work" "$work/after.zep" input.bin
    if [ -n "$before" ] && [[ "$options" != *password* ]]; then same "$work/before.zep" "$work/after.zep"; fi
    rm -f "$work/before.zep" "$work/after.zep"
  done
  if [ "$mb" -le "$peers_up_to" ]; then
    measure "xz -6" "$bytes" "$work/input.bin.xz" xz -6 -k -T1 -f "$input"
    measure "zstd -19" "$bytes" "$work/input.bin.zst" zstd -19 -q -f -k -T1 "$input"
    rm -f "$work/input.bin.xz" "$work/input.bin.zst"
  fi
  rm -f "$input"
done
