# Shared by demo.sh and test.sh: the build folders and how to fill them.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
jobs=$(nproc 2>/dev/null || echo 2)

export ZEP_WINEPREFIX=$build/wineprefix
export WINEPREFIX=$ZEP_WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

step() { printf '\n== %s\n' "$*"; }

# The stub, cross-built for 32-bit Windows; tests under Wine come with it.
build_cross() {
  cmake -S "$root" -B "$build/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DZEP_TESTS=ON "$@" >/dev/null
  cmake --build "$build/win32" -j "$jobs"
}

# zep, the core and its tests, natively; the Wine installer tests use the cross-built stub.
build_native() {
  cmake -S "$root" -B "$build/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZEP_STUB="$build/win32/src/driver/zepsfx.exe" -DZEP_TESTS=ON "$@" >/dev/null
  cmake --build "$build/native" -j "$jobs"
}
