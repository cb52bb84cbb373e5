#!/usr/bin/python3
"""Times our filters, flood fills and RAW loads against what a user would
otherwise reach for (scipy.ndimage, scikit-image, numpy) on the same data,
and reads each against the machine's floors.

Every case runs on both sides back to back, best of five each, and the
outputs are checked to agree before the ratio (our time over the peer's)
is printed. The floors are measured in the same run by floors_bench: the
all-core copy rate (bytes copied per second) and the all-core float
multiply-add rate; a case's floor is the time its bytes need at the copy
rate, or its multiply-adds at the FMA rate, whichever is longer.

Usage: bench/compare_peers.py [floors|filters|fills|raw ...]   (all by default)
Our programs are built in Release in $LUMIGRAIN_RELEASE_BUILD (default
build-release/). Runs under Debian's /usr/bin/python3 with python3-numpy,
python3-scipy and python3-skimage, installed when missing. As the machine
may be shared, the figures to quote are the ratios, not the times.
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import time

DEBIAN_PYTHON = "/usr/bin/python3"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("LUMIGRAIN_RELEASE_BUILD", os.path.join(ROOT, "build-release"))
REPEATS = 5
# LUMIGRAIN_PEER_SIDES=256 limits the cases to the sides given (the 512^3
# cases take minutes on a busy machine).
SIDES = [int(n) for n in os.environ.get("LUMIGRAIN_PEER_SIDES", "256 512").split()]
PACKAGES = ["python3-numpy", "python3-scipy", "python3-skimage"]
# Starts a program with the huge-page and OpenMP settings the program gets.
START_SETTINGS = os.path.join(ROOT, "scripts", "start-settings.sh")


def bench_program(name):
    """The command that starts one of our benchmark programs."""
    return [START_SETTINGS, os.path.join(BUILD, "bench", name)]


def ensure_debian_python():
    if os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)
    try:
        import numpy  # noqa: F401
        import scipy.ndimage  # noqa: F401
        import skimage.segmentation  # noqa: F401
    except ImportError:
        subprocess.run([os.path.join(ROOT, "scripts", "install-deps.sh")] + PACKAGES, check=True)
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)


def build(targets):
    if os.environ.get("LUMIGRAIN_PEER_BUILT") == "1":   # the programs are built already
        return
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release", "-DLUMIGRAIN_SANITIZE=OFF",
                    "-DLUMIGRAIN_TESTS=OFF", "-DLUMIGRAIN_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2), "--target"] + targets,
                   check=True, stdout=subprocess.DEVNULL)


def ours(program, case, env=None):
    """Best of five repetitions of one benchmark case: (seconds, counters)."""
    out = subprocess.run(bench_program(program) + ["--benchmark_filter=^%s$" % case,
                          "--benchmark_repetitions=%d" % REPEATS, "--benchmark_format=json"],
                         check=True, capture_output=True, text=True, env=dict(os.environ, **(env or {}))).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    if not runs:
        sys.exit("no benchmark matches %s" % case)
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[runs[0]["time_unit"]]
    best = min(runs, key=lambda b: b["real_time"])
    return best["real_time"] * unit, best


def peer(fn):
    """Best of five calls of fn: (seconds, the last result)."""
    best, result = float("inf"), None
    for _ in range(REPEATS):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


class Report:
    def __init__(self, floors):
        self.floors = floors
        self.rows = []

    def add(self, name, mine, theirs, agree, floor_bytes=0.0, floor_fma=0.0):
        floor = 0.0
        if self.floors:
            floor = max(floor_bytes / self.floors["copy_all"], floor_fma / self.floors["fma_all"])
        self.rows.append((name, mine, theirs, agree, floor))
        print("%-34s ours %9.2f ms  peer %9.2f ms  ratio %6.3f  ours/floor %7.1f  %s"
              % (name, mine * 1e3, theirs * 1e3, mine / theirs, mine / floor if floor else float("nan"),
                 "outputs agree" if agree is True else "OUTPUTS DIFFER: %s" % agree), flush=True)


def measure_floors():
    build(["floors_bench"])
    out = subprocess.run(bench_program("floors_bench") + ["--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    best = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["name"].split("/")[0]
        rate = b.get("bytes_per_second") or b.get("FMA_per_s")
        best[name] = max(best.get(name, 0.0), rate)
    floors = {"copy_one": best["BM_CopyOneCore"], "copy_all": best["BM_CopyAllCores"],
              "fma_one": best["BM_FmaOneCore"], "fma_all": best["BM_FmaAllCores"]}
    print("floors: copy %.1f GB/s on one core, %.1f GB/s on all; %.1f G float multiply-adds/s on one core, "
          "%.1f G on all" % (floors["copy_one"] / 1e9, floors["copy_all"] / 1e9, floors["fma_one"] / 1e9,
                             floors["fma_all"] / 1e9), flush=True)
    return floors


def filter_volume(n):
    import numpy as np
    # filters_bench's volume: (x*x + 3y + 5z*z + 64c + xyz) mod 256, indexed [z, y, x, c].
    z, y, x, c = np.ogrid[0:n, 0:n, 0:n, 0:4]
    return ((x * x + 3 * y + 5 * z * z + 64 * c + x * y * z) & 0xff).astype(np.uint8)


def our_filtered(name, n):
    import numpy as np
    with tempfile.NamedTemporaryFile(suffix=".rgba") as f:
        subprocess.run(bench_program("filters_bench") + ["--dump=%s,%d,%s" % (name, n, f.name)],
                       check=True)
        return np.fromfile(f.name, dtype=np.uint8).reshape(n, n, n, 4)


def close(a, b, border, tolerance):
    """True when a and b differ by at most tolerance inside the border, else a description."""
    import numpy as np
    inner = (slice(border, a.shape[0] - border),) * 3
    d = np.abs(a[inner].astype(np.int16) - b[inner].astype(np.int16))
    if int(d.max()) <= tolerance:
        return True
    return "max difference %d, mean %.3f" % (int(d.max()), float(d.mean()))


def compare_filters(report):
    import numpy as np
    from scipy import ndimage
    build(["filters_bench"])
    size, a = 21, 10
    sigma = size / 4.9
    # A user's Gaussian: on the uint8 volume, not across the channels, cut at
    # the same radius (int(truncate * sigma + 0.5) = a).
    def gaussian(v):
        return ndimage.gaussian_filter(v, sigma=(sigma, sigma, sigma, 0), truncate=a / sigma, mode="nearest")

    def unsharp(v):
        o = v.astype(np.int16)
        return np.minimum(255, o + np.maximum(0, o - gaussian(v))).astype(np.uint8)

    w = np.array([[2, 3, 2], [3, 6, 3], [2, 3, 2]], dtype=np.float32)
    r = np.arange(3, dtype=np.float32) - 1
    kx = r[None, None, :] * w[:, :, None]      # [z, y, x]: (x - 1) W[z][y]
    ky = r[None, :, None] * w[:, None, :]      # (y - 1) W[z][x]
    kz = r[:, None, None] * w[None, :, :]      # (z - 1) W[y][x]

    def sobel(v):
        red = v[..., 0].astype(np.float32)
        g = np.sqrt(sum(ndimage.correlate(red, k) ** 2 for k in (kx, ky, kz))) / 52.0
        out = v.copy()
        out[1:-1, 1:-1, 1:-1, :3] = np.minimum(g[1:-1, 1:-1, 1:-1], 255).astype(np.uint8)[..., None]
        return out

    def equalise(v):
        alpha = v[..., 3]
        hist = np.bincount(alpha.ravel(), minlength=256)
        hist[0] = 0
        e = hist.sum()
        lut = np.floor(255.0 / e * np.cumsum(hist) + 0.5).astype(np.uint8) if e else np.zeros(256, np.uint8)
        return np.repeat(lut[alpha][..., None], 4, axis=3)

    def stretch(v):
        alpha = v[..., 3]
        s = np.cumsum(np.bincount(alpha.ravel(), minlength=256))
        low = int(np.argmax(s > 0.05 * alpha.size))
        high = int(np.nonzero(s < 0.95 * alpha.size)[0][-1])
        lut = np.clip(255.0 * (np.arange(256) - low) / (high - low), 0, 255).astype(np.uint8)
        return np.where((alpha != 0)[..., None], lut[alpha][..., None], v)

    cases = [("Gaussian size 21, 256^3", "BM_Gaussian/256/21/real_time", 256, gaussian, "gaussian21", a, 3,
              3 * size, 2),
             ("Gaussian size 21, 512^3", "BM_Gaussian/512/21/real_time", 512, gaussian, "gaussian21", a, 3,
              3 * size, 2),
             ("unsharp size 21, 256^3", "BM_Unsharp/256/21/real_time", 256, unsharp, "unsharp21", a, 3, 3 * size, 2),
             ("Sobel, 256^3", "BM_Sobel/256/real_time", 256, sobel, "sobel", 1, 1, 0, 2),
             ("equalise, 256^3", "BM_HistogramEqualise/256/real_time", 256, equalise, "equalise", 0, 0, 0, 3),
             ("stretch, 256^3", "BM_ContrastStretch/256/real_time", 256, stretch, "stretch", 0, 0, 0, 3)]
    for label, case, n, fn, dump_name, border, tolerance, taps, passes in cases:
        if n not in SIDES:
            continue
        volume = filter_volume(n)
        mine, _ = ours("filters_bench", case)
        theirs, result = peer(lambda: fn(volume))
        agree = close(our_filtered(dump_name, n), result, border, tolerance)
        # Bytes: read and written once a pass over the volume; multiply-adds:
        # the separable sums (a 1D pass of `taps` weights per axis).
        report.add(label, mine, theirs, agree, floor_bytes=passes * volume.nbytes, floor_fma=taps * volume.size)
        del volume, result


def fill_volumes(n):
    import numpy as np
    # floodfill_bench's volumes, built by broadcasting to keep 512^3 small.
    z, y, x = np.ogrid[0:n, 0:n, 0:n]
    u = lambda a, k: (a.astype(np.uint32) * np.uint32(k))
    h = u(x, 73856093) ^ u(y, 19349663) ^ u(z, 83492791)
    noise = (96 + (h >> np.uint32(7)) % np.uint32(64)).astype(np.uint8)
    del h
    c, r = n // 2, n // 2 - 2   # sqrt(d2) < r exactly when d2 < r * r (integers)
    x, y, z = (a.astype(np.int32) for a in (x, y, z))
    inside = (x - c) ** 2 + (y - c) ** 2 + (z - c) ** 2 < r * r
    ball = np.where(inside, (40 + (x + 3 * y + 5 * z) % 200).astype(np.uint8), np.uint8(0))
    return noise, ball


def huge_pages_note():
    """Whether each side's large blocks ask for huge pages (they cut the cost of fresh pages)."""
    import numpy as np
    try:
        from numpy.core import multiarray
    except ImportError:
        from numpy._core import multiarray
    peer_side = getattr(multiarray, "_get_madvise_hugepage", lambda: "unknown")()
    err = subprocess.run(bench_program("floodfill_bench") + ["--benchmark_list_tests=true",
                          "--benchmark_filter=^$"], capture_output=True, text=True).stderr
    ours_side = [line for line in err.splitlines() if line.startswith("GLIBC_TUNABLES=")]
    return "huge pages: ours %s; numpy %s (madvise on large arrays: %s)" % (
        ours_side[0] if ours_side else "not reported", np.__version__, peer_side)


