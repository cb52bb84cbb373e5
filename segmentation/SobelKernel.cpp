/*
 * Fills each axis kernel with the face weights W, signed -1, 0 or +1 across that axis's three
 * planes.
 */
#include "SobelKernel.h"

SobelKernel::SobelKernel()
{
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c) {
                Kx[a][b][c] = (c - 1) * W[a][b];
                Ky[a][b][c] = (b - 1) * W[a][c];
                Kz[a][b][c] = (a - 1) * W[b][c];
            }
}
