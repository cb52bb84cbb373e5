#!/usr/bin/env bash
# Times our Gaussian (size 21 at 256^3 and 512^3), unsharp mask, Sobel,
# equalisation and stretch against scipy.ndimage and numpy on the same
# volumes, best of five, checks that the outputs agree and prints the
# ratios beside the machine's floors (bench/compare_peers.py).
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/compare_peers.py" filters
