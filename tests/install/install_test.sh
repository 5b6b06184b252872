#!/bin/sh
# Installs the build into a fresh prefix, checks that exactly the public headers are installed
# (tests/install/public_headers.txt) and that each compiles on its own, and builds and runs the consumer project against it with find_package and with pkg-config.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR WORK_DIR CC CXX [CFLAGS CXXFLAGS LDFLAGS]
# The flags are the build's own (sanitizers, for one), which the consumers need to link.
set -eu
cmake=$1 build=$2 source=$3 work=$4 cc=$5 cxx=$6
cflags=${7:-} cxxflags=${8:-} ldflags=${9:-}
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" > "$work/install.log"
include=$prefix/include/redtrace

echo "== the public headers and no others"
(cd "$include" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) > "$work/installed_headers.txt"
if ! diff -u "$source/tests/install/public_headers.txt" "$work/installed_headers.txt"; then
  echo "installed headers differ from the public list (+ installed but not public, - public but missing)"
  exit 1
fi

echo "== every installed header on its own"
for header in $(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort); do
  printf '#include "%s"\n#include "%s"\n' "$header" "$header" > "$work/header.cpp"
  "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$include" "$work/header.cpp" ||
    { echo "$header does not compile on its own (or twice)"; exit 1; }
done
printf '#include "tracefile/redtrace_trace.h"\n' > "$work/header.c"
"$cc" -std=c11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$include" "$work/header.c"
# only the libraries, their headers, the package files, the commands, their man pages and the license
test -f "$prefix/share/doc/redtrace/LICENSE"
for command in trace-report trace-stats trace-battle trace-merge trace-replay warrior-asm warrior-list warrior-tune redtrace-hill; do
  test -s "$prefix/share/man/man1/$command.1" || { echo "no man page for $command"; exit 1; }
done
if find "$include" -name '*.cpp' | grep -q .; then echo "sources installed"; exit 1; fi

echo "== find_package(redtrace)"
"$cmake" -S "$source/tests/install/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" > "$work/configure.log"
"$cmake" --build "$work/cmake-build" > "$work/build.log"
"$work/cmake-build/consumer" "$work/cmake.trc"
"$work/cmake-build/c_consumer" "$work/cmake-c.trc"

echo "== pkg-config redtrace"
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name redtrace.pc)")
export PKG_CONFIG_PATH
"$cxx" -std=c++20 $cxxflags "$source/tests/install/consumer/consumer.cpp" $(pkg-config --cflags --libs redtrace) \
  $ldflags -o "$work/pc-consumer"
"$work/pc-consumer" "$work/pc.trc"
# a C program compiles with the C compiler and links with the C++ one: the libraries are C++
"$cc" -std=c11 $cflags -c "$source/tests/install/consumer/c_consumer.c" $(pkg-config --cflags redtrace) \
  -o "$work/c_consumer.o"
"$cxx" $cxxflags "$work/c_consumer.o" $(pkg-config --libs redtrace) $ldflags -o "$work/pc-c-consumer"
"$work/pc-c-consumer" "$work/pc-c.trc"

echo "== the files read back through the installed trace-report"
"$prefix/bin/trace-report" "$work/cmake.trc" > "$work/page.html"
grep -q '<tr><th># instructions</th><td>30000</td></tr>' "$work/page.html"
