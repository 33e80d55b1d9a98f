#!/usr/bin/env bash
# Builds a demo installer from examples/demo and runs it silently under Wine.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

step "set-up"
"$root/scripts/setup.sh"
step "building the stub (mingw-w64, i686)"
build_cross -DZEP_TESTS=OFF
step "building zep"
build_native -DZEP_TESTS=OFF

demo=$build/demo
rm -rf "$demo" && mkdir -p "$demo/installed"
step "packing examples/demo into $demo/setup.exe"
"$build/native/tools/zep/zep" sfx -y -m5 --stub "$build/win32/src/driver/zepsfx.exe" \
  --script "$root/examples/demo/setup.txt" -o "$demo/setup.exe" -C "$root/examples/demo/payload" .

step "running setup.exe -s under Wine"
status=0
(cd "$demo/installed" && "$root/scripts/wine-run" "$demo/setup.exe" -s) || status=$?
echo "exit code: $status"
find "$demo/installed" -type f | sort | sed "s|$demo/installed/|  |"
exit $status
