// The pieces a 3D texture is filled in: together they are the voxels once
// each in voxel order, they keep to the budget, and a band of rows never
// cuts a 4 x 4 block of the compressed formats.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Texture3DFill.h"

namespace {

struct PieceCase {
    int width, height, depth;
    std::size_t budget;
    std::size_t pieces;   // expected count
};

} // namespace

TEST(Texture3DPieces, CoverTheVolumeInOrderWithinBudgetOnWholeBlocks)
{
    const PieceCase cases[] = {
        {16, 8, 12, 4096, 2},              // 8 slices a piece, the last run shorter
        {16, 8, 12, 512, 12},              // exactly one slice a piece
        {40, 37, 5, 4096, 10},             // bands of 24 rows, the last one 13 rows
        {40, 37, 5, 40 * 4 * 7, 50},       // 7 rows fit: bands of 4
        {1100, 6, 2, 4096, 4},             // not even 4 rows fit: bands of 4 over budget
        {1024, 1024, 512, 4 << 20, 512},   // the default: one 1024 x 1024 slice a piece
        {2048, 2048, 3, 4 << 20, 12},      // bands of 512 rows
        {33, 1, 1, SIZE_MAX, 1},           // unbounded: one piece
        {64, 64, 64, SIZE_MAX, 1},
        {0, 8, 8, 4096, 0},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth << ", budget " << c.budget);
        const std::vector<Texture3DPiece> pieces = texture_3d_pieces(c.width, c.height, c.depth, c.budget);
        EXPECT_EQ(pieces.size(), c.pieces);
        const std::size_t row_bytes = std::size_t(c.width) * 4;
        const std::size_t slice_bytes = row_bytes * std::size_t(c.height);
        std::size_t next = 0;   // byte offset where the next piece must start
        for (const Texture3DPiece& p : pieces) {
            ASSERT_GT(p.rows, 0);
            ASSERT_GT(p.slices, 0);
            EXPECT_EQ(std::size_t(p.z0) * slice_bytes + std::size_t(p.y0) * row_bytes, next);
            if (p.slices > 1) {
                EXPECT_EQ(p.rows, c.height) << "a run of slices takes them whole";
            }
            EXPECT_EQ(p.y0 % 4, 0);
            EXPECT_TRUE(p.rows % 4 == 0 || p.y0 + p.rows == c.height) << "band at row " << p.y0;
            EXPECT_LE(p.y0 + p.rows, c.height);
            EXPECT_LE(p.z0 + p.slices, c.depth);
            const std::size_t bytes = row_bytes * std::size_t(p.rows) * std::size_t(p.slices);
            EXPECT_TRUE(bytes <= c.budget || p.rows <= 4) << bytes << " bytes at row " << p.y0 << ", slice " << p.z0;
            next += bytes;
        }
        EXPECT_EQ(next, slice_bytes * std::size_t(std::max(0, c.depth)));
    }
}
