#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless (the tests that
# need OpenGL or a window run under Xvfb).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

build=${LUMIGRAIN_TEST_BUILD:-build-test}
jobs=$(nproc 2>/dev/null || echo 2)

# Packages and configure only when needed (a fresh machine gets both).
scripts/prepare-build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DLUMIGRAIN_SANITIZE=ON -DLUMIGRAIN_TESTS=ON -DLUMIGRAIN_BENCH=OFF
cmake --build "$build" -j "$jobs"

cd "$build"
source "$root/scripts/start-settings.sh"
# -noreset: by default the server resets whenever its last client leaves,
# and a test connecting during that reset fails to open the display (seen
# under load: 4 and 17 of 960 connections; none with -noreset).
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" ctest --output-on-failure -j "$jobs" "$@"
