#!/usr/bin/env bash
# ./run.sh [VOLUME.dat]
# Installs what is missing, builds, prepares the working directory and starts
# the program, on the generated sample volume when no volume is given. The
# package check and the CMake configure run only when something they depend
# on changed (scripts/prepare-build.sh); the build step is quick when nothing
# did.
set -euo pipefail

# The volume is named from the caller's folder: make it absolute before
# leaving that folder. The file need not exist: the program reports it.
volume=
if [ $# -ge 1 ]; then
  case "$1" in
    /*) volume=$1 ;;
    *) volume="$PWD/$1" ;;
  esac
fi

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

build=${LUMIGRAIN_BUILD:-build}
# Ninja: its check of an unchanged build takes a fraction of a second; make's
# takes seconds (it runs every target's moc step).
scripts/prepare-build.sh "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIGRAIN_TESTS=OFF -DLUMIGRAIN_BENCH=OFF
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

run="$build/run"
mkdir -p "$run/data" "$run/Movie"
if [ ! -f "$run/data/sample.dat" ]; then
  "$build/tools/make_volume" sphere-shells "$run/data/sample.dat" 160 140 120
fi
volume=${volume:-data/sample.dat}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run it as  xvfb-run -a ./run.sh [VOLUME.dat]" >&2
  exit 1
fi
cd "$run"
source "$here/scripts/start-settings.sh"
case "$build" in
  /*) exec "$build/lumigrain" "$volume" ;;
  *) exec "$here/$build/lumigrain" "$volume" ;;
esac
