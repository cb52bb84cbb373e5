#include "BmpPixelCheck.h"

#include <algorithm>
#include <climits>

#include <QByteArray>
#include <QIODevice>

namespace {

enum Compression : std::uint32_t { RGB = 0, RLE8 = 1, RLE4 = 2, BITFIELDS = 3 };

using Range = std::pair<std::int64_t, std::int64_t>;

std::uint32_t le(const unsigned char* b, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

// The header as the decoder reads it: the four sizes it knows hold 32-bit
// sides and a compression; any other size is read as the old 12-byte
// header (16-bit signed sides, no compression).
struct Header {
    std::int64_t offset = 0;   // bytes from the file's start, signed 32-bit as read
    std::int64_t info = 0;     // the header's size, signed 32-bit as read
    std::int64_t width = 0, height = 0;
    std::uint32_t planes = 0, bits = 0, compression = RGB, colours = 0;
    bool has_masks = false;    // the 108- and 124-byte headers hold the colour masks
};

bool known_size(std::int64_t info) { return info == 40 || info == 64 || info == 108 || info == 124; }

// What the decoder accepts; a header it refuses is not checked here.
bool accepted(const Header& h)
{
    const bool bits_ok = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    const bool compression_ok = h.compression == RGB || (h.compression == RLE8 && h.bits == 8)
                                || (h.compression == RLE4 && h.bits == 4)
                                || (h.compression == BITFIELDS && (h.bits == 16 || h.bits == 32));
    return bits_ok && compression_ok && h.planes == 1 && h.width > 0 && h.height != 0 && h.height != INT_MIN
           && h.width * (h.height < 0 ? -h.height : h.height) <= std::int64_t(16384) * 16384;
}

// Pixels never written, as ranges of the picture's pixel index, from the
// ranges [first, end) of the decoder's 8-bit picture (rows of `stride`
// bytes, the stream's first row last) that the stream wrote. Bytes past a
// row's width are the picture's padding, not pixels.
std::vector<Range> not_written(std::vector<Range> written, std::int64_t w, std::int64_t h, std::int64_t stride,
                               bool top_down)
{
    std::vector<Range> gaps;
    const auto row_of = [&](std::int64_t m) { return top_down ? h - 1 - m : m; };
    const auto add_rows = [&](std::int64_t m0, std::int64_t m1, std::int64_t x0, std::int64_t x1) {
        x1 = std::min(x1, w);
        if (m0 > m1 || x0 >= x1)
            return;
        if (x0 == 0 && x1 == w) {   // whole rows, one range whichever way the rows run
            const std::int64_t lo = std::min(row_of(m0), row_of(m1)), hi = std::max(row_of(m0), row_of(m1));
            gaps.emplace_back(lo * w, (hi + 1) * w);
        } else {
            for (std::int64_t m = m0; m <= m1; ++m)
                gaps.emplace_back(row_of(m) * w + x0, row_of(m) * w + x1);
        }
    };
    const auto add = [&](std::int64_t a, std::int64_t b) {   // memory [a, b)
        if (a >= b)
            return;
        const std::int64_t ma = a / stride, mb = (b - 1) / stride;
        if (ma == mb) {
            add_rows(ma, ma, a % stride, (b - 1) % stride + 1);
            return;
        }
        add_rows(ma, ma, a % stride, stride);
        add_rows(ma + 1, mb - 1, 0, stride);
        add_rows(mb, mb, 0, (b - 1) % stride + 1);
    };
    std::sort(written.begin(), written.end());
    std::int64_t covered = 0;
    for (const Range& r : written) {
        add(covered, r.first);
        covered = std::max(covered, r.second);
    }
    add(covered, (h - 1) * stride + w);
    std::sort(gaps.begin(), gaps.end());
    std::vector<Range> merged;
    for (const Range& g : gaps) {
        if (!merged.empty() && merged.back().second >= g.first)
            merged.back().second = std::max(merged.back().second, g.second);
        else
            merged.push_back(g);
    }
    return merged;
}

// Follows a run-length stream as the decoder does: into an 8-bit picture
// whose last row in memory is the stream's first, a run cut only where it
// would pass that row's last pixel (so a run may go on into the row the
// stream gave before), a delta held inside the picture.
void walk_rle(const unsigned char* s, std::int64_t n, bool rle4, bool top_down, BmpPixels& p)
{
    const std::int64_t w = p.width, h = p.height;
    const std::int64_t stride = (w + 3) / 4 * 4;
    const std::int64_t end = (h - 1) * stride + w;
    std::vector<Range> written;
    std::int64_t at = (h - 1) * stride;   // the next pixel's place in memory
    const auto write = [&](std::int64_t count) {
        if (count > 0) {
            if (!written.empty() && written.back().second == at)
                written.back().second += count;
            else
                written.emplace_back(at, at + count);
        }
        at += count;
    };
    // A run cut by the file's end still sets its pixels, from values the
    // file does not hold: that matters where it reaches a pixel, not padding.
    const auto reaches_pixel = [&](std::int64_t count) {
        return count > 0 && (at % stride < w || at / stride < (at + count - 1) / stride);
    };

    std::int64_t i = 0, x = 0, y = 0;
    bool ended = false;   // by its end marker or its last row's end
    bool cut = false;     // a run that sets pixels stops with the file
    while (true) {
        if (y >= h) {
            ended = true;
            break;
        }
        if (i >= n)
            break;
        const int count = s[i++];
        if (count > 0) {   // one value (RLE4: two, alternating) repeated
            const std::int64_t c = std::min<std::int64_t>(count, end - at);
            if (i >= n) {
                cut = reaches_pixel(c);
                break;
            }
            ++i;
            write(c);
            x += c;
            continue;
        }
        if (i >= n)   // the decoder takes a lone escape byte as the end
            break;
        const int code = s[i++];
        if (code == 1) {
            ended = true;
            break;
        }
        if (code == 0) {   // end of row
            x = 0;
            ++y;
            at = (h - 1 - y) * stride;
        } else if (code == 2) {   // move right and up without setting pixels
            if (n - i < 2) {
                i = n;
                break;
            }
            x = std::min(x + s[i], w - 1);
            y = std::min(y + s[i + 1], h - 1);
            i += 2;
            at = (h - 1 - y) * stride + x;
        } else {   // `code` values written out, padded to a 16-bit boundary
            const std::int64_t c = std::min<std::int64_t>(code, end - at);
            const std::int64_t bytes = rle4 ? (c + 1) / 2 : c;
            if (n - i < bytes) {
                if (!rle4) {   // the decoder gives up on the picture
                    cut = true;
                    break;
                }
                const std::int64_t given = 2 * (n - i);   // RLE4 keeps going, byte by byte
                write(given);
                cut = reaches_pixel(c - given);
                break;
            }
            i += bytes + (bytes & 1);
            write(c);
            x += c;
        }
    }

    std::vector<Range> gaps = not_written(std::move(written), w, h, stride, top_down);
    if (cut || (!ended && !gaps.empty()))
        p.stops_in = BmpPixels::Stop::Pixels;
    else
        p.skipped = std::move(gaps);
}

} // namespace

BmpPixels check_bmp_pixels(QIODevice& file)
{
    BmpPixels p;
    p.held = file.size();
    // The longest header the decoder reads field by field is 124 bytes.
    const QByteArray head = file.seek(0) ? file.read(14 + 124) : QByteArray();
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < 18 || bytes[0] != 'B' || bytes[1] != 'M')
        return p;
    Header h;
    h.offset = std::int32_t(le(bytes + 10, 4));
    h.info = std::int32_t(le(bytes + 14, 4));
    const std::int64_t read = known_size(h.info) ? (h.info >= 108 ? h.info : 40) : 12;
    if (head.size() < 14 + read) {
        p.stops_in = BmpPixels::Stop::Header;
        return p;
    }
    const unsigned char* info = bytes + 14;
    if (read == 12) {
        h.width = std::int16_t(le(info + 4, 2));
        h.height = std::int16_t(le(info + 6, 2));
        h.planes = le(info + 8, 2);
        h.bits = le(info + 10, 2);
    } else {
        h.width = std::int32_t(le(info + 4, 4));
        h.height = std::int32_t(le(info + 8, 4));
        h.planes = le(info + 12, 2);
        h.bits = le(info + 14, 2);
        h.compression = le(info + 16, 4);
        h.colours = le(info + 32, 4);
        h.has_masks = read >= 108;
    }
    if (!accepted(h))
        return p;
    const bool top_down = h.height < 0;
    p.width = int(h.width);
    p.height = int(top_down ? -h.height : h.height);