def same_voxels(run, mask):
    """True when our fill took the voxels of the peer's mask ([z, y, x]: flat
    indices are ours), compared by count and by the sum of their indices."""
    import numpy as np
    count = int(mask.sum())
    index_sum = int(np.flatnonzero(mask).sum(dtype=np.uint64)) % (1 << 40)
    ours_sum = int(run.get("index_sum", index_sum))   # older builds report the count alone
    if count == int(run["voxels"]) and index_sum == ours_sum:
        return True
    return "%d voxels against %d, index sums %d and %d" % (run["voxels"], count, ours_sum, index_sum)


def compare_fills(report):
    from skimage.segmentation import flood
    build(["floodfill_bench"])
    print(huge_pages_note(), flush=True)
    for n in SIDES:
        noise, ball = fill_volumes(n)
        seed = (n // 2,) * 3
        # The depth fill (500 layers) takes every non-zero voxel joined to the
        # seed: a user floods the mask of non-zero voxels.
        mine, run = ours("floodfill_bench", "BM_Depth/%d/real_time" % n)
        theirs, mask = peer(lambda: flood(ball > 0, seed, connectivity=3))
        agree = same_voxels(run, mask)
        report.add("depth fill %d^3" % n, mine, theirs, agree, floor_bytes=ball.nbytes * 4 + ball.nbytes)
        # Band 24: |v - s| < 24, skimage's tolerance 23.
        mine, run = ours("floodfill_bench", "BM_SeedBand/%d/real_time" % n)
        theirs, mask = peer(lambda: flood(noise, seed, connectivity=3, tolerance=23))
        agree = same_voxels(run, mask)
        report.add("seed-band fill %d^3" % n, mine, theirs, agree, floor_bytes=noise.nbytes * 4 + noise.nbytes)
        del noise, ball


def block_digest(block):
    """volio_bench's digest of a loaded block: the sum of its little-endian
    64-bit words, the i-th weighted by 2i + 1, modulo 2^64."""
    import numpy as np
    words = np.ascontiguousarray(block).reshape(-1).view("<u8")   # whole words: the sides are powers of two
    return int((words * (2 * np.arange(words.size, dtype=np.uint64) + 1)).sum(dtype=np.uint64))


def compare_raw(report):
    import numpy as np
    build(["volio_bench"])
    shown = False
    with tempfile.TemporaryDirectory() as keep:
        for n in SIDES:
            for channels, dtype in ((1, np.uint8), (4, np.uint8), (6, "<f4")):
                case = "BM_LoadRAW/side:%d/channels:%d/real_time" % (n, channels)
                mine, run = ours("volio_bench", case, env={"LUMIGRAIN_BENCH_RAW_DIR": keep})
                path = os.path.join(keep, "v_%d_%d.raw" % (n, channels))
                theirs, data = peer(lambda: np.fromfile(path, dtype=dtype))
                # The RGBA block the file should load as (the sides fill the
                # grid: no padding), built outside the timing: a grey byte or
                # a float's byte (the low byte of f * 255 + 0.5 truncated
                # toward zero) four times; RGBA bytes as they are.
                if channels == 6:
                    data = np.repeat((np.trunc(data.astype(np.float64) * 255.0 + 0.5).astype(np.int64) & 255)
                                     .astype(np.uint8), 4)
                elif channels == 1:
                    data = np.repeat(data, 4)
                label = dict(item.split("=", 1) for item in run.get("label", "").split())
                expected = "%016x" % block_digest(data)
                agree = True if label.get("digest") == expected else \
                    "digests %s and %s" % (label.get("digest"), expected)
                if not shown:
                    print("malloc: ours %s, numpy %s" % (label.get("malloc"), os.environ.get("GLIBC_TUNABLES",
                                                                                              "defaults")), flush=True)
                    shown = True
                # Read the file, write the RGBA block.
                report.add("RAW load %d^3, %s" % (n, {1: "1 channel", 4: "4 channels", 6: "float"}[channels]),
                           mine, theirs, agree, floor_bytes=os.path.getsize(path) + n ** 3 * 4)
                os.remove(path)
                os.remove(path[:-3] + "dat")
                del data


def main():
    ensure_debian_python()
    parts = sys.argv[1:] or ["floors", "filters", "fills", "raw"]
    report = Report(measure_floors())
    if "filters" in parts:
        compare_filters(report)
    if "fills" in parts:
        compare_fills(report)
    if "raw" in parts:
        compare_raw(report)


if __name__ == "__main__":
    main()
