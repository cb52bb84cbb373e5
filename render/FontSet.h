#pragma once

#include <memory>
#include <string>

#include "Vector.h"

class FTFont;

// One face size in three styles: outline, polygon (filled) and extruded.
// Copies share their fonts.
class FontSet {
public:
    float matrix[16] = {};
    std::shared_ptr<FTFont> outline_font;
    std::shared_ptr<FTFont> polygon_font;
    std::shared_ptr<FTFont> extruded_font;

    // Ends the program when the file cannot be opened or sized.
    void init(const std::string& font_file, int size, int depth);

    // OpenGL: draws the text at `position`, in the plane of the screen and
    // unscaled. Styles 1 and 2 leave blending on.
    void draw(const std::string& text, const Vector& position, const Vector& colour, int style);
};
