#pragma once

// Synthetic RAW volumes for tests, benchmarks and the sample volume of
// ./run.sh (tools/make_volume). Pure functions, no Qt.
//
// Voxel data is laid out as a RAW data file holds it: x fastest, then y,
// then z, with no padding. Bytes a voxel by the header's channel count:
// 1 one byte, 4 bytes R, G, B, A, 6 one little-endian 32-bit float (0..1).

#include <cstdint>
#include <string>
#include <vector>

enum class SyntheticKind {
    Sphere,        // a solid ellipsoid filling most of the box
    SphereShells,  // nested shells of different intensities and colours
    Gradient,      // rising along x, y and z
    Coordinate,    // each voxel encodes its own x, y, z (see coordinate_code)
    Noise          // seeded random bytes
};

// "sphere", "sphere-shells", "gradient", "coordinate", "noise".
bool synthetic_kind_from_name(const std::string& name, SyntheticKind* kind);

// The one-byte code of voxel (x, y, z) in a Coordinate volume: channels 1
// store it, channels 6 store it / 255, and channels 4 store
// (x & 255, y & 255, z & 255, code). It differs under any swap of axes.
inline unsigned char coordinate_code(int x, int y, int z)
{
    return static_cast<unsigned char>((x + 7 * y + 31 * z) & 255);
}

// Data of a w x h x d volume; empty for a channel count other than 1, 4, 6.
std::vector<unsigned char> make_synthetic_data(SyntheticKind kind, int w, int h, int d, int channels,
                                               std::uint32_t seed = 1);

// Header text as the reader expects it: Resolution, Channels, Format, Scale.
std::string raw_header_text(int w, int h, int d, int channels, float scale = 1.0f);

// Writes bytes to a file (name in the local 8-bit encoding); false on failure.
bool write_file(const std::string& name, const std::string& bytes);
bool write_file(const std::string& name, const std::vector<unsigned char>& bytes);

// Writes a RAW pair: the header at dat_name and the data beside it, the
// last three characters of dat_name replaced by "raw".
bool write_raw_pair(const std::string& dat_name, int w, int h, int d, int channels,
                    const std::vector<unsigned char>& data, float scale = 1.0f);
