#include <cmath>

#include "GaussianKernel.h"
#include "OrthoDrawTest.h"

namespace {

const QColor white(255, 255, 255);
const QColor green(0, 255, 0);
const QColor black(0, 0, 0);

// -4..4 units over 256 pixels: 32 pixels a unit, the origin at pixel 128.
class GaussianPlot : public OrthoDrawTest {
protected:
    GaussianPlot() : OrthoDrawTest(4, 100) { kernel.sigma = 1.0; }
    GaussianKernel kernel;

    static int px(double x) { return int(std::floor(128 + 32 * x)); }
    static int row(double y) { return int(std::floor(128 - 32 * y)); }
};

} // namespace

// The white curve follows g over -3..3 sigma above a green axis of that length.
TEST_F(GaussianPlot, Plot1DFollowsTheFunctionOverSixSigma)
{
    kernel.plot1D();
    const QImage img = gl().grab();
    for (double x : {-2.0, -1.0, 0.0, 0.5, 1.5}) {
        const int r = row(kernel.value1D(x));
        EXPECT_GT(count_near(img, QRect(px(x) - 1, r - 2, 3, 5), white, 8), 0) << "x " << x;
        // Nothing white well above the curve.
        EXPECT_EQ(count_near(img, QRect(px(x) - 1, 0, 3, r - 6), white, 8), 0) << "x " << x;
    }
    EXPECT_GT(count_near(img, QRect(px(-2.9), row(0) - 1, px(2.9) - px(-2.9), 3), green, 8), 150);
    // Outside -3 sigma..3 sigma nothing is drawn.
    EXPECT_TRUE(region_all_near(img, QRect(0, 0, px(-3.1), 256), black, 0));
    EXPECT_TRUE(region_all_near(img, QRect(px(3.1), 0, 256 - px(3.1), 256), black, 0));
}

// Seen along z, the 2D and 3D plots fill the square of side 6 sigma that
// they outline in green, and draw nothing outside it.
TEST_F(GaussianPlot, Plots2DAnd3DFillTheirGreenSquare)
{
    for (int dims : {2, 3}) {
        SCOPED_TRACE(dims);
        glClear(GL_COLOR_BUFFER_BIT);
        if (dims == 2)
            kernel.plot2D();
        else
            kernel.plot3D();
        const QImage img = gl().grab();
        // Green edges at +-3 sigma.
        EXPECT_GT(count_near(img, QRect(px(-3) - 1, row(2), 3, row(-2) - row(2)), green, 8), 100);
        EXPECT_GT(count_near(img, QRect(px(-2), row(3) - 1, px(2) - px(-2), 3), green, 8), 100);
        // Lit inside (lines every 0.1 unit in 2D, points every 0.25 in 3D),
        // black outside.
        const QRect inside(px(-0.5), row(0.5), 32, 32);
        EXPECT_GE(32 * 32 - count_near(img, inside, black, 8), dims == 2 ? 250 : 9);
        // In 3D the samples on one line of sight overwrite each other in
        // drawing order (no depth test), so the dim sample at z = 3 sigma
        // shows: only the 2D plot is white at its centre.
        if (dims == 2)
            EXPECT_GT(count_near(img, inside, white, 8), 0);
        EXPECT_TRUE(region_all_near(img, QRect(0, 0, px(-3.1), 256), black, 0));
        EXPECT_TRUE(region_all_near(img, QRect(0, row(-3.1), 256, 256 - row(-3.1)), black, 0));
    }
}

// A sigma that is not a positive finite number draws no samples (and does
// not loop without end).
TEST_F(GaussianPlot, NoSamplesForABadSigma)
{
    for (double s : {0.0, -1.0, double(INFINITY), double(NAN)}) {
        kernel.sigma = s;
        glClear(GL_COLOR_BUFFER_BIT);
        kernel.plot1D();
        kernel.plot2D();
        kernel.plot3D();
        EXPECT_EQ(count_near(gl().grab(), QRect(0, 0, 256, 256), white, 8), 0) << s;
    }
}
