/*
 * Generates test volumes voxel by voxel and writes them as a text header plus a raw data file.
 * make_synthetic_data computes a float colour per voxel for the chosen kind, with x varying
 * fastest. It stores that colour as RGBA bytes, one alpha byte or one float alpha. raw_header_text
 * describes that layout, and write_raw_pair writes the header to dat_name and the data to the
 * matching raw name.
 */
#include "SyntheticVolumes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "VolIO.h"

namespace {

// Working colour of a voxel, kept in float until to_byte rounds it.
struct Rgba {
    float r, g, b, a;   // 0..255
};

// Distance from the centre in units of each half side: 1 on the box faces.
float ellipsoid_radius(int x, int y, int z, int w, int h, int d)
{
    // Voxel centres are measured: with w = 4, x = 0 gives (0.5 - 2) / 2 = -0.75.
    const float u = (x + 0.5f - w * 0.5f) / (w * 0.5f);
    const float v = (y + 0.5f - h * 0.5f) / (h * 0.5f);
    const float t = (z + 0.5f - d * 0.5f) / (d * 0.5f);
    return std::sqrt(u * u + v * v + t * t);
}

// 1 inside [lo, hi], falling off linearly over `soft` on both sides.
float band(float r, float lo, float hi, float soft)
{
    // Worked: band(0.82, 0, 0.8, 0.04) is (0.84 - 0.82) / 0.04 = 0.5; from 0.84 on it is 0.
    if (r < lo - soft || r > hi + soft)
        return 0.0f;
    if (r < lo)
        return (r - (lo - soft)) / soft;
    if (r > hi)
        return ((hi + soft) - r) / soft;
    return 1.0f;
}

// Distance from an off-centre point, in the same units as ellipsoid_radius.
float offset_radius(int x, int y, int z, int w, int h, int d, float cu, float cv, float ct)
{
    const float u = (x + 0.5f - w * 0.5f) / (w * 0.5f) - cu;
    const float v = (y + 0.5f - h * 0.5f) / (h * 0.5f) - cv;
    const float t = (z + 0.5f - d * 0.5f) / (d * 0.5f) - ct;
    return std::sqrt(u * u + v * v + t * t);
}

Rgba shells(float r, float inclusion_r, int x, int y, int z)
{
    // A specimen-like sample: a faint body, a bright skin, an inner shell
    // and a dense core, each in its own colour.
    struct Layer {
        float lo, hi;
        Rgba colour;
    };
    // Bands overlap (body to 0.85, skin from 0.82), and each channel takes the largest weighted
    // value, so the stronger layer wins where they meet instead of the two summing.
    static const Layer layers[] = {
        {0.00f, 0.85f, {60, 40, 30, 25}},     // body
        {0.82f, 0.90f, {230, 190, 120, 150}}, // skin
        {0.52f, 0.60f, {90, 200, 120, 170}},  // inner shell
        {0.00f, 0.25f, {240, 80, 70, 250}},   // core
    };
    Rgba out{0, 0, 0, 0};
    for (const Layer& l : layers) {
        const float k = band(r, l.lo, l.hi, 0.03f);
        if (k <= 0.0f)
            continue;
        out.r = std::max(out.r, l.colour.r * k);
        out.g = std::max(out.g, l.colour.g * k);
        out.b = std::max(out.b, l.colour.b * k);
        out.a = std::max(out.a, l.colour.a * k);
    }
    // An off-centre inclusion, so that turns of the view can be told apart.
    const float k = band(inclusion_r, 0.0f, 0.12f, 0.03f);
    if (k > 0.0f) {
        out.r = std::max(out.r, 70 * k);
        out.g = std::max(out.g, 110 * k);
        out.b = std::max(out.b, 240 * k);
        out.a = std::max(out.a, 220 * k);
    }
    // A little texture so that the body does not look flat.
    if (out.a > 0.0f) {
        // The ripple stays within 0.7 to 1.0, so it only dims alpha, and voxels outside every
        // layer stay at 0.
        const float ripple = 0.85f + 0.15f * std::sin(x * 0.35f) * std::sin(y * 0.3f) * std::sin(z * 0.25f);
        out.a *= ripple;
    }
    return out;
}

unsigned char to_byte(float v)
{
    // Adds 0.5 to round to nearest, then clamps: 254.6 gives 255, -3 gives 0, 300 gives 255.
    return static_cast<unsigned char>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

void put_float(unsigned char* p, float f)
{
    // Copies the float's bits and writes them least significant byte first, whatever the host byte
    // order.
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    p[0] = u & 255;
    p[1] = (u >> 8) & 255;
    p[2] = (u >> 16) & 255;
    p[3] = (u >> 24) & 255;
}

float gradient_fraction(int i, int n)
{
    // An axis one voxel long would divide by zero, so it reads 0.
    return n > 1 ? float(i) / float(n - 1) : 0.0f;
}

} // namespace

// Leaves *kind untouched when the name is not one of the five listed.
bool synthetic_kind_from_name(const std::string& name, SyntheticKind* kind)
{
    static const struct {
        const char* name;
        SyntheticKind kind;
    } names[] = {{"sphere", SyntheticKind::Sphere},
                 {"sphere-shells", SyntheticKind::SphereShells},
                 {"gradient", SyntheticKind::Gradient},
                 {"coordinate", SyntheticKind::Coordinate},
                 {"noise", SyntheticKind::Noise}};
    for (const auto& n : names)
        if (name == n.name) {
            *kind = n.kind;
            return true;
        }
    return false;
}

std::vector<unsigned char> make_synthetic_data(SyntheticKind kind, int w, int h, int d, int channels,
                                               std::uint32_t seed)
{
    // One channel stores one byte, four store RGBA bytes and six store one 4-byte float; any other
    // count, or a side of 0 or less, gives an empty vector.
    const int bpv = channels == 1 ? 1 : (channels == 4 || channels == 6) ? 4 : 0;
    if (bpv == 0 || w <= 0 || h <= 0 || d <= 0)
        return {};
    // Sides are multiplied in size_t, so large volumes do not overflow int.
    std::vector<unsigned char> data(std::size_t(w) * std::size_t(h) * std::size_t(d) * std::size_t(bpv));
    // The generator is drawn from only in the noise case, once per voxel in storage order, so the
    // same seed and sides give the same bytes.
    std::mt19937 rng(seed);

    unsigned char* p = data.data();
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, p += bpv) {
                Rgba c{0, 0, 0, 0};
                switch (kind) {
                case SyntheticKind::Sphere: {
                    const float k = band(ellipsoid_radius(x, y, z, w, h, d), 0.0f, 0.8f, 0.04f);
                    c = {200 * k, 200 * k, 200 * k, 200 * k};
                    break;
                }
                case SyntheticKind::SphereShells:
                    c = shells(ellipsoid_radius(x, y, z, w, h, d),
                               offset_radius(x, y, z, w, h, d, 0.38f, -0.3f, 0.2f), x, y, z);
                    break;
                case SyntheticKind::Gradient: {
                    // Each axis ramps from 0 to 255 over its length: with w = 5, x = 2 gives
                    // 127.5; alpha is the mean of the three.
                    const float gx = 255 * gradient_fraction(x, w);
                    const float gy = 255 * gradient_fraction(y, h);
                    const float gz = 255 * gradient_fraction(z, d);
                    c = {gx, gy, gz, (gx + gy + gz) / 3};
                    break;
                }
                case SyntheticKind::Coordinate: {
                    const float code = coordinate_code(x, y, z);
                    // Colour is the low byte of each coordinate, so x = 300 gives 44; alpha comes
                    // from coordinate_code.
                    c = {float(x & 255), float(y & 255), float(z & 255), code};
                    break;
                }
                case SyntheticKind::Noise: {
                    // One 32-bit draw supplies all four channels, its low byte going to red.
                    const std::uint32_t u = rng();
                    c = {float(u & 255), float((u >> 8) & 255), float((u >> 16) & 255), float((u >> 24) & 255)};
                    break;
                }
                }
                switch (channels) {
                case 1:
                    // A single channel keeps only alpha.
                    p[0] = to_byte(c.a);
                    break;
                case 4:
                    p[0] = to_byte(c.r);
                    p[1] = to_byte(c.g);
                    p[2] = to_byte(c.b);
                    p[3] = to_byte(c.a);
                    break;
                default:
                    // Six channels also keep alpha, rounded to a byte first and then scaled to
                    // 0..1: 200 becomes 200/255.
                    put_float(p, to_byte(c.a) / 255.0f);
                    break;
                }
            }
    return data;
}

