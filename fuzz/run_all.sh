#!/usr/bin/env bash
# Runs every libFuzzer target of a ZEP_FUZZ build for a few seconds each,
# starting from a copy of its seed corpus (the seeds in the tree stay as they are).
# usage: fuzz/run_all.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for corpus in "$here"/corpus/*/; do
  name=$(basename "$corpus")
  binary=$build/fuzz/$name
  [ -x "$binary" ] || { echo "missing fuzz target $name" >&2; exit 1; }
  mkdir -p "$work/$name"
  cp "$corpus"/* "$work/$name/"
  echo "fuzzing $name for ${seconds}s"
  (cd "$work" && "$binary" "$work/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 2>&1 |
    grep -E "stat::number_of_executed_units|ERROR|SUMMARY" || true)
  # A crash leaves a crash- or leak- file behind.
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* >/dev/null 2>&1; then
    echo "fuzz target $name failed; inputs:" >&2
    ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* >&2
    exit 1
  fi
done
