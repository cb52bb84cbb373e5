#pragma once

#include <vector>

#include "FontSet.h"
#include "TextLabel.h"

// The label fonts: face sizes 5, 10, 15 and 20 (depth 4) from "arial.ttf"
// in the working directory.
class FontList {
public:
    std::vector<FontSet> sets;

    // Builds the four sets, replacing any earlier ones. Needs a current
    // OpenGL context; ends the program without the font.
    void init();

    // A size outside the list draws nothing.
    void draw_text(const TextLabel& label);
};
