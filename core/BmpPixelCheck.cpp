#include "BmpPixelCheck.h"

#include <algorithm>
#include <cstdlib>

#include <QByteArray>
#include <QIODevice>

namespace {

enum Compression : std::uint32_t { RGB = 0, RLE8 = 1, RLE4 = 2, BITFIELDS = 3, ALPHABITFIELDS = 6 };

std::uint32_t le(const QByteArray& b, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

// Walks a run-length stream from the current position, marking the pixels it
// gives. Rows run bottom-up for a positive header height.
void walk_rle(QIODevice& file, bool rle4, bool bottom_up, BmpPixels& p)
{
    const std::int64_t w = p.width, h = p.height;
    std::vector<unsigned char> given(std::size_t(w * h), 0);
    std::int64_t x = 0, row = 0;
    const auto mark = [&](int n) {
        if (row >= 0 && row < h)
            for (std::int64_t i = std::max<std::int64_t>(x, 0); i < std::min<std::int64_t>(x + n, w); ++i)
                given[std::size_t((bottom_up ? h - 1 - row : row) * w + i)] = 1;
        x += n;
    };
    const auto get = [&file](int& v) {
        char c;
        if (!file.getChar(&c))
            return false;
        v = std::uint8_t(c);
        return true;
    };
    bool complete = false;
    while (row < h) {
        int count = 0, code = 0;
        if (!get(count) || !get(code))
            break;
        if (count > 0) {   // a run of one colour (or two, alternating, in RLE4)
            mark(count);
        } else if (code == 0) {   // end of row
            x = 0;
            ++row;
        } else if (code == 1) {   // end of picture: what is left is not given
            complete = true;
            break;
        } else if (code == 2) {   // move right and up without giving pixels
            int dx = 0, dy = 0;
            if (!get(dx) || !get(dy))
                break;
            x += dx;
            row += dy;
        } else {   // `code` pixels written out, padded to a 16-bit boundary
            std::int64_t bytes = rle4 ? (code + 1) / 2 : code;
            bytes += bytes & 1;
            if (file.skip(bytes) != bytes)
                break;
            mark(code);
        }
    }
    complete = complete || row >= h;
    const bool all_given = std::find(given.begin(), given.end(), 0) == given.end();
    p.ends_early = !complete && !all_given;
    if (complete && !all_given)
        p.given = std::move(given);
}

} // namespace

BmpPixels check_bmp_pixels(QIODevice& file, std::int64_t max_pixels)
{
    BmpPixels p;
    p.held = file.size();
    const QByteArray head = file.read(34);
    if (head.size() < 26 || !head.startsWith("BM"))
        return p;
    const std::int64_t offset = le(head, 10, 4);
    const std::uint32_t info = le(head, 14, 4);
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = RGB;
    if (info == 12) {   // the old core header: 16-bit sides, no compression
        width = le(head, 18, 2);
        height = le(head, 20, 2);
        bits = le(head, 24, 2);
    } else if (info >= 40 && head.size() >= 34) {
        width = std::int32_t(le(head, 18, 4));
        height = std::int32_t(le(head, 22, 4));
        bits = le(head, 28, 2);
        compression = le(head, 30, 4);
    } else {
        return p;
    }
    const bool bottom_up = height > 0;
    height = std::abs(height);
    if (width <= 0 || height == 0 || width * height > max_pixels)
        return p;
    p.width = int(width);
    p.height = int(height);

    if (compression == RGB || compression == BITFIELDS || compression == ALPHABITFIELDS) {
        // Rows are padded to 32 bits, and the decoder reads whole rows: a
        // last row without its padding is not read at all.
        const std::int64_t row_bytes = (width * bits + 31) / 32 * 4;
        p.ends_early = p.held < offset + row_bytes * height;
    } else if ((compression == RLE8 && bits == 8) || (compression == RLE4 && bits == 4)) {
        if (offset < p.held && file.seek(offset))
            walk_rle(file, compression == RLE4, bottom_up, p);
        else
            p.ends_early = true;   // no stream at all
    }
    return p;
}
