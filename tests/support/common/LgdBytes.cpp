/*
 * Lays out domain-list files byte by byte, little-endian. header writes the magic, a count of 11
 * twelve-byte entries and the next-directory offset. file_of_runs follows it with one 42-byte
 * directory per domain, then the texts, names and run lists those entries point into.
 */
#include "LgdBytes.h"

#include <string>

#include <QtEndian>

namespace lgd {

void le16(QByteArray& b, uint16_t v)
{
    char c[2];
    qToLittleEndian<quint16>(v, c);
    b.append(c, 2);
}

void le32(QByteArray& b, uint32_t v)
{
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}

// Twelve bytes: tag, size, count, value.
void entry(QByteArray& b, uint16_t tag, uint16_t size, uint32_t count, uint32_t value)
{
    le16(b, tag);
    le16(b, size);
    le32(b, count);
    le32(b, value);
}

// Overwrites bytes already present; `at` plus 2 or 4 must not pass the end.
void patch16(QByteArray& b, int at, uint16_t v) { qToLittleEndian<quint16>(v, b.data() + at); }
void patch32(QByteArray& b, int at, uint32_t v) { qToLittleEndian<quint32>(v, b.data() + at); }

// 4 + 4 + 2 + 11 × 12 + 4 = 146 bytes, which is dir_at(0).
QByteArray header(uint16_t w, uint16_t h, uint16_t d, uint32_t text_at, uint32_t domains, uint32_t next)
{
    QByteArray b("ll69", 4);
    le32(b, 8);
    le16(b, 11);
    entry(b, 256, 2, 1, w);
    entry(b, 257, 2, 1, h);
    entry(b, 258, 2, 1, d);
    entry(b, 259, 2, 1, 1);
    entry(b, 262, 2, 1, 1);
    // The five text offsets step by 12, 9, 20, 5 and 7, the lengths of the texts with their NULs,
    // 53 bytes in all.
    entry(b, 270, 1, 12, text_at);
    entry(b, 305, 1, 9, text_at + 12);
    entry(b, 306, 1, 20, text_at + 21);
    entry(b, 315, 1, 5, text_at + 41);
    entry(b, 400, 1, 7, text_at + 46);
    entry(b, 401, 2, 1, domains);
    le32(b, next);
    return b;
}

const QByteArray texts("description\0software\0yyyy:mm:dd hh:mm:ss\0kree\0source\0", 53);

QByteArray file_of_runs(uint16_t w, uint16_t h, uint16_t d, const std::vector<std::vector<int32_t>>& domains,
                        uint32_t repeat)
{
    const uint32_t n = uint32_t(domains.size()) * repeat;
    // Texts start right after the n directories, each 2 + 3 × 12 + 4 = 42 bytes; a single domain
    // puts them at 188.
    const uint32_t text_at = dir_at(int(n));
    QByteArray b = header(w, h, d, text_at, n, n ? dir_at(0) : 0);
    QByteArray data = texts;
    uint32_t k = 0;
    for (std::size_t i = 0; i < domains.size(); ++i) {
        const std::string name = "d" + std::to_string(i);
        const uint32_t name_at = text_at + uint32_t(data.size());
        data.append(name.c_str(), qsizetype(name.size() + 1));
        const uint32_t runs_at = text_at + uint32_t(data.size());
        for (int32_t run : domains[i])
            le32(data, uint32_t(run));
        // Repeated directories share one name offset and one run-list offset; each directory
        // points to the next, and the last points to 0.
        for (uint32_t r = 0; r < repeat; ++r, ++k) {
            le16(b, 3);
            entry(b, 402, 1, uint32_t(name.size() + 1), name_at);
            entry(b, 403, 4, 1, 0xFF0000FFu);
            entry(b, 404, 4, uint32_t(domains[i].size()), runs_at);
            le32(b, k + 1 < n ? uint32_t(dir_at(int(k) + 1)) : 0);
        }
    }
    return b + data;
}

} // namespace lgd
