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
rm -rf "$demo" && mkdir -p "$demo/run"
step "packing examples/demo into $demo/setup.exe"
# The payload with the demo's Setup program, cross-built beside the stub.
cp -r "$root/examples/demo/payload" "$demo/payload"
cp "$build/win32/examples/demo/where.exe" "$demo/payload/bin/"
"$build/native/tools/zep/zep" sfx -y -m5 --stub "$build/win32/src/driver/zepsfx.exe" \
  --script "$root/examples/demo/setup.txt" -o "$demo/setup.exe" -C "$demo/payload" .

step "running setup.exe -s under Wine"
status=0
(cd "$demo/run" && "$root/scripts/wine-run" "$demo/setup.exe" -s) || status=$?
echo "exit code: $status"
wineserver -w  # Setup's program runs on after the installer has ended
installed="$WINEPREFIX/drive_c/Program Files/Zepora Demo"
echo "installed into $installed (the script's Path=Zepora Demo, below Program Files):"
find "$installed" -type f | sort | sed "s|$installed/|  |"
echo "desktop shortcut:"
find "$WINEPREFIX/drive_c/users" -path "*/Desktop/*" -name "Zepora Demo.lnk" | sed "s|^|  |"
echo "what the Setup program wrote:"
sed 's/^/  /' "$installed/bin/where-it-ran.txt"
exit $status
