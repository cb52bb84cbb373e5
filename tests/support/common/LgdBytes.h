#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>

// Domain-list (".lgd") bytes laid out by hand, for readers' fixtures.
namespace lgd {

void le16(QByteArray& b, uint16_t v);
void le32(QByteArray& b, uint32_t v);
void entry(QByteArray& b, uint16_t tag, uint16_t size, uint32_t count, uint32_t value);
void patch16(QByteArray& b, int at, uint16_t v);
void patch32(QByteArray& b, int at, uint32_t v);

// The header and header directory as the format lays them out, text
// offsets given explicitly.
QByteArray header(uint16_t w, uint16_t h, uint16_t d, uint32_t text_at, uint32_t domains, uint32_t next);

// The fixed texts and their NULs, 53 bytes.
extern const QByteArray texts;

// Where domain directory k stands, and byte `offset` of its entry `entry`.
constexpr int dir_at(int k) { return 146 + 42 * k; }
constexpr int field(int k, int entry, int offset) { return dir_at(k) + 2 + 12 * entry + offset; }

// A file over a w x h x d grid holding one domain per run list (named d0,
// d1, ...), laid out as the writer lays it out; with `repeat` each run list
// and its name are stored once and named by that many directories in a row.
QByteArray file_of_runs(uint16_t w, uint16_t h, uint16_t d, const std::vector<std::vector<int32_t>>& domains,
                        uint32_t repeat = 1);

} // namespace lgd
