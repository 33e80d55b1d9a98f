#!/usr/bin/env bash
# How long a publisher waits for zep's solid levels on an installer payload
# (x86 code, English text, C headers in 256 KB files, as installer_bench.sh
# builds it), beside makensis's solid LZMA and xz -6 on the same bytes: wall
# and processor time, size and peak memory. Then peak memory for one file
# larger than the LZ window, which must stay flat whatever the file's size.
#
# usage: [ZEP_PAYLOAD_MB=26] [ZEP_LEVELS="5 4 3"] bench/encode_bench.sh [corpus folder] [path/to/zep]
#   (the corpus comes from bench/make_corpus.sh)
#   ZEP_THREADS="1 2"     thread counts tried for each level (default: 1 and the machine's cores)
#   ZEP_BIG_MB=64         size of the single large file (0 skips that part)
#   ZEP_BIG_LEVELS="5 3"  levels for it
#   ZEP_PEERS=0           skips makensis and xz
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-/dev/shm/zep-lz-corpus}
zep=${2:-$root/build/native/tools/zep/zep}
work=${ZEP_BENCH_DIR:-/dev/shm/zep-encode-bench}
payload_mb=${ZEP_PAYLOAD_MB:-26}
levels=${ZEP_LEVELS:-5 4 3}
cores=$(nproc 2>/dev/null || echo 2)
thread_counts=${ZEP_THREADS:-1 $cores}
big_mb=${ZEP_BIG_MB:-64}
peers=${ZEP_PEERS:-1}
rm -rf "$work" && mkdir -p "$work/payload"
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/installer_payload.sh
source "$root/bench/installer_payload.sh"
make_installer_payload "$corpus" "$work/payload" "$payload_mb"
bytes=$(du -sb "$work/payload" | cut -f1)

# measure <label> <input bytes> <output file> <command...>: one row.
measure() {
  local label=$1 input=$2 output=$3 wall user sys kb
  shift 3
  rm -f "$output"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    return 1
  }
  read -r wall user sys kb <"$work/time"
  printf '%-40s %8.1f %8.1f %8.2f %10d %9.4f\n' "$label" "$wall" "$(awk "BEGIN {print $user + $sys}")" \
    "$(awk "BEGIN {print $input / 1048576 / ($wall > 0 ? $wall : 0.01)}")" "$((kb / 1024))" \
    "$(awk "BEGIN {print $(stat -c %s "$output") / $input}")"
}
header() { printf '%-40s %8s %8s %8s %10s %9s\n' "$1" "wall s" "cpu s" "MB/s" "peak MB" "ratio"; }

printf 'payload: %d bytes (x86 code, English text, C headers in 256 KB files)\n' "$bytes"
header ""
for level in $levels; do
  for threads in $thread_counts; do
    measure "zep create -m$level --solid --threads $threads" "$bytes" "$work/zep.zep" \
      "$zep" create -q -m"$level" --solid --threads "$threads" -C "$work/payload" "$work/zep.zep" .
  done
done
if [ "$peers" = 1 ]; then
  write_nsis_script "$work/setup.nsi" "$work/nsis-setup.exe" "$work/payload"
  measure "makensis SetCompressor /SOLID lzma" "$bytes" "$work/nsis-setup.exe" makensis -V1 "$work/setup.nsi"
  tar -C "$work/payload" -cf "$work/payload.tar" .
  measure "xz -6 -T1 (tar of the payload)" "$bytes" "$work/payload.tar.xz" xz -6 -T1 -k -f "$work/payload.tar"
  rm -f "$work/payload.tar" "$work/payload.tar.xz"
fi

# One file several windows long: peak memory must not grow with it.
if [ "$big_mb" -gt 0 ]; then
  big=$work/big.bin
  : >"$big"
  while [ "$(stat -c %s "$big")" -lt $((big_mb << 20)) ]; do cat "$work"/payload/*/part* >>"$big"; done
  truncate -s $((big_mb << 20)) "$big"
  rm -rf "$work/payload"
  echo
  # LZ throughout: the window streams; PPMd's model has a fixed size of its own.
  printf 'one file of %d MB (the payload repeated) beside one of 8 MB, LZ only\n' "$big_mb"
  header ""
  head -c $((8 << 20)) "$big" >"$work/small.bin"
  for level in ${ZEP_BIG_LEVELS:-5 3}; do
    measure "zep create -m$level --method lz, 8 MB" $((8 << 20)) "$work/zep.zep" \
      "$zep" create -q -m"$level" --method lz -C "$work" "$work/zep.zep" small.bin
    measure "zep create -m$level --method lz, $big_mb MB" "$(stat -c %s "$big")" "$work/zep.zep" \
      "$zep" create -q -m"$level" --method lz -C "$work" "$work/zep.zep" big.bin
  done
fi
