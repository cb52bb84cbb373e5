#pragma once

// One view-aligned slice of the 3D-texture drawer, cut down to the part
// that lies inside the volume: the rest of the slice's quad samples only
// the clamped texture border and costs most of the frame's fill.

// A vertex of a slice: position in the drawer's units (the 512-unit quad
// around pan x, pan y, at depth z) and its texture coordinate before the
// texture matrix.
struct SliceVertex {
    float x, y, z;
    float s, t, r;
};

// The quad of the slice at depth z (texture coordinate r = t_r): corners
// (pan_x -+ 256, pan_y -+ 256) with texture coordinates -0.5..1.5, as the
// drawer has always drawn it, clipped to where the texture matrix
// tex = 0.5 + A (coordinate - 0.5) lands inside the texture (0..1 on every
// axis). A: the matrix's 3 x 3 linear part, column-major. Writes at most
// 10 vertices of a convex polygon to `out` and returns their count (0 when
// the slice misses the volume).
int clip_slice_to_volume(const float A[9], float pan_x, float pan_y, float z, float t_r, SliceVertex out[10]);
