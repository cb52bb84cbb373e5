#pragma once

#include <gtest/gtest.h>

#include "Volume.h"

// A zero-filled volume whose data fills its grid (no centring offset).
inline Volume make_volume(int w, int h, int d)
{
    Volume v;
    v.width = v.texwidth = w;
    v.height = v.texheight = h;
    v.depth = v.texdepth = d;
    EXPECT_TRUE(v.allocate_zeroed());
    return v;
}
