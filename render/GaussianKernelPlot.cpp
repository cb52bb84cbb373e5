/*
 * Plots the kernel's value1D, value2D and value3D over -3 sigma to 3 sigma in immediate-mode
 * OpenGL, as a white curve, as a set of white curves that form a height surface, or as a cloud of
 * grey points. Each plot also draws a green mark of the ±3 sigma extent. All sampling goes through
 * for_each_sample, so a sigma that is not positive and finite draws only the green marks.
 */
#include <cmath>

#include <GL/gl.h>

#include "GaussianKernel.h"

namespace {

// The sample positions -3 sigma + i * step while below 3 sigma, by index so
// that the steps do not drift. None for a sigma that is not a positive
// finite number.
template <class F>
void for_each_sample(double sigma, double step, F f)
{
    if (!(sigma > 0) || !std::isfinite(sigma))
        return;
    const double end = 3.0 * sigma;
    // With sigma 1 and step 0.1, x runs -3, -2.9, … up to about 2.9, which is some 60 samples.
    for (long i = 0;; ++i) {
        const double x = -end + double(i) * step;
        if (!(x < end))
            break;
        f(x);
    }
}

void green_square(double sigma)
{
    const double e = 3.0 * sigma;
    glColor3f(0, 1, 0);
    glBegin(GL_LINE_LOOP);
    glVertex3d(-e, -e, 0);
    glVertex3d(e, -e, 0);
    glVertex3d(e, e, 0);
    glVertex3d(-e, e, 0);
    glEnd();
}

} // namespace

void GaussianKernel::plot1D() const
{
    glColor3f(1, 1, 1);
    // The same samples are sent twice, once as a joined strip and once as separate dots.
    for (GLenum primitive : {GLenum(GL_LINE_STRIP), GLenum(GL_POINTS)}) {
        glBegin(primitive);
        for_each_sample(sigma, 0.1, [this](double x) { glVertex3d(x, value1D(x), 0); });
        glEnd();
    }
    const double e = 3.0 * sigma;
    glColor3f(0, 1, 0);
    glBegin(GL_LINES);
    glVertex3d(-e, 0, 0);
    glVertex3d(e, 0, 0);
    glEnd();
}

void GaussianKernel::plot2D() const
{
    glColor3f(1, 1, 1);
    // Each x gives one curve across y at height value2D, so the surface is shown only as lines
    // parallel to y.
    for_each_sample(sigma, 0.1, [this](double x) {
        for (GLenum primitive : {GLenum(GL_LINE_STRIP), GLenum(GL_POINTS)}) {
            glBegin(primitive);
            for_each_sample(sigma, 0.1, [this, x](double y) { glVertex3d(x, y, value2D(x, y)); });
            glEnd();
        }
    });
    green_square(sigma);
}

void GaussianKernel::plot3D() const
{
    glBegin(GL_POINTS);
    // With step 0.25 and sigma 1, each axis has 24 positions, so 13,824 points are drawn.
    for_each_sample(sigma, 0.25, [this](double x) {
        for_each_sample(sigma, 0.25, [this, x](double y) {
            for_each_sample(sigma, 0.25, [this, x, y](double z) {
                const double grey = 10.0 * value3D(x, y, z);
                glColor3d(grey, grey, grey);
                glVertex3d(x, y, z);
            });
        });
    });
    glEnd();
    green_square(sigma);
}
