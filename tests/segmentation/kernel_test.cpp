/*
 * Checks the Gaussian and Sobel kernels through their builders and public fields. The
 * parameterised test builds a 3D Gaussian for each sigma and size and checks its dimensions, every
 * mirror and axis swap, the centre peak, separability into the 1D kernel built from the same
 * stored sigma, and a total of one. Further tests cover the single unit weight given for size one
 * or an unusable sigma, the radius and value helpers, and the three Sobel kernels as turns of one
 * another.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "GaussianKernel.h"
#include "SobelKernel.h"

namespace {

// Sigma and size go to kernel3D; weights is the expected count per axis, where an even size drops
// to the odd count below it (4 gives 3, 6 gives 5).
struct KernelCase {
    double sigma;
    double size;
    int weights;   // per axis
};

class GaussianKernelShape : public testing::TestWithParam<KernelCase> {};

TEST_P(GaussianKernelShape, NormalisedSymmetricSeparableAndPeakedAtCentre)
{
    const KernelCase p = GetParam();
    GaussianKernel g;
    const auto k = g.kernel3D(p.sigma, p.size);
    EXPECT_EQ(g.sigma, p.sigma);
    const int n = p.weights, c = n / 2;
    ASSERT_EQ(int(k.size()), n);
    ASSERT_EQ(int(k[0].size()), n);
    ASSERT_EQ(int(k[0][0].size()), n);
    // kernel1D ignores its sigma argument and uses g.sigma, which kernel3D has just set, so k1 has
    // the same sigma as k.
    const auto k1 = g.kernel1D(0.0, p.size);
    ASSERT_EQ(int(k1.size()), n);

    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int l = 0; l < n; ++l) {
                const double w = k[i][j][l];
                sum += w;
                const int ri = n - 1 - i, rj = n - 1 - j, rl = n - 1 - l;
                // every reflection and permutation of the axes
                EXPECT_EQ(w, k[ri][j][l]);
                EXPECT_EQ(w, k[i][rj][l]);
                EXPECT_EQ(w, k[i][j][rl]);
                EXPECT_EQ(w, k[j][i][l]);
                EXPECT_EQ(w, k[l][j][i]);
                EXPECT_EQ(w, k[i][l][j]);
                EXPECT_LE(w, k[c][c][c]);
                // Separability: each 3D weight is the product of the three 1D weights at its
                // indices.
                EXPECT_NEAR(w, k1[i] * k1[j] * k1[l], 1e-15);
            }
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Kernels, GaussianKernelShape,
                         testing::Values(KernelCase{1.0, 3, 3}, KernelCase{0.5, 5, 5},
                                         KernelCase{2.0, 4, 3},   // even: the centred 2a + 1
                                         KernelCase{1.7, 6, 5}, KernelCase{3.3, 21, 21},
                                         KernelCase{0.1, 7, 7}, KernelCase{10.0, 9, 9}));

TEST(GaussianKernel, SizeOneOrNoSigmaGivesUnitWeight)
{
    struct Case { double sigma, size; int n; };
    // A sigma of zero, a negative sigma, NaN or a size of one all give a single weight of 1 at the
    // centre and 0 elsewhere; NaN with size 4 still gives 3 weights.
    for (const Case& p : {Case{2.5, 1, 1}, Case{0.0, 5, 5}, Case{-1.0, 3, 3}, Case{std::nan(""), 4, 3},
                          Case{0.0, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "sigma " << p.sigma << " size " << p.size);
        GaussianKernel g;
        const auto k3 = g.kernel3D(p.sigma, p.size);
        const auto k2 = g.kernel2D(p.sigma, p.size);
        const auto k1 = g.kernel1D(0.0, p.size);
        const int c = p.n / 2;
        ASSERT_EQ(int(k1.size()), p.n);
        for (int i = 0; i < p.n; ++i) {
            EXPECT_EQ(k1[i], i == c ? 1.0 : 0.0);
            for (int j = 0; j < p.n; ++j) {
                EXPECT_EQ(k2[i][j], i == c && j == c ? 1.0 : 0.0);
                for (int l = 0; l < p.n; ++l)
                    EXPECT_EQ(k3[i][j][l], i == c && j == c && l == c ? 1.0 : 0.0);
            }
        }
    }
}

TEST(GaussianKernel, Kernel1DUsesStoredSigma)
{
    GaussianKernel g;
    g.sigma = 1.0;
    const auto k = g.kernel1D(5.0, 3);
    // With sigma 1, the weight one step from the centre divided by the centre weight is exp(-1/2);
    // had the argument 5.0 been used, it would be exp(-1/50).
    EXPECT_NEAR(k[0] / k[1], std::exp(-0.5), 1e-15);
}

TEST(GaussianKernel, RadiusValuesAndFwhm)
{
    GaussianKernel g;
    EXPECT_EQ(g.size, 0);
    EXPECT_EQ(g.sigma, 0.0);
    // set_radius(2) returns the radius, sets size to 2·2+1 = 5 and sigma to size/4.9, about
    // 1.0204.
    EXPECT_EQ(g.set_radius(2), 2);
    EXPECT_EQ(g.size, 5);
    EXPECT_DOUBLE_EQ(g.sigma, 5 / 4.9);
    g.sigma = 2.0;
    g.compute_fwhm();
    EXPECT_NEAR(g.fwhm, 4.709640, 1e-6);
    // 1²+2²+2² = 9, so (1, 2, 2) lies at distance 3, and value3D there is expected to equal
    // value1D(3).
    EXPECT_DOUBLE_EQ(g.value3D(1, 2, 2), g.value1D(3));
    EXPECT_DOUBLE_EQ(g.value2D(0, 0), 1 / std::sqrt(6.2831855 * 2.0));
}

TEST(SobelKernel, DifferencesFacesAcrossItsOwnAxis)
{
    const SobelKernel s;
    // Kx differences along its last index, Kz along its first and Ky along its middle one; the
    // centres of the two faces carry +6 and -6.
    EXPECT_EQ(s.Kx[1][1][2], 6);
    EXPECT_EQ(s.Kx[1][1][0], -6);
    EXPECT_EQ(s.Kz[0][1][1], -6);
    EXPECT_EQ(s.Ky[0][2][0], 2);
    double face = 0.0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(s.Kx[a][b][1], 0);
            EXPECT_EQ(s.Ky[a][1][b], 0);
            EXPECT_EQ(s.Kz[1][a][b], 0);
            face += s.Kx[a][b][2];
            for (int c = 0; c < 3; ++c) {
                // the same weights turned onto the other axes
                EXPECT_EQ(s.Ky[a][b][c], s.Kx[a][c][b]);
                EXPECT_EQ(s.Kz[a][b][c], s.Kx[b][c][a]);
                // Kx is antisymmetric across its middle plane, which is why that plane is all
                // zero.
                EXPECT_EQ(s.Kx[a][b][c], -s.Kx[a][b][2 - c]);
            }
        }
    // The positive face sums to 26: centre 6, a corner 2 (Ky[0][2][0] is Kx[0][0][2]), leaving 18
    // over the other seven cells.
    EXPECT_EQ(face, 26);
}

}  // namespace
