#!/usr/bin/env bash
# What a publisher's users get: the same payload as our installer at the best
# level (filters on, solid) and as a solid-LZMA NSIS installer (makensis from
# Debian's nsis package), both run silently under Wine several times in one
# run. Prints sizes, median extraction times and the two ratios.
#
# Payload: the PE, text and header files of bench/make_corpus.sh.
# usage: bench/installer_bench.sh [corpus folder] [runs]
#        (default /dev/shm/zep-lz-corpus, 5 runs; needs build/native and build/win32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-/dev/shm/zep-lz-corpus}
runs=${2:-5}
zep=$root/build/native/tools/zep/zep
stub=$root/build/win32/src/driver/zepsfx.exe
work=${ZEP_BENCH_DIR:-$root/build/bench-installer}
for tool in "$zep" "$stub"; do [ -f "$tool" ] || { echo "missing $tool: build native and win32 first" >&2; exit 1; }; done
command -v makensis >/dev/null || { echo "makensis missing: apt-get install nsis" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work/payload"
for name in x86_pe.bin english_text.txt c_headers.txt; do
  [ -f "$corpus/$name" ] || { echo "missing $corpus/$name: run bench/make_corpus.sh" >&2; exit 1; }
  cp "$corpus/$name" "$work/payload/"
done
bytes=$(du -sb "$work/payload" | cut -f1)

"$zep" sfx -q -y --stub "$stub" -m5 --solid -o "$work/zep-setup.exe" -C "$work/payload" .
cat >"$work/setup.nsi" <<NSI
Unicode true
SetCompressor /SOLID lzma
SetCompressorDictSize 64
RequestExecutionLevel user
SilentInstall silent
OutFile "nsis-setup.exe"
InstallDir "\$EXEDIR\\out"
Section
  SetOutPath "\$INSTDIR"
  File /r "payload\\*.*"
SectionEnd
NSI
(cd "$work" && makensis -V1 setup.nsi)

millis() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Each run extracts into a fresh folder beside the installer; the output is
# compared once with the payload.
time_runs() {
  local installer=$1
  shift
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    start=$(millis)
    (cd "$work/out" && "$root/scripts/wine-run" "$installer" "$@" >/dev/null 2>&1)
    echo $(($(millis) - start))
  done | median
}
check() {
  diff -r "$work/payload" "$work/out" >/dev/null || { echo "$1: extracted files differ from the payload" >&2; exit 1; }
}

"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true  # the prefix and wineserver up before timing
zep_ms=$(time_runs "$work/zep-setup.exe" /S)
check "zep installer"
nsis_ms=$(time_runs "$work/nsis-setup.exe" /S)
check "NSIS installer"

zep_size=$(stat -c %s "$work/zep-setup.exe")
nsis_size=$(stat -c %s "$work/nsis-setup.exe")
printf 'payload: %d bytes (x86_pe.bin, english_text.txt, c_headers.txt); median of %d silent runs under Wine\n' \
  "$bytes" "$runs"
printf '%-28s %12s %8s %10s\n' "installer" "bytes" "ratio" "ms"
printf '%-28s %12d %7.2f%% %10d\n' "zep sfx -m5 --solid" "$zep_size" "$(awk "BEGIN {print 100 * $zep_size / $bytes}")" "$zep_ms"
printf '%-28s %12d %7.2f%% %10d\n' "NSIS /SOLID lzma" "$nsis_size" "$(awk "BEGIN {print 100 * $nsis_size / $bytes}")" "$nsis_ms"
printf 'size zep / NSIS = %.3f, extraction time zep / NSIS = %.3f\n' \
  "$(awk "BEGIN {print $zep_size / $nsis_size}")" "$(awk "BEGIN {print $zep_ms / $nsis_ms}")"
rm -rf "$work"
