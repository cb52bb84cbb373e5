/*
 * Implements WlzStream over a stdio FILE, counting the bytes left when the file can be measured,
 * together with the little-endian number readers built on get_bytes. The constructor measures from
 * the current position to the end by seeking; a pipe or other unseekable file leaves the length
 * unknown, and fits then falls back to kWlzUnknownStreamBudget. Reads go through get_byte or
 * get_bytes, which keep left_ in step and set ended_ on a short read.
 */
#include "WlzStream.h"

#include <cstring>

#include "WlzTypes.h"
#include <sys/types.h>

WlzStream::WlzStream(std::FILE* fp) : fp_(fp)
{
    if (!fp_)
        return;
    // Seeks to the end and back; if any seek fails, or the end lies before pos, the length stays
    // unknown.
    const off_t pos = ftello(fp_);
    if (pos >= 0 && fseeko(fp_, 0, SEEK_END) == 0) {
        const off_t end = ftello(fp_);
        if (fseeko(fp_, pos, SEEK_SET) == 0 && end >= pos) {
            known_ = true;
            left_ = std::uint64_t(end - pos);
        }
    }
    // Clears any error flag a failed seek may have set, so it does not linger on the file.
    std::clearerr(fp_);
}

int WlzStream::get_byte()
{
    const int c = std::fgetc(fp_);
    if (c == EOF) {
        ended_ = true;
        return -1;
    }
    // The > 0 test keeps left_ from wrapping when more bytes arrive than were measured.
    if (known_ && left_ > 0)
        --left_;
    return c;
}

bool WlzStream::get_bytes(unsigned char* dst, std::size_t n)
{
    const std::size_t got = std::fread(dst, 1, n, fp_);
    if (known_)
        left_ = got < left_ ? left_ - got : 0;
    if (got != n) {
        ended_ = true;
        return false;
    }
    return true;
}

bool WlzStream::skip(std::uint64_t n)
{
    unsigned char buf[4096];
    while (n > 0) {
        const std::size_t k = n < sizeof buf ? std::size_t(n) : sizeof buf;
        if (!get_bytes(buf, k))
            return false;
        n -= k;
    }
    return true;
}

void WlzStream::skip_rest()
{
    unsigned char buf[4096];
    while (get_bytes(buf, sizeof buf)) {
    }
}

bool WlzStream::fits(std::uint64_t count, std::uint64_t size) const
{
    if (size == 0)
        return true;
    // Divides rather than multiplies, so count * size cannot overflow: left_ = 100 with size 16
    // admits counts up to 6.
    return count <= (known_ ? left_ : kWlzUnknownStreamBudget) / size;
}

bool WlzStream::at_end()
{
    const int c = std::fgetc(fp_);
    if (c == EOF)
        return true;
    // ungetc puts the byte back, and left_ was never lowered, so the count stays right.
    std::ungetc(c, fp_);
    return false;
}

bool getword(WlzStream& s, int& out)
{
    unsigned char b[4];
    if (!s.get_bytes(b, 4))
        return false;
    const std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16
                            | std::uint32_t(b[3]) << 24;
    // memcpy keeps the bit pattern, so bytes 01 00 00 00 give 1 and ff ff ff ff give -1.
    std::memcpy(&out, &u, 4);
    return true;
}

bool getshort(WlzStream& s, short& out)
{
    unsigned char b[2];
    if (!s.get_bytes(b, 2))
        return false;
    const std::uint16_t u = std::uint16_t(b[0] | b[1] << 8);
    std::memcpy(&out, &u, 2);
    return true;
}

float wlz_decode_float(const unsigned char c[4])
{
    const std::uint32_t u = std::uint32_t(c[2]) | std::uint32_t(c[3]) << 8 | std::uint32_t(c[0]) << 16
                            | std::uint32_t((c[1] + 255) & 0xFF) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

bool getfloat(WlzStream& s, float& out)
{
    unsigned char b[4];
    if (!s.get_bytes(b, 4))
        return false;
    out = wlz_decode_float(b);
    return true;
}

bool getdouble(WlzStream& s, double& out)
{
    unsigned char b[8];
    if (!s.get_bytes(b, 8))
        return false;
    std::uint64_t u = 0;
    // b[7] ends up most significant, so the double is read little-endian.
    for (int i = 7; i >= 0; --i)
        u = u << 8 | b[i];
    std::memcpy(&out, &u, 8);
    return true;
}
