#!/usr/bin/python3
"""Times our seed-band flood fill against skimage.segmentation.flood.

Both fill the same 256^3 volume (grey 96..159 from a coordinate hash, see
bench/floodfill_bench.cpp) from its centre, 26-connected, taking the voxels
whose value differs from the seed's by less than 24 (skimage's tolerance 23).
Our figure is BM_SeedBand/256 of floodfill_bench, built in Release in
build-release/. The last line printed is our time over skimage's.
"""
import json
import os
import subprocess
import sys
import time

DEBIAN_PYTHON = "/usr/bin/python3"
SIDE = 256
BAND = 24
REPEATS = 5


def run(cmd, **kw):
    print("+", " ".join(cmd), flush=True)
    subprocess.run(cmd, check=True, **kw)


def ensure_debian_python():
    """Re-runs this script under Debian's python3, with python3-skimage."""
    if os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)
    try:
        import skimage.segmentation  # noqa: F401
    except ImportError:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        try:
            run(["apt-get", "install", "-y", "python3-skimage"], env=env)
        except subprocess.CalledProcessError:
            run(["apt-get", "update"], env=env)
            run(["apt-get", "install", "-y", "python3-skimage"], env=env)
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)


def our_seconds(root):
    build = os.path.join(root, "build-release")
    run(["cmake", "-S", root, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DLUMIGRAIN_SANITIZE=OFF",
         "-DLUMIGRAIN_TESTS=OFF"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "--target", "floodfill_bench", "-j", str(os.cpu_count() or 2)],
        stdout=subprocess.DEVNULL)
    out = subprocess.run([os.path.join(build, "bench", "floodfill_bench"),
                          "--benchmark_filter=^BM_SeedBand/%d$" % SIDE,
                          "--benchmark_repetitions=%d" % REPEATS,
                          "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0]["time_unit"]]
    return min(b["real_time"] for b in runs) * unit, int(runs[0]["voxels"])


def skimage_seconds():
    import numpy as np
    from skimage.segmentation import flood

    z, y, x = np.meshgrid(*(np.arange(SIDE, dtype=np.uint32),) * 3, indexing="ij")
    h = (x * np.uint32(73856093)) ^ (y * np.uint32(19349663)) ^ (z * np.uint32(83492791))
    volume = (96 + (h >> np.uint32(7)) % np.uint32(64)).astype(np.uint8)
    seed = (SIDE // 2,) * 3
    best, voxels = None, 0
    for _ in range(REPEATS):
        start = time.perf_counter()
        mask = flood(volume, seed, connectivity=3, tolerance=BAND - 1)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
        voxels = int(mask.sum())
    return best, voxels


def main():
    ensure_debian_python()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ours, our_voxels = our_seconds(root)
    theirs, their_voxels = skimage_seconds()
    print("seed-band fill %d^3, band %d: ours %.1f ms (%d voxels), skimage flood %.1f ms (%d voxels)"
          % (SIDE, BAND, ours * 1e3, our_voxels, theirs * 1e3, their_voxels))
    if our_voxels != their_voxels:
        print("warning: the two fills took different voxel counts")
    print("ratio %.3f" % (ours / theirs))


if __name__ == "__main__":
    main()
