#include "VolIO.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <QFile>
#include <QSaveFile>

#include "SaveFileCommit.h"

namespace {

// Reads an integer as "%i" would (sign, 0x and leading-0 prefixes), clamping
// out-of-range values so that a huge side fails validation instead of
// wrapping; *written gets the number as the text writes it, so that a
// message can show what the file says. Returns false when no number is there.
bool parse_int(const char*& p, int* out, std::string* written)
{
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 0);
    if (end == p)
        return false;
    const char* start = p;
    while (start < end && std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    written->assign(start, std::size_t(end - start));
    p = end;
    if (v > INT_MAX)
        *out = INT_MAX;
    else if (v < INT_MIN)
        *out = INT_MIN;
    else
        *out = int(v);
    return true;
}

// Reads a float as "%f" would, but always in the C locale.
bool parse_float(const char* p, float* out)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    if (*p == '+')
        ++p;
    float v = 0;
    const auto r = std::from_chars(p, p + std::strlen(p), v);
    if (r.ec != std::errc())
        return false;
    *out = v;
    return true;
}

bool starts_with(const char* line, const char* key)
{
    return std::strncmp(line, key, std::strlen(key)) == 0;
}

// Byte of a float voxel: the low eight bits of (f * 255 + 0.5) truncated
// toward zero, so 1.5 gives 127 and -0.5 gives 129. NaN and infinities give 0.
unsigned char float_voxel_byte(float f)
{
    const double d = double(f) * 255.0 + 0.5;
    if (d > -9.0e18 && d < 9.0e18)   // fits in 64 bits: truncate and keep the low byte
        return static_cast<unsigned char>(static_cast<std::uint64_t>(static_cast<std::int64_t>(d)) & 255u);
    if (!std::isfinite(d))
        return 0;
    double m = std::fmod(std::trunc(d), 256.0);
    if (m < 0)
        m += 256.0;
    return static_cast<unsigned char>(m);
}

float little_endian_float(const unsigned char* b)
{
    const std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16
                            | std::uint32_t(b[3]) << 24;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Each of n grey bytes at s becomes the four equal bytes of a voxel at p.
// The stores stream past the caches: the block is larger than they are and
// is not read again soon, and streaming spares reading every line before it
// is overwritten. convert_slice fences once its slice is written.
void grey_to_rgba(unsigned char* p, const unsigned char* s, int n)
{
    int x = 0;
#ifdef __SSE2__
    for (; x < n && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0; ++x, p += 4, ++s)
        p[0] = p[1] = p[2] = p[3] = *s;   // streamed stores need 16-byte alignment
    for (; x + 16 <= n; x += 16, p += 64, s += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i lo = _mm_unpacklo_epi8(b, b), hi = _mm_unpackhi_epi8(b, b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi16(lo, lo));
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi16(lo, lo));
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + 32), _mm_unpacklo_epi16(hi, hi));
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + 48), _mm_unpackhi_epi16(hi, hi));
    }
#endif
    for (; x < n; ++x, p += 4, ++s)
        p[0] = p[1] = p[2] = p[3] = *s;
}

// Each of count little-endian floats at s, by float_voxel_byte alone.
void floats_one_by_one(unsigned char* p, const unsigned char* s, int count)
{
    for (int i = 0; i < count; ++i)
        std::memset(p + 4 * i, float_voxel_byte(little_endian_float(s + 4 * i)), 4);
}

#if defined(__x86_64__) && defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define LUMIGRAIN_FLOATS_AVX2 1
// floats_to_rgba eight at a time, for processors with AVX2: the same double
// arithmetic, the same bounds (false for NaN) and the same truncation, on
// four doubles an instruction instead of two. Returns how many it took.
__attribute__((target("avx2"))) int floats_to_rgba_avx2(unsigned char* p, const unsigned char* s, int n)
{
    const __m256d scale = _mm256_set1_pd(255.0), half = _mm256_set1_pd(0.5);
    const __m256d low = _mm256_set1_pd(-2147483648.0), high = _mm256_set1_pd(2147483647.0);
    int x = 0;
    for (; x + 8 <= n; x += 8, p += 32, s += 32) {
        const __m256 f = _mm256_loadu_ps(reinterpret_cast<const float*>(s));
        const __m256d d0 = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(f)), scale), half);
        const __m256d d1 = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(f, 1)), scale), half);
        const __m256d in0 = _mm256_and_pd(_mm256_cmp_pd(d0, low, _CMP_GT_OQ), _mm256_cmp_pd(d0, high, _CMP_LT_OQ));
        const __m256d in1 = _mm256_and_pd(_mm256_cmp_pd(d1, low, _CMP_GT_OQ), _mm256_cmp_pd(d1, high, _CMP_LT_OQ));
        if (_mm256_movemask_pd(_mm256_and_pd(in0, in1)) != 15) {
            floats_one_by_one(p, s, 8);
            continue;
        }
        const __m256i v = _mm256_set_m128i(_mm256_cvttpd_epi32(d1), _mm256_cvttpd_epi32(d0));
        const __m256i b = _mm256_and_si256(v, _mm256_set1_epi32(0xff));
        const __m256i b2 = _mm256_or_si256(b, _mm256_slli_epi32(b, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_or_si256(b2, _mm256_slli_epi32(b2, 16)));
    }
    return x;
}
#endif

