#!/usr/bin/env bash
# Makes a release of the committed HEAD in dist/: keltrop-VERSION-win32.zip (both Windows
# programs, README.txt, the sample, LICENSE), keltrop-VERSION-linux-x86_64.tar.gz (the native
# install tree: bin/keltrop and the CMake package, with LICENSE) and SHA256SUMS.
# Two runs on the same commit give the same bytes, whatever folders they build in.
#   usage: tools/release.sh [--work DIR] [--dist DIR]
# --work: where to export and build (default build/release, emptied first); --dist: where the
# archives go (default dist/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/release
dist=$root/dist
while [ $# -gt 0 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --dist) dist=$2; shift 2 ;;
    *) echo "usage: tools/release.sh [--work DIR] [--dist DIR]" >&2; exit 2 ;;
  esac
done
mkdir -p "$work" "$dist"
work=$(cd "$work" && pwd)
dist=$(cd "$dist" && pwd)

if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release: note: uncommitted changes are not part of the release" >&2
fi
# Every time in the archives and compilers' __DATE__ is the commit's.
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH

find "$work" -mindepth 1 -delete
src=$work/src
mkdir -p "$src"
git -C "$root" archive --format=tar HEAD | tar -x -C "$src"

# No build folder in the programs: paths in them start at the work folder.
flags="-ffile-prefix-map=$work/="
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
jobs=$(nproc)
configure() { # SOURCE BUILD [cmake options...]
  cmake -S "$1" -B "$2" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "${@:3}" >/dev/null
}

# keltrop optimised with the counts of a training run, as tools/build.sh does.
configure "$src" "$work/training" -DKELTROP_PROFILE_OUT="$work/profile"
cmake --build "$work/training" --target keltrop -j "$jobs"
python3 "$src/tools/profile/train.py" "$work/training/bin/keltrop" "$work/profile"
configure "$src" "$work/native" -DKELTROP_PROFILE="$work/profile"
cmake --build "$work/native" --target keltrop -j "$jobs"
cmake --install "$work/native" --prefix "$work/linux" --strip >/dev/null

# The Windows tree with plain CMake: it builds its own form compiler.
configure "$src" "$work/win32" --toolchain "$src/cmake/mingw-i686.cmake"
cmake --build "$work/win32" --target keltrop keltrop_frontend -j "$jobs"
cmake --install "$work/win32" --prefix "$work/windows" >/dev/null

version=$("$work/linux/bin/keltrop" --version)
version=${version#keltrop }
rm -f "$dist"/keltrop-*.zip "$dist"/keltrop-*.tar.gz "$dist/SHA256SUMS"
python3 "$src/tools/release/pack.py" "$version" "$src" "$work/windows" "$work/linux" "$dist"
(cd "$dist" && cat SHA256SUMS)
