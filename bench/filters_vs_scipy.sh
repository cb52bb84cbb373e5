#!/usr/bin/env bash
# Times our 3D Gaussian (size 21, sigma 21/4.9, on a 256^3 RGBA volume) against
# scipy.ndimage doing the same three 1D passes in float64 on the same volume,
# and prints our time over scipy's as the last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIGRAIN_RELEASE_BUILD:-$root/build-release}
python=/usr/bin/python3   # Debian's own, where python3-scipy installs

"$root/scripts/install-deps.sh" python3-numpy python3-scipy >&2

# The same Release configuration as bench/run.sh.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMIGRAIN_SANITIZE=OFF \
  -DLUMIGRAIN_TESTS=OFF -DLUMIGRAIN_BENCH=ON > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target filters_bench >&2

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build/bench/filters_bench" --benchmark_filter='^BM_Gaussian/256/21/real_time$' \
  --benchmark_repetitions=3 --benchmark_out="$json" --benchmark_out_format=json >&2

"$python" - "$json" <<'PY'
import json, math, sys, time
import numpy as np
from scipy import ndimage

ours_ms = min(b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
              if b.get("run_type") == "iteration")

n, size = 256, 21
sigma = size / 4.9
a = (size - 1) // 2
# The benchmark's volume: (x*x + 3y + 5z*z + 64c + xyz) mod 256, indexed [z, y, x, c].
z, y, x, c = np.ogrid[0:n, 0:n, 0:n, 0:4]
volume = ((x * x + 3 * y + 5 * z * z + 64 * c + x * y * z) & 0xff).astype(np.uint8)
# The filter's kernel: normalised exp(-r^2 / (2 sigma^2)) / sqrt(2 pi sigma), per axis.
r = np.arange(size) - a
weights = np.exp(-(r * r) / (2.0 * sigma * sigma)) / math.sqrt(6.2831855 * sigma)
weights /= weights.sum()

def scipy_gaussian(v):
    out = v.copy()
    s = v.astype(np.float64)
    for axis in (0, 1, 2):
        s = ndimage.correlate1d(s, weights, axis=axis, output=np.float64, mode="nearest")
    inner = (slice(a, n - a),) * 3
    out[inner] = np.floor(s[inner] + 0.5).astype(np.uint8)
    return out

runs = []
for _ in range(2):
    t = time.perf_counter()
    scipy_gaussian(volume)
    runs.append(time.perf_counter() - t)
scipy_ms = 1000.0 * min(runs)
import scipy
print(f"Gaussian size {size} sigma {sigma:.4f} on {n}^3 RGBA: ours {ours_ms:.0f} ms, "
      f"scipy {scipy.__version__} ndimage float64 {scipy_ms:.0f} ms (ours / scipy below)")
print(f"{ours_ms / scipy_ms:.3f}")
PY
