#!/usr/bin/env bash
# ./run.sh [VOLUME.dat]
# Installs what is missing, builds, prepares the working directory and starts
# the program, on the generated sample volume when no volume is given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

scripts/install-deps.sh

build=${LUMIGRAIN_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMIGRAIN_TESTS=OFF -DLUMIGRAIN_BENCH=OFF > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

run="$build/run"
mkdir -p "$run/data" "$run/Movie"
if [ ! -f "$run/data/sample.dat" ]; then
  "$build/tools/make_volume" sphere-shells "$run/data/sample.dat" 160 140 120
fi

volume=${1:-data/sample.dat}
if [ $# -ge 1 ]; then
  volume=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run it as  xvfb-run -a ./run.sh [VOLUME.dat]" >&2
  exit 1
fi
cd "$run"
exec "$here/$build/lumigrain" "$volume"
