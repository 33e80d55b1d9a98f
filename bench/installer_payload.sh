# shellcheck shell=bash
# Sourced by the installer benchmarks: the mixed payload an application ships.
# make_installer_payload <corpus folder> <folder> <MB of each kind>: x86 code,
# English text and C headers from bench/make_corpus.sh, cut into 256 KB files.
make_installer_payload() {
  local corpus=$1 folder=$2 megabytes=$3 kind
  for kind in x86_pe.bin english_text.txt c_headers.txt; do
    mkdir -p "$folder/${kind%.*}"
    head -c $((megabytes << 20)) "$corpus/$kind" | split -b $((256 << 10)) -d -a 3 - "$folder/${kind%.*}/part"
  done
}

# write_nsis_script <script> <installer> <payload folder>: the peer, a solid-LZMA
# installer of the same payload that extracts silently beside itself into out/.
write_nsis_script() {
  cat >"$1" <<NSI
SetCompressor /SOLID lzma
OutFile "$2"
SilentInstall silent
RequestExecutionLevel user
InstallDir "\$EXEDIR\\out"
Section
  SetOutPath "\$INSTDIR"
  File /r "$3/*.*"
SectionEnd
NSI
}

millis() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
