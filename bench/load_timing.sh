#!/usr/bin/env bash
# bench/load_timing.sh picture|cancel PROGRAM [PROGRAM...]
# Times volume loads of built programs from outside, through the X server
# (bench/load_timing.cpp), each run under an Xvfb of its own:
#   picture  a 512x512x400 four-channel volume: when its picture shows;
#   cancel   a 1024x1024x256 one-channel volume (a 1 GiB block once loaded
#            as RGBA): "Cancel" clicked CANCEL_AFTER ms (300) after the box
#            shows the read, and how long the box takes to show its next
#            stage (bar_at_click says how far the read had come).
# With several programs the runs alternate between them (A, B, A, B, ...).
# Before each run: a pause of PAUSE_S seconds (30), then a wait for a
# 1-minute load average below 1.0 (at most ten minutes, then it runs and
# says quiet_wait_s=gave_up); the volume's file is read into the page cache.
# The pause matters on this virtual machine: memory left unused for some
# seconds goes back to the host, and a load on it takes several times as
# long as one right after another run. Every run thus starts on such
# memory; TOUCH_MIB=4096 instead writes that much memory just before each
# start, so that every run gets recently used memory.
# RUNS (3) runs a program; volumes are made in DATA (build-timing/data) when
# missing; SHOTS=DIR keeps each run's pictures in DIR/<mode>-<build>-<run>/.
# Each program runs in the run/ folder beside it (font, Shaders/, data/,
# Movie/), with the settings of scripts/start-settings.sh, as run.sh starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mode=${1:-}
shift || true
if [[ "$mode" != picture && "$mode" != cancel ]] || [ $# -eq 0 ]; then
  echo "usage: $0 picture|cancel PROGRAM [PROGRAM...]" >&2
  exit 2
fi
programs=()
for p in "$@"; do
  programs+=("$(cd "$(dirname "$p")" && pwd)/$(basename "$p")")
done
runs=${RUNS:-3}
pause=${PAUSE_S:-30}
touch=${TOUCH_MIB:-0}
cancel_after=${CANCEL_AFTER:-300}
data=${DATA:-$root/build-timing/data}

# The tool, built in a folder of its own (Release, nothing else).
build="$root/build-timing"
"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUMIGRAIN_TESTS=OFF -DLUMIGRAIN_BENCH=ON > "$build.configure.log"
fi
cmake --build "$build" -j 3 --target load_timing > /dev/null
tool="$build/bench/load_timing"

# The volumes, by the first program's make_volume.
make_volume="$(dirname "${programs[0]}")/tools/make_volume"
mkdir -p "$data"
case "$mode" in
  picture) volume="$data/shells-512x512x400.dat"; size=(512 512 400 4) ;;
  cancel) volume="$data/shells-1024x1024x256-1ch.dat"; size=(1024 1024 256 1) ;;
esac
[ -f "$volume" ] || "$make_volume" sphere-shells "$volume" "${size[@]}"

for p in "${programs[@]}"; do
  run_dir="$(dirname "$p")/run"
  if [ ! -f "$run_dir/arial.ttf" ] || [ ! -d "$run_dir/Shaders" ]; then
    echo "$run_dir lacks the font or Shaders/: build that tree's lumigrain_run_dir target" >&2
    exit 1
  fi
  mkdir -p "$run_dir/data" "$run_dir/Movie"
done

source "$root/scripts/start-settings.sh"
for ((i = 1; i <= runs; ++i)); do
  for p in "${programs[@]}"; do
    label=$(basename "$(dirname "$(dirname "$p")")")
    shots=()
    if [ -n "${SHOTS:-}" ]; then
      shots=(--shots "$SHOTS/$mode-$label-$i")
    fi
    sleep "$pause"
    # The programs' own messages go to a log; the figures to stdout.
    line=$(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
      "$tool" "$mode" --label "$label" --dir "$(dirname "$p")/run" "${shots[@]}" \
      --read-file "${volume%.dat}.raw" --touch-mib "$touch" --cancel-after "$cancel_after" -- "$p" "$volume" \
      2>> "$build/load_timing.log") || true
    echo "run=$i ${line:-mode=$mode build=$label failed}"
  done
done
