#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/) and runs each for SECONDS,
# at most FUZZ_JOBS (default 3) at a time, from its seeds and crash inputs.
#
#   tests/fuzz/run.sh SECONDS [TARGET...]     e.g. tests/fuzz/run.sh 600 wlz lgd
#
# Targets are the names after fuzz_ in tests/fuzz/fuzz_*.cpp (all by
# default). Each allocation may take 1 GiB and each input 10 s. Findings go
# to build-fuzz/findings/TARGET/; copy one into tests/fuzz/crashes/TARGET/
# with its fix so that ./test.sh keeps running it. The script ends with one
# line per target (executions, coverage, findings) and fails on a finding.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:?usage: tests/fuzz/run.sh SECONDS [TARGET...]}
shift
jobs=${FUZZ_JOBS:-3}
build=${LUMIGRAIN_FUZZ_BUILD:-build-fuzz}

# clang and its sanitizer runtimes (libFuzzer lives there) only here: the
# suite itself builds with the normal compiler.
scripts/install-deps.sh clang
major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1)
scripts/install-deps.sh "libclang-rt-${major}-dev"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name#fuzz_}")
  done
fi

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DLUMIGRAIN_SANITIZE=OFF -DLUMIGRAIN_TESTS=ON -DLUMIGRAIN_BENCH=OFF -DLUMIGRAIN_FUZZ=ON \
  > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j 4 --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0:allocator_may_return_null=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# The targets hand each input to the readers as a file: keep those in memory.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

run_one() {
  local t=$1
  local corpus=$build/corpus/$t findings=$build/findings/$t log=$build/logs/$t.log
  mkdir -p "$corpus" "$findings" "$build/logs"
  local dirs=("$corpus" "tests/fuzz/seeds/$t")
  [ -d "tests/fuzz/crashes/$t" ] && dirs+=("tests/fuzz/crashes/$t")
  # -close_fd_mask=1: the readers' messages on standard output would only
  # slow the run; libFuzzer reports on standard error.
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -malloc_limit_mb=1024 -rss_limit_mb=2048 \
    -timeout=10 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${dirs[@]}" > "$log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for t in "${targets[@]}"; do
  log=$build/logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2)
  found=$(find "$build/findings/$t" -type f | wc -l)
  echo "fuzz_$t: ${seconds}s, ${execs:-?} executions, coverage ${cov:-?} edges / ${ft:-?} features, $found findings"
  if [ "$found" -ne 0 ] || [ -z "$execs" ]; then
    failed=1
  fi
done
exit $failed
