#!/usr/bin/env bash
# Takes the README's pictures of the dialogs (docs/*.png): installers built
# by zep sfx run on a virtual display inside a Wine desktop, the window
# driver brings each dialog up, and ImageMagick's import photographs it.
# Needs the native and cross builds (scripts/test.sh makes both) and
# imagemagick.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
export ZEP_WINEPREFIX=$build/screenshot-prefix
display=:$(( 700 + $$ % 200 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb; rm -rf "$work"' EXIT
export DISPLAY=$display
sleep 1

zep=$build/native/tools/zep/zep
stub=$build/win32/src/driver/zepsfx.exe
driver=$build/win32/tests/installer/ui_driver.exe
win() { echo "Z:${1//\//\\}"; }

mkdir -p "$work/src/docs" "$work/out"
printf 'The program\n' > "$work/src/program.txt"
printf 'Read me\n' > "$work/src/docs/readme.txt"
cat > "$work/script.txt" <<'SCRIPT'
Title=Zepora Demo 1.0 Setup
Path=.\Zepora Demo
Text
{
<p><b>Zepora Demo 1.0</b></p>
This will install <b>Zepora Demo</b> on your computer.<br><br>
Choose a destination folder and press <b>Install</b>.
}
License=License agreement
{
ZEPORA DEMO LICENSE

You may install and use this program on any number of computers.
You may not sell it.

Press Accept to continue.
}
SCRIPT
"$zep" sfx -q -y --stub "$stub" --script "$work/script.txt" -o "$work/setup.exe" -C "$work/src" .

# shot NAME WINDOW STEPS...: runs the installer with the steps, and when the
# driver has found WINDOW photographs the desktop.
shot() {
  local name=$1 window=$2
  shift 2
  printf '%s\n' "$@" > "$work/steps.txt"
  (cd "$work/out" && "$root/scripts/wine-run" explorer /desktop=shots,680x460 "$driver" "$(win "$work/steps.txt")" \
    "$(win "$work/setup.exe")" > "$work/driver.log" 2>&1) &
  local run=$!
  for _ in $(seq 300); do grep -q "found $window" "$work/driver.log" 2>/dev/null && break; sleep 0.1; done
  sleep 1.5
  import -display "$display" -window root -crop 680x460+0+0 +repage "$root/docs/$name.png"
  wait $run || true
  echo "docs/$name.png"
}

shot license-dialog "License agreement" "wait License agreement" "sleep 4000" "press 1" \
  "wait Zepora Demo 1.0 Setup" "press 2"
shot start-dialog "Zepora Demo 1.0 Setup" "wait License agreement" "press 1" "wait Zepora Demo 1.0 Setup" \
  "sleep 4000" "press 2"
mkdir -p "$work/out/Zepora Demo"
printf 'An older program\n' > "$work/out/Zepora Demo/program.txt"
shot replace-prompt "Confirm file replace" "wait License agreement" "press 1" "wait Zepora Demo 1.0 Setup" \
  "press 1" "wait Confirm file replace" "sleep 4000" "press 113"
