#!/usr/bin/env bash
# bench/run.sh [NAME...]
# Builds the benchmarks in Release (no sanitizers, no tests) in
# build-release/ and runs the ones named (volio, filters, ... or
# volio_bench), or all of them. Extra Google Benchmark flags can be passed
# through BENCH_FLAGS, e.g. BENCH_FLAGS=--benchmark_filter=Load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${LUMIGRAIN_RELEASE_BUILD:-$root/build-release}
scripts/prepare-build.sh "$build" -DCMAKE_BUILD_TYPE=Release \
  -DLUMIGRAIN_SANITIZE=OFF -DLUMIGRAIN_TESTS=OFF -DLUMIGRAIN_BENCH=ON

names=()
for arg in "$@"; do
  names+=("${arg%_bench}_bench")
done
if [ ${#names[@]} -eq 0 ]; then
  for src in bench/*_bench.cpp; do
    names+=("$(basename "$src" .cpp)")
  done
fi

cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${names[@]}"

# The programs run where the program itself runs (fonts, shaders, data/).
cmake --build "$build" --target lumigrain_run_dir > /dev/null
cd "$build/run"
# Huge pages and briefly spinning OpenMP threads, as the program gets them.
source "$root/scripts/start-settings.sh"
for name in "${names[@]}"; do
  echo "== $name"
  # shellcheck disable=SC2086
  "$build/bench/$name" ${BENCH_FLAGS:-}
done
