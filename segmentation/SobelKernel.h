#pragma once

// The three 3 x 3 x 3 gradient kernels of the Sobel filter, indexed
// [a][b][c] with a along z, b along y and c along x. Each differences the two
// faces across its own axis with face weights 2 3 2 / 3 6 3 / 2 3 2.
class SobelKernel {
public:
    double Kx[3][3][3];
    double Ky[3][3][3];
    double Kz[3][3][3];

    // Face weights; one face adds up to 26.
    static constexpr int W[3][3] = {{2, 3, 2}, {3, 6, 3}, {2, 3, 2}};

    SobelKernel();
};
