/*
 * Loads one font file three times, as outline, filled and extruded FTGL fonts of the same size and
 * depth, and draws a string in one of them with the text turned to face the screen at a translated
 * point.
 */
#include "FontSet.h"

#include <cstdio>

#include <GL/gl.h>
#include <FTGL/ftgl.h>

#include "Platform.h"

void FontSet::init(const std::string& font_file, int size, int depth)
{
    outline_font = std::make_shared<FTGLOutlineFont>(font_file.c_str());
    polygon_font = std::make_shared<FTGLPolygonFont>(font_file.c_str());
    extruded_font = std::make_shared<FTGLExtrdFont>(font_file.c_str());
    for (FTFont* font : {outline_font.get(), polygon_font.get(), extruded_font.get()}) {
        if (font->Error()) {
            std::fprintf(stderr, "Failed to open font %s \n", font_file.c_str());
            fatal_exit(1);
        }
        if (!font->FaceSize(unsigned(size), 72)) {
            std::fprintf(stderr, "Failed to set size \n");
            fatal_exit(1);
        }
        font->Depth(float(depth));
        font->CharMap(ft_encoding_unicode);
    }
}

void FontSet::draw(const std::string& text, const Vector& position, const Vector& colour, int style)
{
    glPushMatrix();
    // Style 1 turns blending off while drawing and style 2 turns it on; both end with it on,
    // whatever it was before.
    if (style == 1)
        glDisable(GL_BLEND);
    else if (style == 2)
        glEnable(GL_BLEND);
    glColor4f(colour.x, colour.y, colour.z, colour.w);
    glTranslatef(position.x, position.y, position.z);
    // Keep the translation, drop rotation and scale: the text faces the
    // viewer at its projected position.
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // Overwrites the upper 3x3 of the column-major matrix with identity and keeps elements 12 to
    // 14, the translation.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            matrix[4 * c + r] = (r == c) ? 1.0f : 0.0f;
    glLoadMatrixf(matrix);
    // Any style but 0, 1 or 2 sets the colour and draws nothing.
    FTFont* font = style == 0 ? outline_font.get()
                 : style == 1 ? polygon_font.get()
                 : style == 2 ? extruded_font.get() : nullptr;
    if (font)
        font->Render(text.c_str());
    if (style == 1 || style == 2)
        glEnable(GL_BLEND);
    glPopMatrix();
}
