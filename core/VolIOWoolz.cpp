#include "VolIO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <QFile>

#include "WlzFromArray.h"
#include "WlzGreyValue.h"
#include "WlzReadObj.h"
#include "WlzTransform.h"
#include "WlzWriteObj.h"

namespace {

constexpr int kGrid = 256;

// Only 3D domain objects with interval-domain planes and grey values load.
bool usable_volume_object(WlzObject* obj)
{
    if (!obj || obj->type != WLZ_3D_DOMAINOBJ)
        return false;
    const auto* pd = obj->domain.as<WlzPlaneDomain>();
    return pd && pd->type == WLZ_PLANEDOMAIN_DOMAIN && obj->values.as<WlzVoxelValues>();
}

float grey_value_as_float(const WlzGreyValueWSpace& wsp)
{
    switch (wsp.gType) {
    case WLZ_GREY_INT: return float(wsp.gVal[0].inv);
    case WLZ_GREY_SHORT: return float(wsp.gVal[0].shv);
    case WLZ_GREY_UBYTE: return float(wsp.gVal[0].ubv);
    case WLZ_GREY_FLOAT: return wsp.gVal[0].flv;
    case WLZ_GREY_DOUBLE: return wlz_to_float(wsp.gVal[0].dbv);
    default: return 0.0f;   // RGBA has no single intensity
    }
}

// Values below 50 are dropped; the rest are truncated and keep their low
// eight bits (300 becomes 44). Values that are not finite give 0.
unsigned char threshold_byte(float v)
{
    if (!(v >= 50.0f) || !std::isfinite(v))
        return 0;
    if (v < 2147483648.0f)
        return static_cast<unsigned char>(static_cast<std::uint32_t>(v) & 0xFF);
    return static_cast<unsigned char>(std::fmod(std::trunc(double(v)), 256.0));
}

float scale_factor(const WlzIBox3& box)
{
    const float sx = float(box.xMax - box.xMin + 1) * 0.00390625f;
    const float sy = float(box.yMax - box.yMin + 1) * 0.00390625f;
    const float sz = float(box.zMax - box.zMin + 1) * 0.00390625f;
    const float h = std::max({0.0f, sx, sy, sz});
    const float f = h == 0.0f ? 1.0f : 1.0f / h;
    return f >= 1.0f ? 1.0f : f;
}

struct ObjectGuard {
    WlzObject* obj = nullptr;
    ~ObjectGuard() { WlzFreeObj(obj); }
};

} // namespace