// Each of n little-endian floats at s becomes the four equal bytes
// float_voxel_byte gives, at p. Where the scaled values fit in 32 bits (the
// usual 0..1 data) several are converted at once, with the same double
// arithmetic; the rest one by one.
void floats_to_rgba(unsigned char* p, const unsigned char* s, int n)
{
    int x = 0;
#ifdef LUMIGRAIN_FLOATS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        x = floats_to_rgba_avx2(p, s, n);
        p += 4 * std::size_t(x);
        s += 4 * std::size_t(x);
    }
#endif
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const __m128d scale = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5);
    const __m128d low = _mm_set1_pd(-2147483648.0), high = _mm_set1_pd(2147483647.0);
    for (; x + 4 <= n; x += 4, p += 16, s += 16) {
        const __m128 f = _mm_loadu_ps(reinterpret_cast<const float*>(s));
        const __m128d d0 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(f), scale), half);
        const __m128d d1 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), scale), half);
        // Both bounds false for NaN: those go one by one.
        const __m128d in0 = _mm_and_pd(_mm_cmpgt_pd(d0, low), _mm_cmplt_pd(d0, high));
        const __m128d in1 = _mm_and_pd(_mm_cmpgt_pd(d1, low), _mm_cmplt_pd(d1, high));
        if (_mm_movemask_pd(_mm_and_pd(in0, in1)) != 3) {
            floats_one_by_one(p, s, 4);
            continue;
        }
        // Truncated toward zero; the low byte of each int, spread over its four.
        const __m128i v = _mm_unpacklo_epi64(_mm_cvttpd_epi32(d0), _mm_cvttpd_epi32(d1));
        const __m128i b = _mm_and_si128(v, _mm_set1_epi32(0xff));
        const __m128i b2 = _mm_or_si128(b, _mm_slli_epi32(b, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(b2, _mm_slli_epi32(b2, 16)));
    }
#endif
    floats_one_by_one(p, s, n - x);
}

} // namespace

std::string format_scale(float scale)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, scale, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

int RawHeader::bytes_per_voxel(int channels)
{
    switch (channels) {
    case 1: return 1;
    case 4: return 4;
    case 6: return 4;
    default: return 0;
    }
}

bool RawHeader::read(const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "rt");
    if (!f) {
        std::printf("ERROR: File does not exist!\n");
        std::printf("FILENAME: %s\n", name.c_str());
        std::fflush(stdout);
        return false;
    }
    // Lines of up to 79 characters; a longer line is taken in pieces. A last
    // line without a line break is not read. A header is a few lines: the
    // read stops after a megabyte, so that a device or pipe cannot hang it.
    const long max_pieces = (1L << 20) / 79;
    char line[80];
    for (long piece = 0; piece < max_pieces && std::fgets(line, sizeof line, f) && !std::feof(f); ++piece) {
        const char* p = line;
        switch (line[0]) {
        case 'R':
            channels = 1;
            channels_text.clear();
            if (starts_with(p, "Resolution:")) {
                p += std::strlen("Resolution:");
                if (parse_int(p, &resx, &resolution_text[0]) && parse_int(p, &resy, &resolution_text[1]))
                    parse_int(p, &resz, &resolution_text[2]);
            }
            break;
        case 'C':
            if (starts_with(p, "Channels:")) {
                p += std::strlen("Channels:");
                parse_int(p, &channels, &channels_text);
            }
            break;
        case 'S':
            if (starts_with(p, "Scale:"))
                parse_float(p + std::strlen("Scale:"), &scale);
            break;
        default:
            break;
        }
    }
    std::fclose(f);
    return true;
}

