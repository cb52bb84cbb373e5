#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <QString>

#include "Volume.h"

class Mesh;

// The loaders' channel argument.
enum ChannelMode {
    CHANNEL_RED = 1,
    CHANNEL_GREEN = 2,
    CHANNEL_BLUE = 3,
    CHANNEL_RGBA = 4,
    CHANNEL_GREY = 5
};

// Writes one loaded value into the voxel at p by the channel rules shared by
// every loader: r, g, b are the full-colour candidates, v the value.
// grey_stores says whether mode 5 stores anything (RAW volumes do not).
inline void store_channel_value(unsigned char* p, int mode, unsigned char r, unsigned char g,
                                unsigned char b, unsigned char v, bool grey_stores = true)
{
    switch (mode) {
    case CHANNEL_RED: p[0] = v; p[1] = 0; p[2] = 0; p[3] = v; break;
    case CHANNEL_GREEN: p[1] = v; if (v > p[3]) p[3] = v; break;
    case CHANNEL_BLUE: p[2] = v; if (v > p[3]) p[3] = v; break;
    case CHANNEL_RGBA: p[0] = r; p[1] = g; p[2] = b; p[3] = v; break;
    case CHANNEL_GREY: if (grey_stores) { p[0] = p[1] = p[2] = p[3] = v; } break;
    default: break;
    }
}

// True when a load in this mode starts from a new zero-filled block
// (modes 1 and 4, or any mode on a volume without voxels).
inline bool channel_mode_replaces(const Volume& v, int mode)
{
    return !v.has_voxels() || mode == CHANNEL_RED || mode == CHANNEL_RGBA;
}

// For a loader that reads into `loaded` (its grid already set) and swaps it
// in on success. grid_fits: false, with a printed line and the reason in
// *why, when the mode overlays `current` and the grids differ. start_block:
// a new zero-filled block, or a copy of current's voxels to overlay; false
// when memory fails. With `stale` given, a new block is not zero-filled:
// *stale is then set when it holds an earlier volume's bytes (a reused
// block), which the loader zeroes where it writes nothing; a block fresh
// from the system reads as zeros.
bool load_grid_fits(const Volume& loaded, const Volume& current, int mode, QString* why = nullptr);
bool start_load_block(Volume& loaded, const Volume& current, int mode, bool* stale = nullptr);
// The reason a failed start_load_block gives.
QString no_memory_for(const Volume& loaded);

// The ".dat" header record of a RAW volume pair; lives for one load or save.
class RawHeader {
public:
    int resx = 0, resy = 0, resz = 0;
    int channels = 0;
    float scale = 1.0f;
    // The numbers behind resx, resy, resz and channels as the header writes
    // them ("4294967296", "0x10"), for messages: the values above are
    // clamped to int. Empty for a value no line has set.
    std::string resolution_text[3];
    std::string channels_text;

    // File names are in the local 8-bit encoding (QFile::encodeName).
    // Prints the missing-file message and returns false when the header
    // cannot be opened.
    bool read(const std::string& name);
    // Reads one slice of the data file into texture slice z, centred in x
    // and y; false on a short or failed read or a slice that does not fit.
    bool read_slice(int z, std::FILE* file, unsigned char* voxels, int mode, int texwidth, int texheight);
    // Bytes of one slice in the data file (0 for an unknown channel count).
    std::size_t slice_bytes() const;
    // Converts one slice of data-file bytes (slice_bytes() of them) into
    // texture slice z as read_slice() does. zero_padding: the slice's voxels
    // outside the data are zeroed too (for an uninitialised block). Slices
    // are independent, so threads may convert different slices at once.
    bool convert_slice(int z, const unsigned char* data, unsigned char* voxels, int mode, int texwidth,
                       int texheight, bool zero_padding = false) const;
    // Writes the five header lines through a temporary file; false when any
    // write fails (the previous file is then kept).
    bool write(const std::string& name, int width, int height, int depth, float scale);
    bool write_slice(std::FILE* file, const unsigned char* voxels, int texwidth, int texheight, int z);

    // The five header lines for a grid of this size.
    static std::string text(int width, int height, int depth, float scale);

    // Bytes a voxel takes in the data file: 1, 4 or 4 (float) for channel
    // counts 1, 4 and 6; 0 for any other count.
    static int bytes_per_voxel(int channels);
};

// The header's "Scale: " value as %g writes it, whatever the C locale.
std::string format_scale(float scale);

// Volume file input and output. Every loader fills *volume; every save reads it.
// A failed load leaves *volume exactly as it was, returns false and says
// why in last_error.
class VolIO {
public:
    float scale = 1.0f;
    Volume* volume = nullptr;                 // the view's working volume, not owned
    std::vector<Mesh>* meshes = nullptr;      // the renderer's surfaces, not owned
    // Why the last load failed, naming the file concerned by its name
    // without folders ("vol.raw holds 10 bytes; the header needs 64");
    // empty after a load that worked.
    QString last_error;
    // What a load that worked could not do, for the user, in sentences
    // ("slice_050.png (slice 49) could not be read and is left empty.");
    // empty when there is nothing to say. Every load clears it.
    QString last_warning;

    VolIO() = default;
    ~VolIO() { volume = nullptr; meshes = nullptr; }

    bool load_RAW(const QString& path, int mode);
    bool save_RAW(const QString& path);
    bool save_OBJ(const QString& path);
    bool load_image_stack(const QString& directory, int mode);
    bool load_WLZ(const QString& path, int mode);
    bool save_WLZ(const QString& path);
    void reload();
    void fit_texture_size();
    // Rounds one side as fit_texture_size() does, for a given OpenGL limit.
    static int fit_side(int side, int gl_limit);

private:
    // Records why a load failed; returns false for the loader to return.
    bool fail(const QString& why);
    // The same, after the warning box `text` with the reason below it.
    bool fail_with_box(const QString& text, const QString& why);
};

// A file's name without its folders, as the failure reasons name it; a
// folder given with a trailing separator by its own name.
QString shown_file_name(const QString& path);

// Progress hook called once per step of long voxel loops; does nothing.
void show_progress(int current, int total);
int floor_power_of_two(int n);
