/*
 * Edits a volume's voxel bytes in place: thresholding, transfer curves, colour by alpha, grey
 * intensity, RGB and hue inversion, brightness and contrast, and clipping by planes. Most edits
 * build a 256-entry table (or one per channel) once, then run it over every byte or voxel in an
 * OpenMP loop whose iterations touch disjoint bytes. Each edit that takes a volume returns
 * unchanged when it has no voxels.
 */
#include "VolumeEdits.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ColourConversion.h"
#include "Volume.h"

namespace {

using Lut = std::array<unsigned char, 256>;

// Truncation toward zero into a byte; NaN and anything below 0 give 0,
// anything above 255 gives 255 (a float outside a byte's range must not
// wrap or be undefined).
unsigned char to_byte(double v)
{
    // A negated compare, so that NaN, which fails every comparison, lands here too.
    if (!(v >= 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    // Below 255 the cast truncates: 127.8 gives 127.
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Signed, for the signed 64-bit index of the OpenMP loops.
std::int64_t voxel_count(const Volume& v)
{
    return static_cast<std::int64_t>(v.voxel_count());
}

// Every byte through one table.
void map_bytes(Volume& volume, const Lut& lut)
{
    unsigned char* p = volume.voxels;
    // Four bytes per voxel, so the table reaches alpha as well as R, G and B.
    const std::int64_t n = 4 * voxel_count(volume);
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i)
        p[i] = lut[p[i]];
}

// Each of a voxel's four bytes through its own table.
void map_channels(Volume& volume, const std::array<Lut, 4>& luts)
{
    unsigned char* p = volume.voxels;
    const std::int64_t n = voxel_count(volume);
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        unsigned char* v = p + 4 * i;
        v[0] = luts[0][v[0]];
        v[1] = luts[1][v[1]];
        v[2] = luts[2][v[2]];
        v[3] = luts[3][v[3]];
    }
}

Lut identity_lut()
{
    Lut lut;
    for (int v = 0; v < 256; ++v)
        lut[v] = static_cast<unsigned char>(v);
    return lut;
}

// A hue in degrees brought into 0..360 (360 itself is hue 0: the
// conversion leaves its output unwritten there).
float wrap_hue(float h)
{
    if (h >= 360.0f || h < 0.0f)
        h -= 360.0f * std::floor(h / 360.0f);
    return h >= 360.0f ? 0.0f : h;
}

} // namespace

void threshold_volume(Volume& volume, int min, int max)
{
    if (!volume.has_voxels())
        return;
    unsigned char* p = volume.voxels;
    const std::int64_t n = 4 * voxel_count(volume);
    // Compares rather than a table, so that the loop runs in vector registers.
    const int lo = min, hi = max;
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        const int v = p[i];
        // Each byte is tested on its own, so a voxel can lose some channels and keep others; with
        // min above max every byte becomes 0.
        p[i] = (v < lo || v > hi) ? 0 : static_cast<unsigned char>(v);
    }
}

unsigned char transfer_value(float y, float margin)
{
    // This is 255 - y + margin before clamping: y 100 with margin 10 gives 165, y 300 with margin
    // 10 gives 0.
    const float v = (255.0f - (y - (margin - 0.5f))) + 0.5f;
    return to_byte(v);
}

void transfer_function_volume(Volume& volume, const std::vector<Vector>& samples, float margin, int channel)
{
    if (!volume.has_voxels())
        return;
    std::array<bool, 4> selected{};
    // Channel 1 is R, G and B; 2 is all four; 3 to 6 pick R, G, B or A alone; any other value
    // leaves the volume unchanged.
    switch (channel) {
    case 1: selected = {true, true, true, false}; break;
    case 2: selected = {true, true, true, true}; break;
    case 3: selected[0] = true; break;
    case 4: selected[1] = true; break;
    case 5: selected[2] = true; break;
    case 6: selected[3] = true; break;
    default: return;
    }
    Lut curve = identity_lut();
    // Sample b gives the new value of byte b; only the first 256 samples count, and bytes past the
    // last sample map to themselves.
    for (std::size_t b = 0; b < samples.size() && b < 256; ++b)
        curve[b] = transfer_value(samples[b].y, margin);
    std::array<Lut, 4> luts;
    for (int c = 0; c < 4; ++c)
        luts[c] = selected[c] ? curve : identity_lut();
    // With all four channels selected, one table over every byte gives what four equal tables
    // would.
    if (channel == 2)
        map_bytes(volume, curve);
    else
        map_channels(volume, luts);
}

void colour_remap_volume(Volume& volume, int mode, const Vector& colour, float hue, float min, float max)
{
    if (!volume.has_voxels() || (mode != 1 && mode != 2))
        return;
    // R, G and B depend only on the voxel's alpha: one table entry per alpha.
    std::array<bool, 256> inside{};
    std::array<Lut, 3> rgb{};
    for (int a = 0; a < 256; ++a) {
        const float af = static_cast<float>(a);
        // The window includes both ends; voxels with alpha outside it keep their R, G and B, and
        // alpha itself is never changed.
        inside[a] = min <= af && af <= max;
        if (!inside[a])
            continue;
        if (mode == 1) {
            // Colour scaled by alpha / 256: alpha 128 with a component of 255 gives 127.5, stored
            // as 127.
            rgb[0][a] = to_byte(a * 0.00390625 * colour.x);
            rgb[1][a] = to_byte(a * 0.00390625 * colour.y);
            rgb[2][a] = to_byte(a * 0.00390625 * colour.z);
        } else {
            // A window of one value has no extent: its voxels take the hue fraction 0.
            const float fraction = (max == min) ? 0.0f : (max - af) / (max - min);
            Vector out(0, 0, 0);
            // Alpha at max takes hue 0 and alpha at min the full hue: with min 0, max 200 and hue
            // 240, alpha 100 gets hue 120.
            hsv_to_rgb(Vector(wrap_hue(fraction * hue), 1.0f, 1.0f), &out);
            rgb[0][a] = to_byte(out.x * 255.0f);
            rgb[1][a] = to_byte(out.y * 255.0f);
            rgb[2][a] = to_byte(out.z * 255.0f);
        }
    }
    unsigned char* p = volume.voxels;
    const std::int64_t n = voxel_count(volume);
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        unsigned char* v = p + 4 * i;
        const unsigned char a = v[3];
        if (inside[a]) {
            v[0] = rgb[0][a];
            v[1] = rgb[1][a];
            v[2] = rgb[2][a];
        }
    }
}