std::size_t RawHeader::slice_bytes() const
{
    if (resx <= 0 || resy <= 0)
        return 0;
    return std::size_t(resx) * std::size_t(resy) * std::size_t(bytes_per_voxel(channels));
}

bool RawHeader::read_slice(int z, std::FILE* file, unsigned char* voxels, int mode, int texwidth, int texheight)
{
    const std::size_t n = slice_bytes();
    if (n == 0 || resx > texwidth || resy > texheight)
        return false;
    std::vector<unsigned char> data(n);
    if (std::fread(data.data(), 1, n, file) != n)
        return false;
    return convert_slice(z, data.data(), voxels, mode, texwidth, texheight);
}

bool RawHeader::convert_slice(int z, const unsigned char* data, unsigned char* voxels, int mode, int texwidth,
                              int texheight, bool zero_padding) const
{
    const int bpv = bytes_per_voxel(channels);
    if (bpv == 0 || resx <= 0 || resy <= 0 || resx > texwidth || resy > texheight)
        return false;
    const int xoff = (texwidth - resx) / 2;
    const int yoff = (texheight - resy) / 2;
    const std::size_t row_bytes = std::size_t(resx) * std::size_t(bpv);
    const std::size_t tex_row = std::size_t(texwidth) * 4;
    unsigned char* slice = voxels + std::size_t(z) * std::size_t(texheight) * tex_row;
    if (zero_padding) {
        std::memset(slice, 0, std::size_t(yoff) * tex_row);
        const std::size_t below = std::size_t(yoff + resy) * tex_row;
        std::memset(slice + below, 0, std::size_t(texheight) * tex_row - below);
    }

    for (int y = yoff; y < yoff + resy; ++y) {
        const unsigned char* s = data + std::size_t(y - yoff) * row_bytes;
        unsigned char* line = slice + std::size_t(y) * tex_row;
        if (zero_padding && resx < texwidth) {
            std::memset(line, 0, 4 * std::size_t(xoff));
            std::memset(line + 4 * std::size_t(xoff + resx), 0, 4 * std::size_t(texwidth - xoff - resx));
        }
        unsigned char* p = line + 4 * std::size_t(xoff);
        switch (channels) {
        case 1:
            if (mode == CHANNEL_RGBA) {   // the common case, kept free of the per-voxel switch
                grey_to_rgba(p, s, resx);
                break;
            }
            for (int x = 0; x < resx; ++x, p += 4, ++s)
                store_channel_value(p, mode, *s, *s, *s, *s, false);
            break;
        case 4:
            if (mode == CHANNEL_RGBA) {
                if (p != s)
                    std::memcpy(p, s, row_bytes);
                break;
            }
            for (int x = 0; x < resx; ++x, p += 4, s += 4)
                store_channel_value(p, mode, s[0], s[1], s[2], s[3], false);
            break;
        default: // 6: one little-endian float a voxel
            if (mode == CHANNEL_RGBA) {
                floats_to_rgba(p, s, resx);
                break;
            }
            for (int x = 0; x < resx; ++x, p += 4, s += 4) {
                const unsigned char v = float_voxel_byte(little_endian_float(s));
                store_channel_value(p, mode, v, v, v, v, false);
            }
            break;
        }
    }
#ifdef __SSE2__
    _mm_sfence();   // streamed stores are ordered before whatever the caller does next
#endif
    return true;
}

std::string RawHeader::text(int width, int height, int depth, float scale)
{
    return "Resolution: " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(depth)
           + "\nChannels: 4\nFormat: UCHAR\nScale: " + format_scale(scale) + "\n\n";
}

bool RawHeader::write(const std::string& name, int width, int height, int depth, float scale_)
{
    scale = scale_;
    const std::string t = text(width, height, depth, scale);
    // Through a temporary file, so a failed write keeps the previous header.
    QSaveFile out(QFile::decodeName(QByteArray::fromStdString(name)));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(t.data(), qint64(t.size())) != qint64(t.size())) {
        out.cancelWriting();
        return false;
    }
    return flush_and_commit(out);
}

bool RawHeader::write_slice(std::FILE* file, const unsigned char* voxels, int texwidth, int texheight, int z)
{
    // A texture slice is contiguous in the block.
    const std::size_t n = std::size_t(texwidth) * std::size_t(texheight) * 4;
    const unsigned char* p = voxels + n * std::size_t(z);
    return std::fwrite(p, 1, n, file) == n;
}
