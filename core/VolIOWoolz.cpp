#include "VolIO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include <QFile>
#include <QFileInfo>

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

// Reads the file's object, or returns null (having printed why, and put
// the reason in *why) when it cannot be opened or loaded as a volume.
WlzObject* read_volume_object(const QString& path, QString* why)
{
    std::FILE* fp = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!fp) {
        std::printf("ERROR: Loading WLZ volume...  [VOLIOload_WLZ()]\n");
        *why = shown_file_name(path) + (QFileInfo::exists(path) ? " cannot be opened" : " does not exist");
        return nullptr;
    }
    WlzErrorNum err = WLZ_ERR_NONE;
    ObjectGuard read;
    read.obj = WlzAssignObject(WlzReadObj(fp, &err), nullptr);
    std::fclose(fp);
    // A read error is reported and what was read still loads.
    if (err != WLZ_ERR_NONE || !usable_volume_object(read.obj)) {
        std::printf("WLZ ERROR!!  [VOLIOload_WLZ()]\n");
        if (!usable_volume_object(read.obj)) {
            *why = shown_file_name(path) + " holds no Woolz 3D grey-value volume";
            return nullptr;
        }
    }
    return std::exchange(read.obj, nullptr);
}

// The object scaled about the origin by factor on every axis.
WlzObject* scale_object(WlzObject* obj, float factor)
{
    WlzAffineTransform* trans = WlzMakeAffineTransform(WLZ_TRANSFORM_3D_AFFINE, nullptr);
    if (!trans)
        return nullptr;
    trans->mat[0][0] = trans->mat[1][1] = trans->mat[2][2] = factor;
    std::printf("Scaling volume...\n");
    WlzObject* scaled = WlzAffineTransformObj(obj, trans, WLZ_INTERPOLATION_NEAREST, nullptr);
    WlzFreeAffineTransform(trans);
    if (!scaled)
        std::printf("WLZ ERROR!!  [VOLIOload_WLZ()]\n");
    return WlzAssignObject(scaled, nullptr);
}

// The grid the values go into: a copy of the current volume for an
// overlay, else a new zero-filled one. An overlay needs the fixed grid; on
// any other grid it starts afresh.
bool prepare_grid(const Volume& current, int mode, Volume& out)
{
    const bool same_grid = current.texwidth == kGrid && current.texheight == kGrid && current.texdepth == kGrid;
    if (!channel_mode_replaces(current, mode) && same_grid) {
        out = current;
        return out.has_voxels();
    }
    out.file_type = current.file_type;
    out.texwidth = out.texheight = out.texdepth = kGrid;
    return out.allocate_zeroed();
}

// Writes every voxel of the scaled object's box, centred in the grid;
// positions that fall outside the grid are skipped.
void fill_grid(WlzGreyValueWSpace* wsp, const WlzIBox3& box, int mode, Volume& out)
{
    const int w = out.width, h = out.height, d = out.depth;
    const int ox = (kGrid - w) / 2, oy = (kGrid - h) / 2, oz = (kGrid - d) / 2;
    for (int z = std::max(0, -oz); z < d && z + oz < kGrid; ++z)
        for (int y = std::max(0, -oy); y < h && y + oy < kGrid; ++y)
            for (int x = std::max(0, -ox); x < w && x + ox < kGrid; ++x) {
                WlzGreyValueGet(wsp, box.zMin + z, box.yMin + y, box.xMin + x);
                const unsigned char v = threshold_byte(grey_value_as_float(*wsp));
                store_channel_value(out.voxels + out.index64(x + ox, y + oy, z + oz) * 4, mode, v, v, v, v);
            }
}

} // namespace

bool VolIO::load_WLZ(const QString& path, int mode)
{
    std::printf("Loading WLZ volume...\n");
    last_error.clear();
    last_warning.clear();
    if (!volume)
        return fail("there is no volume to load into");
    ObjectGuard read;
    QString why;
    read.obj = read_volume_object(path, &why);
    if (!read.obj)
        return fail(why);

    std::printf("Computing Bounding Box...\n");
    const WlzIBox3 box = WlzBoundingBox3D(read.obj, nullptr);
    std::printf("WLZ size: %d , %d , %d \n", box.xMax - box.xMin + 1, box.yMax - box.yMin + 1,
                box.zMax - box.zMin + 1);
    const float factor = scale_factor(box);
    std::printf("WLZ Scale factor: %f\n", double(factor));
    ObjectGuard scaled;
    scaled.obj = scale_object(read.obj, factor);
    WlzFreeObj(std::exchange(read.obj, nullptr));
    if (!scaled.obj)
        return fail("scaling the volume of " + shown_file_name(path) + " failed");

    // Built aside and swapped in, so that a failure leaves the volume as it was.
    Volume out;
    if (!prepare_grid(*volume, mode, out))
        return fail(no_memory_for(out));
    const WlzIBox3 sbox = WlzBoundingBox3D(scaled.obj, nullptr);
    out.file_name = path;
    out.width = sbox.xMax - sbox.xMin + 1;
    out.height = sbox.yMax - sbox.yMin + 1;
    out.depth = sbox.zMax - sbox.zMin + 1;
    std::printf("WLZ SCALED size: %d , %d , %d \n", out.width, out.height, out.depth);
    std::printf("TEXTURE3D size: %d , %d , %d \n", out.texwidth, out.texheight, out.texdepth);
    WlzGreyValueWSpace* wsp = WlzGreyValueMakeWSp(scaled.obj, nullptr);
    if (!wsp)
        return fail("the grey values of " + shown_file_name(path) + " cannot be read");
    std::printf("Setting Values...\n");
    fill_grid(wsp, sbox, mode, out);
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