bool VolIO::load_WLZ(const QString& path, int mode)
{
    std::printf("Loading WLZ volume...\n");
    if (!volume)
        return false;
    std::FILE* fp = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!fp) {
        std::printf("ERROR: Loading WLZ volume...  [VOLIOload_WLZ()]\n");
        return false;
    }
    WlzErrorNum err = WLZ_ERR_NONE;
    ObjectGuard read;
    read.obj = WlzAssignObject(WlzReadObj(fp, &err), nullptr);
    std::fclose(fp);
    if (err != WLZ_ERR_NONE)
        std::printf("WLZ ERROR!!  [VOLIOload_WLZ()]\n");
    if (!usable_volume_object(read.obj)) {
        if (err == WLZ_ERR_NONE)
            std::printf("WLZ ERROR!!  [VOLIOload_WLZ()]\n");
        return false;
    }

    std::printf("Computing Bounding Box...\n");
    const WlzIBox3 box = WlzBoundingBox3D(read.obj, nullptr);
    std::printf("WLZ size: %d , %d , %d \n", box.xMax - box.xMin + 1, box.yMax - box.yMin + 1,
                box.zMax - box.zMin + 1);
    const float factor = scale_factor(box);
    std::printf("WLZ Scale factor: %f\n", double(factor));

    WlzAffineTransform* trans = WlzMakeAffineTransform(WLZ_TRANSFORM_3D_AFFINE, nullptr);
    if (!trans)
        return false;
    trans->mat[0][0] = trans->mat[1][1] = trans->mat[2][2] = factor;
    std::printf("Scaling volume...\n");
    ObjectGuard scaled;
    scaled.obj = WlzAssignObject(WlzAffineTransformObj(read.obj, trans, WLZ_INTERPOLATION_NEAREST, &err), nullptr);
    WlzFreeAffineTransform(trans);
    WlzFreeObj(read.obj);
    read.obj = nullptr;
    if (!scaled.obj) {
        std::printf("WLZ ERROR!!  [VOLIOload_WLZ()]\n");
        return false;
    }

    const WlzIBox3 sbox = WlzBoundingBox3D(scaled.obj, nullptr);
    const int w = sbox.xMax - sbox.xMin + 1;
    const int h = sbox.yMax - sbox.yMin + 1;
    const int d = sbox.zMax - sbox.zMin + 1;

    // Built aside and swapped in, so that a failure leaves the volume as it was.
    // An overlay needs the fixed grid; on any other grid it starts afresh.
    Volume out;
    const bool same_grid = volume->texwidth == kGrid && volume->texheight == kGrid && volume->texdepth == kGrid;
    if (!channel_mode_replaces(*volume, mode) && same_grid) {
        out = *volume;
        if (!out.has_voxels())
            return false;
    } else {
        out.file_type = volume->file_type;
        out.texwidth = out.texheight = out.texdepth = kGrid;
        if (!out.allocate_zeroed())
            return false;
    }
    out.file_name = path;
    out.width = w;
    out.height = h;
    out.depth = d;
    out.texwidth = out.texheight = out.texdepth = kGrid;

    std::printf("WLZ SCALED size: %d , %d , %d \n", w, h, d);
    std::printf("TEXTURE3D size: %d , %d , %d \n", out.texwidth, out.texheight, out.texdepth);
    WlzGreyValueWSpace* wsp = WlzGreyValueMakeWSp(scaled.obj, nullptr);
    if (!wsp)
        return false;
    std::printf("Setting Values...\n");

    const int ox = (kGrid - w) / 2, oy = (kGrid - h) / 2, oz = (kGrid - d) / 2;
    for (int z = 0; z < d; ++z) {
        const int tz = z + oz;
        if (tz < 0 || tz >= kGrid)
            continue;
        for (int y = 0; y < h; ++y) {
            const int ty = y + oy;
            if (ty < 0 || ty >= kGrid)
                continue;
            for (int x = 0; x < w; ++x) {
                const int tx = x + ox;
                if (tx < 0 || tx >= kGrid)
                    continue;
                WlzGreyValueGet(wsp, sbox.zMin + z, sbox.yMin + y, sbox.xMin + x);
                const unsigned char v = threshold_byte(grey_value_as_float(*wsp));
                store_channel_value(out.voxels + out.index64(tx, ty, tz) * 4, mode, v, v, v, v);
            }
        }
    }
    WlzGreyValueFreeWSp(wsp);

    volume->swap(out);
    scale = factor;
    return true;
}

// Writes the alpha channel over the whole grid to "test.wlz" in the
// working directory; the path is not used. Nothing calls it.
bool VolIO::save_WLZ(const QString&)
{
    std::printf("Saving WLZ volume...\n");
    if (!volume || !volume->has_voxels())
        return false;
    const int tw = volume->texwidth, th = volume->texheight, td = volume->texdepth;
    std::vector<unsigned char> alpha(volume->voxel_count());
    std::size_t i = 0;
    for (int x = 0; x < tw; ++x)
        for (int y = 0; y < th; ++y)
            for (int z = 0; z < td; ++z)
                alpha[i++] = volume->voxels[volume->index64(x, y, z) * 4 + 3];

    WlzErrorNum err = WLZ_ERR_NONE;
    ObjectGuard obj;
    obj.obj = WlzAssignObject(WlzFromUArray3D({tw, th, td}, alpha.data(), {tw / 2, th / 2, td / 2}, &err), nullptr);
    if (err != WLZ_ERR_NONE || !obj.obj) {
        std::printf("WLZ ERROR!!  [VOLIOsave_WLZ()]\n");
        return false;
    }
    std::FILE* fp = std::fopen("test.wlz", "wb");
    if (!fp) {
        std::printf("ERROR: Writting WLZ volume...  [VOLIOsave_WLZ()]\n");
        return false;
    }
    const bool written = WlzWriteObj(fp, obj.obj) == WLZ_ERR_NONE;
    return std::fclose(fp) == 0 && written;
}