    // The decoder goes on from the header's declared end (where a seek can
    // take it), reads the colour masks and the palette from there, and only
    // then goes forward to the pixel offset, never back.
    const std::int64_t size = p.held;
    std::int64_t at = 14 + h.info >= 0 ? 14 + h.info : 14 + read;
    if (at > size) {
        p.stops_in = BmpPixels::Stop::Header;
        return p;
    }
    if (h.compression == BITFIELDS && !h.has_masks) {
        at += 12;
        if (at > size) {
            p.stops_in = BmpPixels::Stop::Masks;
            return p;
        }
    }
    if (h.bits <= 8) {
        const std::int64_t colours = h.colours ? std::int64_t(h.colours) : std::int64_t(1) << h.bits;
        if (colours > 256)
            return p;   // refused by the decoder
        at += colours * (h.info == 12 ? 3 : 4);
        if (at > size) {
            p.stops_in = BmpPixels::Stop::Palette;
            return p;
        }
    }
    if (h.offset > at)
        at = h.offset;

    if (h.compression == RLE8 || h.compression == RLE4) {
        // The stream, read at once.
        const QByteArray stream = at < size && file.seek(at) ? file.readAll() : QByteArray();
        walk_rle(reinterpret_cast<const unsigned char*>(stream.constData()), stream.size(), h.compression == RLE4,
                 top_down, p);
        return p;
    }
    // Rows padded to 32 bits. The decoder reads 1- and 8-bit rows straight
    // into the picture, so the last needs only its pixels' bytes; other
    // rows it decodes only when all their bytes are there.
    const std::int64_t row_bytes = (h.width * h.bits + 31) / 32 * 4;
    const std::int64_t last_row = h.bits == 1 || h.bits == 8 ? (h.width * h.bits + 7) / 8 : row_bytes;
    if (size - at < row_bytes * (p.height - 1) + last_row)
        p.stops_in = BmpPixels::Stop::Pixels;
    return p;
}
