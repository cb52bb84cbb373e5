#!/usr/bin/python3
"""Times our marching cubes against scikit-image's on the same sampled grids.

Runs bench/isosurface_bench (built in Release in build-release/ when
missing) once to dump the lattices it samples, times
skimage.measure.marching_cubes on each (asked for the mesh ours makes; its
default call is shown beside it), runs our benchmark on the same cases and
prints a table. The last line is our total time over scikit-image's.

Both sides run with the same glibc malloc settings, which keep freed memory
in the process and ask for huge pages (GLIBC_TUNABLES below): on virtual
machines where a page fault costs tens of microseconds, the default settings
make every repeated run pay again for the pages of its output, and that cost
swamps both algorithms. (Our program asks for huge pages itself at start-up.)
Set LUMIGRAIN_COLD_MALLOC=1 to compare with the defaults.

Usage: bench/isosurface_vs_skimage.py [regex of cases, e.g. '256_100']
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

DEBIAN_PYTHON = "/usr/bin/python3"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("LUMIGRAIN_RELEASE_BUILD", os.path.join(ROOT, "build-release"))
BENCH = os.path.join(BUILD, "bench", "isosurface_bench")
# Starts the benchmark with the huge-page and OpenMP settings the program gets.
START_BENCH = [os.path.join(ROOT, "scripts", "start-settings.sh"), BENCH]
KINDS = {"sphere": 0, "noisy": 1}
WARM_MALLOC = "glibc.malloc.trim_threshold=4000000000:glibc.malloc.mmap_threshold=4000000000:glibc.malloc.hugetlb=1"


def ensure_debian_python():
    # The first python3 on PATH may be one without Debian's packages.
    warm = os.environ.get("LUMIGRAIN_COLD_MALLOC") != "1"
    if warm and os.environ.get("GLIBC_TUNABLES") != WARM_MALLOC:
        os.environ["GLIBC_TUNABLES"] = WARM_MALLOC   # read at start-up: re-exec below
        os.execve(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv, os.environ)
    if os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON):
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)
    try:
        import skimage.measure  # noqa: F401
    except ImportError:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "python3-skimage"], check=True, env=env)
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)


def ensure_bench():
    if os.path.exists(BENCH):
        return
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DLUMIGRAIN_SANITIZE=OFF", "-DLUMIGRAIN_TESTS=OFF", "-DLUMIGRAIN_BENCH=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2),
                    "--target", "isosurface_bench"], check=True)


def skimage_seconds(grid, level, repeats):
    """Best time of marching_cubes asked for the mesh ours makes, and its
    face count; and the best time of the default call.

    A lattice point whose sample equals the level puts the vertices of all
    its edges on that one point. Ours shares vertices by position and drops
    the triangles that then collapse to a line or a point; scikit-image
    keeps them unless called with allow_degenerate=False, which is the call
    that gives our mesh (the face counts of the smooth spheres then agree
    exactly). The default call is timed too, for reference."""
    from skimage import measure

    def best(**options):
        fastest, faces = float("inf"), 0
        for _ in range(repeats):
            start = time.perf_counter()
            _, tris, _, _ = measure.marching_cubes(grid, level=level, **options)
            fastest = min(fastest, time.perf_counter() - start)
            faces = len(tris)
        return fastest, faces

    same_mesh, faces = best(allow_degenerate=False)
    default, _ = best()
    return same_mesh, faces, default


def our_seconds(name):
    # Best of five, as for scikit-image: the first run of a large case
    # also pays for fresh memory.
    kind, side, quality = name.split("_")
    case = "BM_IsoSurface/%d/%s/%s/" % (KINDS[kind], side, quality)
    report = subprocess.run(START_BENCH + ["--benchmark_format=json", "--benchmark_min_time=0.1",
                             "--benchmark_repetitions=5", "--benchmark_filter=^" + case],
                            check=True, capture_output=True, text=True).stdout
    best = None
    for run in json.loads(report)["benchmarks"]:
        if run.get("run_type") == "aggregate":
            continue
        seconds = run["real_time"] / 1000.0
        if best is None or seconds < best[0]:
            best = (seconds, int(run["faces"]))
    return best


def main():
    ensure_debian_python()
    import numpy as np

    ensure_bench()
    pattern = re.compile(sys.argv[1] if len(sys.argv) > 1 else ".")
    with tempfile.TemporaryDirectory() as tmp:
        listing = subprocess.run(START_BENCH + ["--dump_grids=" + tmp], check=True,
                                 capture_output=True, text=True).stdout.split("\n")
        cases = []
        for line in filter(None, listing):
            path, points, level = line.split()
            name = os.path.basename(path)[:-4]
            if pattern.search(name):
                cases.append((name, path, int(points), float(level)))
        if not cases:
            sys.exit("no case matches")

        # Each case runs on both sides back to back, so that a change in
        # the machine's load between cases falls on both alike.
        theirs, ours = {}, {}
        for name, path, points, level in cases:
            grid = np.fromfile(path, dtype=np.float64).reshape(points, points, points)
            theirs[name] = skimage_seconds(grid, level, 5)
            del grid
            os.remove(path)
            ours[name] = our_seconds(name)

    # The two tables resolve ambiguous cells their own ways: the face counts
    # agree to within a few per cent when both extract the same surface
    # (exactly, where no cell is ambiguous).
    print("%-18s %10s %10s %10s %10s %10s %7s %9s %s" % ("case", "ours ms", "skimage ms", "default ms", "our faces",
                                                       "its faces", "ratio", "(default)", "faces"))
    total_ours = total_theirs = 0.0
    for name, _, _, _ in cases:
        (mine, my_faces), (its, its_faces, default) = ours[name], theirs[name]
        total_ours += mine
        total_theirs += its
        agree = abs(my_faces - its_faces) <= 0.05 * max(its_faces, 1)
        print("%-18s %10.3f %10.3f %10.3f %10d %10d %7.2f %9.2f %s" % (name, 1e3 * mine, 1e3 * its, 1e3 * default, my_faces,
                                                                    its_faces, mine / its, mine / default,
                                                                    "agree" if agree else "DIFFER"))
    print("malloc: %s" % os.environ.get("GLIBC_TUNABLES", "defaults"))
    print("total: ours %.3f s, skimage %.3f s; our time over its:" % (total_ours, total_theirs))
    print("%.3f" % (total_ours / total_theirs))


if __name__ == "__main__":
    main()
