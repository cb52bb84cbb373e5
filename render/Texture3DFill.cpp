/*
 * Splits the RGBA8 upload of a 3D texture into boxes that stay within a byte budget, then uploads
 * them into the texture bound on entry, one glTexSubImage3D call per box. texture_3d_pieces
 * chooses the boxes in voxel order, and fill_texture_3d walks them in that order. After each box,
 * fill_texture_3d reports the running count to the progress sink.
 */
#include "Texture3DFill.h"

#include <algorithm>

std::size_t texture_3d_piece_bytes = std::size_t(4) << 20;

std::vector<Texture3DPiece> texture_3d_pieces(int width, int height, int depth, std::size_t budget_bytes)
{
    std::vector<Texture3DPiece> pieces;
    if (width <= 0 || height <= 0 || depth <= 0)
        return pieces;
    const std::size_t row_bytes = std::size_t(width) * 4;
    const std::size_t slice_bytes = row_bytes * std::size_t(height);
    if (slice_bytes <= budget_bytes) {
        // Whole slices per piece are as many as fit the budget, capped at depth. For example, 512
        // x 512 slices are 1 MB each, so a 4 MB budget gives runs of 4, and the last run takes
        // whatever is left.
        const int run = int(std::min<std::size_t>(std::size_t(depth), budget_bytes / slice_bytes));
        for (int z = 0; z < depth; z += run)
            pieces.push_back({0, height, z, std::min(run, depth - z)});
        return pieces;
    }
    // Rows per band are rounded down to a multiple of 4, with at least 4. For example, 2048-wide
    // rows are 8 KB, so a 4 MB budget gives 512 rows.
    const int band = int(std::max<std::size_t>(4, budget_bytes / row_bytes / 4 * 4));
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; y += band)
            pieces.push_back({y, std::min(band, height - y), z, 1});
    return pieces;
}

void fill_texture_3d(PFNGLTEXSUBIMAGE3DPROC sub_image_3d, int width, int height,
                     const unsigned char* voxels, const std::vector<Texture3DPiece>& pieces, ProgressSink& progress)
{
    // The texture bound on entry is remembered here, because each progress step may let a paint
    // bind another one; every piece binds it again.
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &texture);
    const std::size_t row_bytes = std::size_t(width) * 4;
    const std::size_t slice_bytes = row_bytes * std::size_t(height);
    int done = 0;
    for (const Texture3DPiece& p : pieces) {
        glBindTexture(GL_TEXTURE_3D, GLuint(texture));
        // A piece is one run of the voxels (whole slices, or whole rows of
        // one slice): read packed from its first byte.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
        const unsigned char* first = voxels + std::size_t(p.z0) * slice_bytes + std::size_t(p.y0) * row_bytes;
        sub_image_3d(GL_TEXTURE_3D, 0, 0, p.y0, p.z0, width, p.rows, p.slices, GL_RGBA, GL_UNSIGNED_BYTE, first);
        progress.step(++done);
    }
}
