#pragma once

#include <GL/gl.h>

// Texture names alive in the current context, among the first 65536 (the
// names the tests make stay far below that).
inline int live_texture_names()
{
    int alive = 0;
    for (GLuint name = 1; name < (1u << 16); ++name)
        alive += glIsTexture(name) == GL_TRUE;
    return alive;
}