void intensity_volume(Volume& volume)
{
    if (!volume.has_voxels())
        return;
    // Three bytes sum to at most 765, hence 766 entries, each a third of its sum truncated: 10, 20
    // and 31 become 20.
    std::array<unsigned char, 766> mean;
    for (int s = 0; s < 766; ++s)
        mean[s] = to_byte(s * 0.3333333333333333);
    unsigned char* p = volume.voxels;
    const std::int64_t n = voxel_count(volume);
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        unsigned char* v = p + 4 * i;
        v[0] = v[1] = v[2] = mean[v[0] + v[1] + v[2]];
    }
}

void rgb_invert_volume(Volume& volume)
{
    if (!volume.has_voxels())
        return;
    Lut inverse;
    for (int v = 0; v < 256; ++v)
        inverse[v] = static_cast<unsigned char>(255 - v);
    // Alpha goes through the identity table and is kept.
    map_channels(volume, {inverse, inverse, inverse, identity_lut()});
}

void hsv_invert_volume(Volume& volume)
{
    if (!volume.has_voxels())
        return;
    unsigned char* p = volume.voxels;
    const std::int64_t n = voxel_count(volume);
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        unsigned char* v = p + 4 * i;
        const Vector in(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f);
        Vector hsv;
        rgb_to_hsv(in, &hsv);
        // A hue of -1 from rgb_to_hsv passes on as it stands; any other hue is mirrored, 90
        // becoming 270 and 0 staying 0.
        if (hsv.x != -1.0f)
            hsv.x = wrap_hue(360.0f - hsv.x);
        // Starting from the input, a component the conversion leaves unwritten keeps the voxel's
        // own value.
        Vector out = in;
        hsv_to_rgb(hsv, &out);
        v[0] = to_byte(out.x * 255.0f);
        v[1] = to_byte(out.y * 255.0f);
        v[2] = to_byte(out.z * 255.0f);
    }
}

void brightness_contrast_volume(Volume& volume, int brightness, int contrast)
{
    if (!volume.has_voxels())
        return;
    // Each byte v becomes (v * brightness%) to the power contrast%, clamped; 100 and 100 leave
    // every byte as it is.
    const float b = brightness * 0.01f;
    const float c = contrast * 0.01f;
    Lut lut;
    // Byte 0 stays 0, since zero to a power of 0 or below gives 1 or infinity.
    lut[0] = 0;
    for (int v = 1; v < 256; ++v)
        lut[v] = to_byte(std::pow(v * b, c));
    // Alpha is mapped along with R, G and B.
    map_bytes(volume, lut);
}

void clip_volume(Volume& volume, const std::vector<ClipPlaneEquation>& planes, int clip_set)
{
    if (!volume.has_voxels() || planes.empty() || (clip_set != 0 && clip_set != 1))
        return;
    const int W = volume.texwidth, H = volume.texheight, D = volume.texdepth;
    const std::size_t count = planes.size();
    // s = n . (p - c) splits into one term per axis; each term is a table.
    std::vector<float> tx(count * W), ty(count * H), tz(count * D);
    for (std::size_t k = 0; k < count; ++k) {
        const Vector& nrm = planes[k].normal;
        const Vector& c = planes[k].centre;
        // Grid index x maps to x / W * 256 - 128, so on a 256-wide grid x 192 sits at 64; plane
        // centres are in the same space.
        for (int x = 0; x < W; ++x)
            tx[k * W + x] = nrm.x * ((static_cast<float>(x) / W) * 256.0f - 128.0f - c.x);
        for (int y = 0; y < H; ++y)
            ty[k * H + y] = nrm.y * ((static_cast<float>(y) / H) * 256.0f - 128.0f - c.y);
        for (int z = 0; z < D; ++z)
            tz[k * D + z] = nrm.z * ((static_cast<float>(z) / D) * 256.0f - 128.0f - c.z);
    }
    unsigned char* p = volume.voxels;
#pragma omp parallel for schedule(static)
    for (int z = 0; z < D; ++z)
        for (int y = 0; y < H; ++y) {
            unsigned char* row = p + 4 * volume.index64(0, y, z);
            for (int x = 0; x < W; ++x) {
                bool any_outside = false, all_inside = true;
                for (std::size_t k = 0; k < count; ++k) {
                    const float s = tx[k * W + x] + ty[k * H + y] + tz[k * D + z];
                    any_outside = any_outside || s < 0.0f;
                    all_inside = all_inside && s > 0.0f;
                }
                // Set 0 clears voxels on the negative side of any plane, set 1 those on the
                // positive side of every plane; a voxel exactly on a plane is kept by both.
                if (clip_set == 0 ? any_outside : all_inside)
                    row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = row[4 * x + 3] = 0;
            }
        }
}
