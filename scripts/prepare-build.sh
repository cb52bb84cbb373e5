#!/usr/bin/env bash
# scripts/prepare-build.sh BUILD [CMAKE OPTION...]
# Makes BUILD ready for `cmake --build`, doing only what is needed, so that a
# start with nothing changed costs no more than the build step's own check:
# - the Debian packages are checked (and the missing ones installed) when
#   BUILD has not had them checked since scripts/install-deps.sh last changed;
# - BUILD is configured with the options given when it has no CMake cache,
#   was configured with other options, or a CMakeLists.txt or cmake/ file
#   changed since. (The build step itself runs CMake again when a file it
#   read changed; configuring here also covers a cache left by a failed or
#   differently-optioned configure.)
# A failed configure checks the packages again and tries once more.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
mkdir -p "$build"

deps_stamp="$build/.deps-checked"
check_deps() {
  "$root/scripts/install-deps.sh"
  touch "$deps_stamp"
}
deps_checked=0
if [ ! -f "$deps_stamp" ] || [ "$root/scripts/install-deps.sh" -nt "$deps_stamp" ]; then
  check_deps
  deps_checked=1
fi

configure_stamp="$build/.configured"
options=$(printf '%s\n' "$@")
needs_configure() {
  [ -f "$build/CMakeCache.txt" ] && [ -f "$configure_stamp" ] || return 0
  [ "$(cat "$configure_stamp")" = "$options" ] || return 0
  # Build folders and .git are pruned: they hold thousands of files.
  [ -n "$(find "$root" \( -path "$root/build*" -o -path "$root/.git" \) -prune -o \
            \( -name CMakeLists.txt -o -name '*.cmake' \) -newer "$configure_stamp" -print -quit)" ]
}
# The generator asked for (-G NAME), if any.
generator=
previous=
for option in "$@"; do
  if [ "$previous" = -G ]; then
    generator=$option
  elif [[ $option == -G?* ]]; then
    generator=${option#-G}
  fi
  previous=$option
done
configure() {
  rm -f "$configure_stamp"
  # CMake refuses to change the generator of a build folder: start its
  # cache afresh (the compiler cache keeps the rebuild short).
  if [ -n "$generator" ] && [ -f "$build/CMakeCache.txt" ] \
      && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  cmake -S "$root" -B "$build" "$@" > "$build.configure.log" 2>&1
}
if needs_configure; then
  if ! configure "$@"; then
    if [ $deps_checked -eq 1 ] || ! { check_deps && configure "$@"; }; then
      cat "$build.configure.log"
      exit 1
    fi
  fi
  printf '%s\n' "$options" > "$configure_stamp"
fi
