#!/usr/bin/env bash
# Builds everything and runs every test: native, sanitizers, the Windows
# cross build under Wine (unit tests and installers), and the fuzz targets.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

step "set-up"
"$root/scripts/setup.sh"

step "Windows cross build and its unit tests under Wine"
build_cross
(cd "$build/win32" && ctest --output-on-failure -j "$jobs")

step "native build and tests (including installers under Wine)"
build_native
(cd "$build/native" && ctest --output-on-failure -j "$jobs")

step "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_SANITIZE=ON >/dev/null
cmake --build "$build/asan" -j "$jobs"
(cd "$build/asan" && ctest --output-on-failure -j "$jobs" -LE slow)

step "fuzz targets (libFuzzer, briefly)"
cmake -S "$root" -B "$build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZEP_FUZZ=ON -DZEP_TESTS=OFF >/dev/null
cmake --build "$build/fuzz" -j "$jobs" --target fuzzers
"$root/fuzz/run_all.sh" "$build/fuzz" "${ZEP_FUZZ_SECONDS:-20}"

step "all tests passed"
