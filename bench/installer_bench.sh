#!/usr/bin/env bash
# A mixed installer payload (x86 code, English text, C headers, cut into
# files) as our installer at the best level beside a solid-LZMA installer made
# by makensis: both sizes, and the time each takes to install silently under
# Wine (median of several runs).
# usage: [ZEP_OPTIONS="-m5 --solid --no-filters"] [ZEP_PAYLOAD_MB=4] bench/installer_bench.sh [corpus folder] [runs]
#   (the corpus comes from bench/make_corpus.sh; the stub from scripts/lib.sh's cross build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-/dev/shm/zep-lz-corpus}
runs=${2:-3}
zep=${ZEP:-$root/build/native/tools/zep/zep}
stub=${ZEP_STUB:-$root/build/win32/src/driver/zepsfx.exe}
work=${ZEP_BENCH_DIR:-$root/build/bench-installer}
wine_run=$root/scripts/wine-run
rm -rf "$work" && mkdir -p "$work/payload"

# shellcheck source=bench/installer_payload.sh
source "$root/bench/installer_payload.sh"
make_installer_payload "$corpus" "$work/payload" "${ZEP_PAYLOAD_MB:-4}"
bytes=$(du -sb "$work/payload" | cut -f1)

options=${ZEP_OPTIONS:--m5 --solid}
# shellcheck disable=SC2086 # the options are words
"$zep" sfx -q -y $options --stub "$stub" -o "$work/zep-setup.exe" -C "$work/payload" .
write_nsis_script "$work/setup.nsi" "$work/nsis-setup.exe" "$work/payload"
makensis -V1 "$work/setup.nsi" >/dev/null

# time_installs <installer> <arguments...>: installs into $work/run/out.
time_installs() {
  local installer=$1
  shift
  for _ in $(seq "$runs"); do
    rm -rf "$work/run" && mkdir -p "$work/run/out" && cp "$installer" "$work/run/setup.exe"
    local start
    start=$(millis)
    # Ours extracts into the current folder, makensis's into InstallDir: the same one.
    (cd "$work/run/out" && "$wine_run" ../setup.exe "$@" >/dev/null 2>&1)
    echo $(($(millis) - start))
    diff -r -q "$work/payload" "$work/run/out" >/dev/null || { echo "installed files differ" >&2; exit 1; }
  done | median
}

"$wine_run" cmd /c exit 0 >/dev/null 2>&1 || true  # the prefix is up before timing starts
zep_ms=$(time_installs "$work/zep-setup.exe" -s)
nsis_ms=$(time_installs "$work/nsis-setup.exe" /S)
zep_size=$(stat -c %s "$work/zep-setup.exe")
nsis_size=$(stat -c %s "$work/nsis-setup.exe")

printf 'payload: %d bytes (x86 code, English text, C headers in 256 KB files)\n' "$bytes"
printf '%-34s %12s %10s\n' "installer" "bytes" "install ms"
printf '%-34s %12d %10d\n' "zep sfx $options" "$zep_size" "$zep_ms"
printf '%-34s %12d %10d\n' "makensis SetCompressor /SOLID lzma" "$nsis_size" "$nsis_ms"
printf 'size zep / nsis = %.3f (goal: at most 1.0); time zep / nsis = %.2f (goal: at most 0.5)\n' \
  "$(awk "BEGIN {print $zep_size / $nsis_size}")" "$(awk "BEGIN {print $zep_ms / $nsis_ms}")"
rm -rf "$work"
