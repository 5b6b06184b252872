#!/bin/sh
# Builds redtrace as a subdirectory of another project: without being asked it configures none of
# its tests, examples or fuzz targets, installs nothing and prefixes every target, and a program
# of the outer project links its libraries; asked with the options, it configures them.
# Usage: subproject_test.sh CMAKE SOURCE_DIR WORK_DIR CC CXX [CFLAGS CXXFLAGS LDFLAGS [LAUNCHER]]
# LAUNCHER (ccache, say) is the build's own compiler launcher, which saves compiling it all again.
set -eu
cmake=$1 source=$2 work=$3 cc=$4 cxx=$5
cflags=${6:-} cxxflags=${7:-} ldflags=${8:-} launcher=${9:-}
ctest=$(dirname "$cmake")/ctest
rm -rf "$work"
mkdir -p "$work"
configure() {
  dir=$1
  shift
  "$cmake" -S "$source/tests/install/subproject" -B "$dir" -DREDTRACE_SOURCE_DIR="$source" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_FLAGS="$cflags" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" "$@"
}

echo "== as a plain subproject"
configure "$work/plain" > "$work/plain.log" || { cat "$work/plain.log"; exit 1; }
# The outer CMakeLists.txt checks the targets; no test of redtrace's may register either.
if ! (cd "$work/plain" && "$ctest" -N) | grep -q 'Total Tests: 0'; then
  echo "redtrace registered tests in the outer project"
  exit 1
fi
"$cmake" --build "$work/plain" --target consumer -j2 > "$work/plain-build.log" || { cat "$work/plain-build.log"; exit 1; }
"$work/plain/consumer" "$work/subproject.trc"
# A parent that does not ask installs nothing of redtrace's.
"$cmake" --install "$work/plain" --prefix "$work/plain-prefix" > "$work/plain-install.log"
if [ -e "$work/plain-prefix" ] && find "$work/plain-prefix" -type f | grep -q .; then
  echo "redtrace installed files into the outer project's prefix:"
  find "$work/plain-prefix" -type f
  exit 1
fi

echo "== with the tests and examples asked for"
configure "$work/asked" -DREDTRACE_TESTS=ON -DREDTRACE_BUILD_EXAMPLES=ON -DEXPECT_OWN_TARGETS=ON \
  > "$work/asked.log" || { cat "$work/asked.log"; exit 1; }

echo "== asked with the older name of the tests' option"
configure "$work/older" -DREDTRACE_BUILD_TESTS=ON -DREDTRACE_BUILD_EXAMPLES=ON -DEXPECT_OWN_TARGETS=ON \
  > "$work/older.log" || { cat "$work/older.log"; exit 1; }
