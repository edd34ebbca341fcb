#!/usr/bin/env bash
# Builds both trees: build/native (host tools, native generator, unit tests; the test runner)
# and build/win32 (keltrop_frontend.exe, keltrop.exe and the Windows test programs), and
# build/training, which counts what keltrop does for the native tree's optimisation.
# The native tree goes first: the Windows build runs its form compiler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)

# keltrop's engine is built twice: in build/training to count what it does with typical settings
# files (tools/profile/train.py), then in build/native for good, optimised with those counts
# (with GCC; elsewhere nothing is counted and the second build is an ordinary one).
profile=$root/build/profile
if [ ! -f "$root/build/training/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build/training" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DKELTROP_PROFILE_OUT="$profile" >/dev/null
fi
cmake --build "$root/build/training" -j "$jobs" --target keltrop
if [ ! -f "$profile/done" ] || [ "$root/build/training/bin/keltrop" -nt "$profile/done" ] ||
  [ "$root/tools/profile/train.py" -nt "$profile/done" ]; then
  python3 "$root/tools/profile/train.py" "$root/build/training/bin/keltrop" "$profile"
fi

if ! grep -qx "KELTROP_PROFILE:PATH=$profile" "$root/build/native/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$root/build/native" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DKELTROP_PROFILE="$profile" >/dev/null
fi
cmake --build "$root/build/native" -j "$jobs"

if [ ! -f "$root/build/win32/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build/win32" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
    --toolchain "$root/cmake/mingw-i686.cmake" \
    -DFORMC_EXECUTABLE="$root/build/native/bin/formc" >/dev/null
fi
cmake --build "$root/build/win32" -j "$jobs"