std::string raw_header_text(int w, int h, int d, int channels, float scale)
{
    // For 2 × 3 × 4 with one channel this gives "Resolution: 2 3 4", "Channels: 1", "Format:
    // UCHAR" and the scale line, each ending in a newline, then a blank line.
    return "Resolution: " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(d)
           + "\nChannels: " + std::to_string(channels) + "\nFormat: " + (channels == 6 ? "FLOAT" : "UCHAR")
           + "\nScale: " + format_scale(scale) + "\n\n";
}

namespace {
bool write_bytes(const std::string& name, const void* bytes, std::size_t n)
{
    // Returns false when the file cannot be opened, the write is short or closing fails; an opened
    // file is always closed.
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}
} // namespace

bool write_file(const std::string& name, const std::string& bytes)
{
    return write_bytes(name, bytes.data(), bytes.size());
}

bool write_file(const std::string& name, const std::vector<unsigned char>& bytes)
{
    return write_bytes(name, bytes.data(), bytes.size());
}

bool write_raw_pair(const std::string& dat_name, int w, int h, int d, int channels,
                    const std::vector<unsigned char>& data, float scale)
{
    // The last three characters, whatever they are, become "raw", so "v.dat" pairs with "v.raw";
    // names under three characters are refused.
    if (dat_name.size() < 3)
        return false;
    const std::string raw_name = dat_name.substr(0, dat_name.size() - 3) + "raw";
    // The data file is written only after the header file succeeds.
    return write_file(dat_name, raw_header_text(w, h, d, channels, scale)) && write_file(raw_name, data);
}
