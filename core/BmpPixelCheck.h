#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class QIODevice;

// What a BMP file's bytes hold of the pixels its header declares, read the
// way the toolkit's BMP decoder reads them. The decoder does not say: a file
// that stops inside its pixels still gives a picture of the declared size,
// and a run-length stream may skip pixels (a delta, a row or the picture
// ended early); neither leaves those pixels set.
struct BmpPixels {
    // Where the file stops, when that is before the end of its pixels.
    enum class Stop { Nowhere, Header, Masks, Palette, Pixels };
    Stop stops_in = Stop::Nowhere;
    int width = 0, height = 0;   // pixels, as declared (height made positive)
    std::int64_t held = 0;       // bytes in the file
    // Run-length files whose stream is whole but skips pixels: those pixels,
    // as ranges [first, end) of the pixel index y * width + x, the picture's
    // top row first. Empty when every pixel is given.
    std::vector<std::pair<std::int64_t, std::int64_t>> skipped;
};

// Counts what the decoder reads after the header (colour masks, palette,
// then the pixels from the later of the pixel offset and the end of those)
// against the size of `file`, read from its start; for RLE8/RLE4 it reads
// the run-length stream and follows it as the decoder does. A file the
// decoder refuses by its header, or one that is not a BMP, comes back as
// nothing missing, for the decoder to judge.
BmpPixels check_bmp_pixels(QIODevice& file);
