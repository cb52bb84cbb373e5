#pragma once

#include <GL/gl.h>

#include "GLTest.h"

// A GLTest looking down -z at -half..half on x and y over the 256 x 256
// framebuffer, cleared to black, identity modelview.
class OrthoDrawTest : public GLTest {
protected:
    explicit OrthoDrawTest(double half, double depth) : half_(half), depth_(depth) {}

    void SetUp() override
    {
        GLTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-half_, half_, -half_, half_, -depth_, depth_);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

private:
    double half_;
    double depth_;
};
