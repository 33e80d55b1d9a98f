#!/usr/bin/env bash
# Builds the LZ benchmark corpus from files installed on this machine: three
# files of concatenated real data, each from a sorted file list with fixed
# byte caps, so the same machine always gives the same corpus.
#
#   x86_pe.bin        32-bit x86 PE code: Wine's i386 DLLs and EXEs and the
#                     mingw-w64 runtime DLLs, symbols stripped (30 MiB)
#   english_text.txt  licences, package copyright files, plain-text docs and
#                     decompressed English man pages (26 MiB)
#   c_headers.txt     C and C++ headers from /usr/include (22 MiB)
#   speech.wav        16-bit mono PCM: espeak-ng (Debian package espeak-ng)
#                     reading the start of the GPL-3 text
#   icons.bmp         24-bit BMP: Adwaita's 512x512 icons on white, stacked
#                     into one picture by ImageMagick's convert
#
# Usage: bench/make_corpus.sh [output folder]   (default /dev/shm/zep-lz-corpus)
set -euo pipefail
export LC_ALL=C
# Without it strip writes the current time into every PE header.
export SOURCE_DATE_EPOCH=0

out=${1:-/dev/shm/zep-lz-corpus}
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# append_capped <output> <total cap> <per-file cap> : file names on stdin.
# Takes the first <per-file cap> bytes of each file until <total cap> is reached.
append_capped() {
  local output=$1 total_cap=$2 file_cap=$3 name
  : >"$output"
  while IFS= read -r name; do
    if (($(stat -c %s "$output") >= total_cap)); then break; fi
    head -c "$file_cap" -- "$name" >>"$output" 2>/dev/null || true
  done
  if (($(stat -c %s "$output") < total_cap)); then
    echo "warning: $output has only $(stat -c %s "$output") bytes" >&2
  else
    truncate -s "$total_cap" "$output"
  fi
}

MiB=$((1024 * 1024))

# (a) PE code. Strip a copy of each file; keep it whole when strip refuses.
pe_list() {
  find /usr/lib/i386-linux-gnu/wine/i386-windows -maxdepth 1 -type f \( -name '*.dll' -o -name '*.exe' \) | sort
  find /usr/lib/gcc/i686-w64-mingw32 /usr/i686-w64-mingw32 -type f -name '*.dll' 2>/dev/null | sort
}
# Lists are written to files first: a loop that stops early must not break a pipe.
pe_list >"$scratch/pe.sources"
mkdir -p "$scratch/pe"
collected=0
while IFS= read -r name; do
  copy="$scratch/pe/$(printf '%s' "$name" | tr / _)"
  i686-w64-mingw32-strip -o "$copy" "$name" 2>/dev/null || cp "$name" "$copy"
  printf '%s\n' "$copy"
  collected=$((collected + $(stat -c %s "$copy")))
  if ((collected > 40 * MiB)); then break; fi  # well past the cap
done <"$scratch/pe.sources" >"$scratch/pe.list"
append_capped "$out/x86_pe.bin" $((30 * MiB)) $((2 * MiB)) <"$scratch/pe.list"

# (b) English text.
text_list() {
  find /usr/share/common-licenses -type f | sort
  find /usr/share/doc -type f -name copyright | sort
  find /usr/share/doc -type f \( -name '*.txt' -o -name 'README' -o -name 'NEWS' -o -name 'AUTHORS' -o -name 'TODO' \) | sort
}
mkdir -p "$scratch/man"
collected=0
find /usr/share/man/man[1-8] -type f -name '*.gz' | sort >"$scratch/man.sources"
while IFS= read -r name; do
  copy="$scratch/man/$(basename "$name" .gz)"
  zcat -- "$name" >"$copy" 2>/dev/null || continue
  printf '%s\n' "$copy"
  collected=$((collected + $(stat -c %s "$copy")))
  if ((collected > 30 * MiB)); then break; fi
done <"$scratch/man.sources" >"$scratch/man.list"
text_list >"$scratch/text.list"
cat "$scratch/man.list" >>"$scratch/text.list"
append_capped "$out/english_text.txt" $((26 * MiB)) $((256 * 1024)) <"$scratch/text.list"

# (c) C and C++ headers (the C++ library's have no extension).
find /usr/include -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.tcc' -o ! -name '*.*' \) |
  sort >"$scratch/headers.list"
append_capped "$out/c_headers.txt" $((22 * MiB)) $((256 * 1024)) <"$scratch/headers.list"

# (d) Media for the audio and RGB filters.
head -c 6000 /usr/share/common-licenses/GPL-3 | espeak-ng -s 175 -w "$out/speech.wav" --stdin
find /usr/share/icons/Adwaita/512x512 -type f -name '*.png' | sort | head -16 >"$scratch/icons.list"
mapfile -t icons <"$scratch/icons.list"
convert "${icons[@]}" -background white -alpha remove -resize '512x512!' -append -type TrueColor "BMP3:$out/icons.bmp"

ls -l "$out"
