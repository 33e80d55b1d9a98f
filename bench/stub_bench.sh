#!/usr/bin/env bash
# The installer stub's decode rate under Wine beside native zep's, on the same
# archives: a mixed payload packed with each option set of ZEP_OPTIONS (by
# default zep's best level as it is, PPMd on the text included, and the same
# with LZ alone) and once stored.
#
# Each time is the median of several runs. The stub runs the installer
# silently; native zep extracts the same archive (and tests it). The stored
# archive's time holds everything but the decoding (start-up, reading, the
# CRC, writing), so a decode rate is
#     payload bytes / (packed time - stored time)
# and the ratio of the two rates is how near the 32-bit stub under Wine comes
# to the native decoder. Wine's own start-up (an installer with a 1-byte file)
# is printed beside them.
#
# usage: [ZEP_OPTIONS="-m5 --solid,-m5 --solid --method lz"] [ZEP_PAYLOAD_MB=30] [ZEP_BENCH_KEEP=1] bench/stub_bench.sh [corpus folder] [runs]
#   (the corpus comes from bench/make_corpus.sh; the stub from scripts/lib.sh's
#   cross build; ZEP_BENCH_KEEP keeps the packed archives for the next run with
#   the same options, so that stub variants are compared without repacking)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-/dev/shm/zep-lz-corpus}
runs=${2:-5}
zep=${ZEP:-$root/build/native/tools/zep/zep}
stub=${ZEP_STUB:-$root/build/win32/src/driver/zepsfx.exe}
work=${ZEP_BENCH_DIR:-$root/build/bench-stub}
wine_run=$root/scripts/wine-run
IFS=, read -r -a option_sets <<<"${ZEP_OPTIONS:--m5 --solid,-m5 --solid --method lz}"
payload_mb=${ZEP_PAYLOAD_MB:-30}
# shellcheck source=bench/installer_payload.sh
source "$root/bench/installer_payload.sh"

# The archives are made again unless kept ones were packed the same way.
recipe="${option_sets[*]} / $payload_mb MB / $(stat -c %s "$zep")"
if [ -z "${ZEP_BENCH_KEEP:-}" ] || [ "$(cat "$work/recipe" 2>/dev/null)" != "$recipe" ]; then
  rm -rf "$work" && mkdir -p "$work/payload" "$work/tiny"
  make_installer_payload "$corpus" "$work/payload" "$payload_mb"
  printf x >"$work/tiny/one.txt"
  for i in "${!option_sets[@]}"; do
    # shellcheck disable=SC2086 # the options are words
    "$zep" create -q -y ${option_sets[$i]} "$work/packed$i.zep" -C "$work/payload" .
  done
  "$zep" create -q -y -m0 "$work/stored.zep" -C "$work/payload" .
  "$zep" create -q -y -m0 "$work/tiny.zep" -C "$work/tiny" .
  echo "$recipe" >"$work/recipe"
fi
bytes=$(du -sb "$work/payload" | cut -f1)
# An installer is the stub with the archive behind it, as zep sfx writes it.
for archive in "$work"/*.zep; do cat "$stub" "$archive" >"${archive%.zep}.exe"; done

# time_runs <expected folder> <command...>: runs the command in a fresh
# $work/run/out, checks what it extracted, prints the median milliseconds.
time_runs() {
  local expected=$1
  shift
  for _ in $(seq "$runs"); do
    rm -rf "$work/run" && mkdir -p "$work/run/out"
    local start
    start=$(millis)
    (cd "$work/run/out" && "$@" >/dev/null 2>&1) || { echo "failed: $*" >&2; exit 1; }
    echo $(($(millis) - start))
    if [ -n "$expected" ]; then
      diff -r -q "$expected" "$work/run/out" >/dev/null || { echo "extracted files differ: $*" >&2; exit 1; }
    fi
  done | median
}

"$wine_run" cmd /c exit 0 >/dev/null 2>&1 || true # the prefix is up before timing starts
native_stored=$(time_runs "$work/payload" "$zep" extract -q -y "$work/stored.zep")
test_stored=$(time_runs "" "$zep" test -q "$work/stored.zep")
wine_tiny=$(time_runs "$work/tiny" "$wine_run" "$work/tiny.exe" -s)
stub_stored=$(time_runs "$work/payload" "$wine_run" "$work/stored.exe" -s)

# rate <packed ms> <stored ms>: MB/s of the decoding alone.
rate() { awk -v b="$bytes" -v p="$1" -v s="$2" 'BEGIN {d = p - s; if (d < 1) d = 1; printf "%.0f", b / 1e6 / (d / 1000)}'; }
printf 'payload: %d bytes (x86 code, English text, C headers in 256 KB files)\n' "$bytes"
printf 'stub: %d bytes; median of %d runs; Wine start-up (1-byte installer): %d ms\n' \
  "$(stat -c %s "$stub")" "$runs" "$wine_tiny"
printf '%-36s %10s %10s %10s %12s\n' "" "bytes" "packed ms" "stored ms" "decode MB/s"
for i in "${!option_sets[@]}"; do
  archive=$work/packed$i
  native_packed=$(time_runs "$work/payload" "$zep" extract -q -y "$archive.zep")
  test_packed=$(time_runs "" "$zep" test -q "$archive.zep")
  stub_packed=$(time_runs "$work/payload" "$wine_run" "$archive.exe" -s)
  native_rate=$(rate "$native_packed" "$native_stored")
  stub_rate=$(rate "$stub_packed" "$stub_stored")
  size=$(stat -c %s "$archive.zep")
  echo "zep ${option_sets[$i]}:"
  printf '  %-34s %10d %10d %10d %12d\n' "native zep extract" "$size" "$native_packed" "$native_stored" "$native_rate"
  printf '  %-34s %10d %10d %10d %12d\n' "native zep test" "$size" "$test_packed" "$test_stored" \
    "$(rate "$test_packed" "$test_stored")"
  printf '  %-34s %10d %10d %10d %12d\n' "stub -s under Wine" "$size" "$stub_packed" "$stub_stored" "$stub_rate"
  printf '  stub / native extract decode rate = %.2f (goal: at least 0.7)\n' \
    "$(awk "BEGIN {print $stub_rate / $native_rate}")"
done
rm -rf "$work/run"
[ -n "${ZEP_BENCH_KEEP:-}" ] || rm -rf "$work"
