#!/usr/bin/python3
"""Times our depth and seed-band fills at 256^3 and 512^3 against
skimage.segmentation.flood with full connectivity on the same volumes,
best of five, checks that both take the same voxels and prints the ratios
beside the machine's floors (bench/compare_peers.py)."""
import os
import sys

os.execv("/usr/bin/python3", ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "compare_peers.py"), "fills"] + sys.argv[1:])
