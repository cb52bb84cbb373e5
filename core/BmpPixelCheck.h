#pragma once

#include <cstdint>
#include <vector>

class QIODevice;

// What a BMP file's bytes hold of the pixels its header declares. The
// toolkit's BMP decoder does not say: for a file that ends inside its pixel
// data, and for the pixels a run-length stream skips (a delta, a row or the
// picture ended early), it gives an image of the declared size whose missing
// pixels are whatever memory held.
struct BmpPixels {
    // The file ends before pixels it declares: uncompressed rows cut short,
    // or a run-length stream that stops before its end marker with pixels
    // still not given.
    bool ends_early = false;
    int width = 0, height = 0;   // pixels, as declared (height made positive)
    std::int64_t held = 0;       // bytes in the file
    // Run-length files that skip pixels: 1 for each pixel the stream gives,
    // x fastest, the picture's top row first. Empty when every pixel is
    // given, or the file is not checked.
    std::vector<unsigned char> given;
};

// Reads the header (and, for RLE8/RLE4, the run-length stream) from the
// start of `file`. A header this does not know, an empty picture, or one of
// more than max_pixels pixels is not checked: it comes back as nothing
// missing, for the decoder to judge.
BmpPixels check_bmp_pixels(QIODevice& file, std::int64_t max_pixels);
