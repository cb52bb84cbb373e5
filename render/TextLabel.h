#pragma once

#include <string>

#include "Vector.h"

// One 3D label, drawn facing the viewer by FontList::draw_text.
struct TextLabel {
    std::string text;
    Vector position;
    Vector colour;     // r, g, b, a in 0..1
    int size = 0;      // index into the FontList, 0..3
    int style = 0;     // 0 outline, 1 polygon, 2 extruded
};
