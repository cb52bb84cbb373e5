#include "DomainFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include "CoreHooks.h"
#include "ListDomain.h"
#include "SaveFileCommit.h"
#include "VolDomain.h"

namespace {

enum Tag : uint16_t {
    TAG_WIDTH = 256, TAG_HEIGHT = 257, TAG_DEPTH = 258, TAG_COMPRESSION = 259, TAG_PHOTOMETRIC = 262,
    TAG_DESCRIPTION = 270, TAG_SOFTWARE = 305, TAG_DATE = 306, TAG_ARTIST = 315,
    TAG_SOURCE = 400, TAG_DOMAIN_COUNT = 401, TAG_NAME = 402, TAG_COLOUR = 403, TAG_RUNS = 404,
};

constexpr uint32_t HEADER_SIZE = 8;
constexpr uint32_t ENTRY_SIZE = 12;
constexpr uint32_t HEADER_DIRECTORY_SIZE = 2 + 11 * ENTRY_SIZE + 4;     // 138
constexpr uint32_t DOMAIN_DIRECTORY_SIZE = 2 + 3 * ENTRY_SIZE + 4;      // 42
// A chain longer than this is taken as malformed.
constexpr std::size_t MAX_DIRECTORIES = std::size_t(1) << 20;
// Indices are signed 32-bit: a grid beyond this cannot be addressed.
constexpr int64_t INDEX_SPACE = int64_t(std::numeric_limits<int32_t>::max()) + 1;

// The fixed texts and their NULs, in file order: 53 bytes.
const char* const FIXED_TEXTS[] = {"description", "software", "yyyy:mm:dd hh:mm:ss", "kree", "source"};
const uint16_t FIXED_TEXT_TAGS[] = {TAG_DESCRIPTION, TAG_SOFTWARE, TAG_DATE, TAG_ARTIST, TAG_SOURCE};

void put16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

void put_entry(QByteArray& out, uint16_t tag, uint16_t element_size, uint32_t count, uint32_t value)
{
    put16(out, tag);
    put16(out, element_size);
    put32(out, count);
    put32(out, value);
}

// A colour channel as its byte: truncated toward zero, low 8 bits.
uint8_t colour_byte(float f)
{
    if (!std::isfinite(f))
        return 0;
    const double t = std::trunc(double(f));
    if (t <= double(std::numeric_limits<int32_t>::min()) || t >= double(std::numeric_limits<int32_t>::max()))
        return 0;
    return uint8_t(uint32_t(int32_t(t)) & 0xFFu);
}

// Number of runs in a domain's run-length form, without building it.
uint64_t run_count(const std::vector<int32_t>& v)
{
    if (v.empty())
        return 2;
    uint64_t inside = 1;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (int64_t(v[i]) != int64_t(v[i - 1]) + 1)
            ++inside;
    return 2 * inside + (v.front() != 0 ? 2 : 0);
}

bool write_all(QIODevice& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
}

bool unwritable(const char* what)
{
    std::printf("Domain file not written: %s\n", what);
    return false;
}

// Bounded read of `length` bytes at `offset`; false when any of them lies
// outside the file.
bool read_at(QIODevice& file, uint64_t offset, uint64_t length, char* out)
{
    const uint64_t size = uint64_t(file.size());
    if (offset > size || length > size - offset)
        return false;
    if (length == 0)
        return true;
    return file.seek(qint64(offset)) && file.read(out, qint64(length)) == qint64(length);
}

bool read_u16(QIODevice& file, uint64_t offset, uint16_t& v)
{
    char b[2];
    if (!read_at(file, offset, 2, b))
        return false;
    v = qFromLittleEndian<quint16>(b);
    return true;
}

bool read_u32(QIODevice& file, uint64_t offset, uint32_t& v)
{
    char b[4];
    if (!read_at(file, offset, 4, b))
        return false;
    v = qFromLittleEndian<quint32>(b);
    return true;
}

struct Entry {
    uint16_t tag, element_size;
    uint32_t count;
    char value[4];
    uint16_t value16() const { return qFromLittleEndian<quint16>(value); }
    uint32_t value32() const { return qFromLittleEndian<quint32>(value); }
    uint64_t byte_length() const { return uint64_t(element_size) * count; }
};

bool read_entry(QIODevice& file, uint64_t position, Entry& e)
{
    char b[ENTRY_SIZE];
    if (!read_at(file, position, ENTRY_SIZE, b))
        return false;
    e.tag = qFromLittleEndian<quint16>(b);
    e.element_size = qFromLittleEndian<quint16>(b + 2);
    e.count = qFromLittleEndian<quint32>(b + 4);
    std::copy(b + 8, b + 12, e.value);
    return true;
}

// A text of count x element size bytes at the entry's offset, ending at its
// first NUL or at the end of those bytes.
bool read_text(QIODevice& file, const Entry& e, std::string& text)
{
    const uint64_t length = e.byte_length();
    const uint64_t size = uint64_t(file.size());
    const uint64_t offset = e.value32();
    if (offset > size || length > size - offset)
        return false;
    std::string buffer(std::size_t(length), '\0');
    if (!read_at(file, offset, length, buffer.data()))
        return false;
    text.assign(buffer.c_str());
    return true;
}

// Bytes in GB (10^9) to one decimal, rounded up or down: a need rounded up
// beside an allowance rounded down never reads as within it.
std::string gigabytes(uint64_t bytes, bool up)
{
    const uint64_t step = 100000000;
    const uint64_t tenths = bytes / step + (up && bytes % step ? 1 : 0);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

} // namespace

int64_t decoded_size(const std::vector<int32_t>& runs, bool inside_first, int64_t voxel_limit)
{
    // An inside run may start on the last voxel listed (a repeat, after an
    // outside run of -1) but never before it, so the list comes out
    // ascending and needs no sort, and it never holds more than the volume
    // plus one voxel per run.
    int64_t c = 0;
    int64_t last = -1;
    int64_t total = 0;
    bool inside = inside_first;
    for (int32_t r : runs) {
        if (inside && r > 0) {
            if (c < 0 || c < last || c + r > voxel_limit)
                return -1;
            total += r;
            last = c + r - 1;
        }
        if (!inside || r > 0)
            c += r;
        inside = !inside;
    }
    return total;
}

bool decode_runs(const std::vector<int32_t>& runs, bool inside_first, int64_t voxel_limit,
                 std::vector<int32_t>& voxels, uint64_t max_voxels)
{
    voxels.clear();
    // Every index must fit 32 bits.
    voxel_limit = std::min(voxel_limit, INDEX_SPACE);
    // Checked and counted first, so nothing is allocated for a list that is
    // then refused.
    const int64_t total = decoded_size(runs, inside_first, voxel_limit);
    if (total < 0 || uint64_t(total) > max_voxels)
        return false;
    voxels.resize(std::size_t(total));
    int32_t* out = voxels.data();
    int64_t c = 0;
    bool inside = inside_first;
    for (int32_t r : runs) {
        if (inside) {
            // Counted in 64 bits: the last index may be INT32_MAX.
            for (int64_t end = c + r; c < end; ++c)
                *out++ = int32_t(c);
        } else {
            c += r;
        }
        inside = !inside;
    }
    return true;
}

DomainFile::DomainFile(const ListDomain* list_, int width_, int height_, int depth_)
    : width(uint16_t(width_)), height(uint16_t(height_)), depth(uint16_t(depth_)), compression(1),
      photometric(1), list(list_)
{
}

bool DomainFile::write(QIODevice& file) const
{
    const std::size_t n = list ? list->size() : 0;
    const int64_t voxel_count = int64_t(width) * height * depth;
    if (voxel_count > std::numeric_limits<int32_t>::max())
        return unwritable("grid too large for 32-bit runs");

    // Lay out the data area first: every offset must fit 32 bits.
    const uint64_t data_start = HEADER_SIZE + HEADER_DIRECTORY_SIZE + uint64_t(DOMAIN_DIRECTORY_SIZE) * n;
    uint64_t cursor = data_start;
    uint32_t text_offsets[5];
    for (int i = 0; i < 5; ++i) {
        text_offsets[i] = uint32_t(cursor);
        cursor += std::strlen(FIXED_TEXTS[i]) + 1;
    }
    std::vector<uint32_t> name_offsets(n), run_offsets(n), run_counts(n);
    for (std::size_t k = 0; k < n; ++k) {
        const VolDomain* d = list->domains[k];
        const uint64_t runs = run_count(d->voxels);
        if (d->name.size() + 1 > std::numeric_limits<uint32_t>::max() || runs > std::numeric_limits<uint32_t>::max())
            return unwritable("domain too large");
        name_offsets[k] = uint32_t(cursor);
        cursor += d->name.size() + 1;
        run_offsets[k] = uint32_t(cursor);
        run_counts[k] = uint32_t(runs);
        cursor += 4 * runs;
    }
    if (cursor > std::numeric_limits<uint32_t>::max())
        return unwritable("file larger than 32-bit offsets");

    QByteArray head;
    head.reserve(qsizetype(data_start) + 53);
    head.append("ll69", 4);
    put32(head, HEADER_SIZE);

    put16(head, 11);
    put_entry(head, TAG_WIDTH, 2, 1, width);
    put_entry(head, TAG_HEIGHT, 2, 1, height);
    put_entry(head, TAG_DEPTH, 2, 1, depth);
    put_entry(head, TAG_COMPRESSION, 2, 1, 1);
    put_entry(head, TAG_PHOTOMETRIC, 2, 1, 1);
    for (int i = 0; i < 5; ++i)
        put_entry(head, FIXED_TEXT_TAGS[i], 1, uint32_t(std::strlen(FIXED_TEXTS[i]) + 1), text_offsets[i]);
    put_entry(head, TAG_DOMAIN_COUNT, 2, 1, uint32_t(n));

    for (std::size_t k = 0; k < n; ++k) {
        const VolDomain* d = list->domains[k];
        put32(head, uint32_t(head.size()) + 4);      // previous directory's next offset
        put16(head, 3);
        put_entry(head, TAG_NAME, 1, uint32_t(d->name.size() + 1), name_offsets[k]);
        const uint32_t rgba = uint32_t(colour_byte(d->colour.x)) | uint32_t(colour_byte(d->colour.y)) << 8
                              | uint32_t(colour_byte(d->colour.z)) << 16 | uint32_t(colour_byte(d->colour.w)) << 24;
        put_entry(head, TAG_COLOUR, 4, 1, rgba);
        put_entry(head, TAG_RUNS, 4, run_counts[k], run_offsets[k]);
    }
    put32(head, 0);

    for (const char* text : FIXED_TEXTS)
        head.append(text, qsizetype(std::strlen(text) + 1));
    if (!write_all(file, head))
        return false;

    for (std::size_t k = 0; k < n; ++k) {
        const VolDomain* d = list->domains[k];
        const std::vector<int32_t> runs = d->run_lengths(width, height, depth);
        if (runs.size() != run_counts[k])
            return false;
        QByteArray bytes;
        bytes.reserve(qsizetype(d->name.size() + 1 + 4 * runs.size()));
        bytes.append(d->name.data(), qsizetype(d->name.size()));
        bytes.append('\0');
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(4 * runs.size()));
        qToLittleEndian<qint32>(runs.data(), qsizetype(runs.size()), bytes.data() + at);
        if (!write_all(file, bytes))
            return false;
    }
    return true;
}

int64_t DomainFile::grid_limit() const
{
    if (voxel_limit_ > 0)
        return voxel_limit_;
    return int64_t(width) * height * depth;
}

int64_t DomainFile::index_limit() const
{
    return std::min(grid_limit(), INDEX_SPACE);
}

bool DomainFile::fail(const std::string& reason)
{
    if (counting_)
        return false;
    std::printf("Domain file: %s\n", reason.c_str());
    if (error.empty())
        error = reason;
    return false;
}

bool DomainFile::refuse(const std::string& reason)
{
    if (!counting_)
        refused = true;
    return fail(reason);
}

bool DomainFile::read(QIODevice& file, ListDomain* into, int64_t voxel_limit, uint64_t memory)
{
    voxel_limit_ = voxel_limit;
    error.clear();
    refused = false;
    try {
        // Counted first, up to the first fault as the reading meets it, so
        // that a file over its bound is refused before anything large is
        // allocated.
        counting_ = true;
        read_chain(file, nullptr);
        counting_ = false;
        if (!within_bounds(memory))
            return false;
        return read_chain(file, into);
    } catch (const std::bad_alloc&) {
        counting_ = false;
        return refuse("there is not enough memory for the domains");
    }
}

bool DomainFile::within_bounds(uint64_t memory)
{
    if (voxel_limit_ <= 0 && counted_ > voxels_without_volume)
        return refuse("its domains hold more than " + std::to_string(voxels_without_volume)
                      + " voxels, more than is read with no volume loaded");
    // The indices, 4 bytes each, and the names may take a quarter of the
    // memory: the rest is left to the volumes the program keeps beside them.
    // (Every directory may name the same long name, as the same run list.)
    const uint64_t allowed = memory / 4;
    const uint64_t needed = 4 * counted_ + counted_name_bytes_;
    if (needed > allowed)
        return refuse("the domains would need " + gigabytes(needed, true) + "; at most "
                      + gigabytes(allowed, false) + " may be used");
    return true;
}

bool DomainFile::read_chain(QIODevice& file, ListDomain* into)
{
    // Each pass starts from the defaults, so that both read the chain alike.
    width = height = depth = 0;
    compression = photometric = 0;
    counted_ = 0;
    counted_name_bytes_ = 0;
    visited_.clear();
    char marks[4];
    uint32_t position = 0;
    if (!read_at(file, 0, 4, marks) || !read_u32(file, 4, position))
        return fail("malformed: no header");
    while (position != 0) {
        if (visited_.size() >= MAX_DIRECTORIES)
            return fail("malformed: too many directories");
        if (!visited_.insert(position).second)
            return fail("malformed: the directory chain loops");
        if (!read_directory(file, position, into))
            return false;
    }
    return true;
}

bool DomainFile::read_directory(QIODevice& file, uint32_t& position, ListDomain* into)
{
    const uint32_t at = position;
    position = 0;
    uint16_t n = 0;
    uint32_t next = 0;
    if (!read_u16(file, at, n) || !read_u32(file, uint64_t(at) + 2 + uint64_t(ENTRY_SIZE) * n, next))
        return fail("malformed: a directory outside the file");
    if (n == 3) {
        if (!read_domain(file, at, into))
            return false;
        position = next;
        return true;
    }
    bool ok = true;
    for (uint32_t i = 0; i < n; ++i)
        ok = read_tag(file, at + 2 + ENTRY_SIZE * i) && ok;
    if (ok)
        position = next;
    return ok;
}

bool DomainFile::read_tag(QIODevice& file, uint32_t position)
{
    Entry e;
    if (!read_entry(file, position, e))
        return fail("malformed: an entry outside the file");
    std::string* text = nullptr;
    switch (e.tag) {
    case TAG_WIDTH: width = e.value16(); return true;
    case TAG_HEIGHT: height = e.value16(); return true;
    case TAG_DEPTH: depth = e.value16(); return true;
    case TAG_COMPRESSION: compression = e.value16(); return true;
    case TAG_PHOTOMETRIC: photometric = e.value16(); return true;
    case TAG_DOMAIN_COUNT: return true;
    case TAG_DESCRIPTION: text = &description; break;
    case TAG_SOFTWARE: text = &software; break;
    case TAG_DATE: text = &date; break;
    case TAG_ARTIST: text = &artist; break;
    case TAG_SOURCE: text = &source; break;
    default:
        if (!counting_)
            std::printf("TAG unknown.....\n");
        return true;
    }
    if (!read_text(file, e, *text))
        return fail("malformed: a text outside the file");
    return true;
}

bool DomainFile::read_domain(QIODevice& file, uint32_t position, ListDomain* into)
{
    Entry name_entry, colour_entry, runs_entry;
    if (!read_entry(file, uint64_t(position) + 2, name_entry)
        || !read_entry(file, uint64_t(position) + 2 + ENTRY_SIZE, colour_entry)
        || !read_entry(file, uint64_t(position) + 2 + 2 * ENTRY_SIZE, runs_entry))
        return fail("malformed: a domain directory outside the file");
    if (name_entry.tag != TAG_NAME || colour_entry.tag != TAG_COLOUR || runs_entry.tag != TAG_RUNS)
        return fail("malformed: a domain directory with unexpected tags");
    // The colour is the four bytes of the value field, whatever size x count
    // makes them up (4 x 1 as written, or 1 x 4).
    if (colour_entry.byte_length() != 4 || runs_entry.element_size != 4)
        return fail("malformed: a domain entry with the wrong element size");

    std::string name;
    if (!read_text(file, name_entry, name))
        return fail("malformed: a domain name outside the file");
    counted_name_bytes_ += name.size();
    const Vector colour(uint8_t(colour_entry.value[0]), uint8_t(colour_entry.value[1]),
                        uint8_t(colour_entry.value[2]), uint8_t(colour_entry.value[3]));

    std::vector<int32_t> voxels;
    if (compression == 1) {
        // Without a volume the file's grid is the limit: no larger than the
        // program can load.
        const int side = max_3d_texture_size();
        if (voxel_limit_ <= 0 && (width > side || height > side || depth > side))
            return refuse("its grid of " + std::to_string(width) + " x " + std::to_string(height) + " x "
                          + std::to_string(depth) + " voxels is larger than a volume can be ("
                          + std::to_string(side) + " a side)");
        std::vector<int32_t> runs;
        if (!read_runs(file, runs_entry.value32(), runs_entry.count, runs))
            return fail("malformed: a run list outside the file");
        const bool inside_first = photometric != 0;
        const int64_t size = decoded_size(runs, inside_first, index_limit());
        if (size < 0) {
            if (decoded_size(runs, inside_first, grid_limit()) >= 0)
                return refuse("domain \"" + name + "\" reaches past voxel "
                              + std::to_string(INDEX_SPACE - 1) + ", beyond what a domain can index");
            return refuse("domain \"" + name + "\" lies outside the volume or steps back over its voxels");
        }
        counted_ += uint64_t(size);
        if (!into)
            return true;
        // Counted and found within the bounds before: only memory can fail.
        if (!decoder(runs, inside_first, index_limit(), voxels, UINT64_MAX))
            return refuse("domain \"" + name + "\" could not be decoded");
    }
    if (!into)
        return true;
    // decode_runs gives an ascending list: no sort needed.
    auto domain = std::make_unique<VolDomain>(std::move(voxels), std::move(name), colour, true);
    into->add(domain.get());
    domain.release();
    return true;
}

bool DomainFile::read_runs(QIODevice& file, uint32_t offset, uint32_t count, std::vector<int32_t>& runs)
{
    runs.clear();
    const uint64_t size = uint64_t(file.size());
    const uint64_t length = 4 * uint64_t(count);
    if (offset > size || length > size - offset)
        return false;
    runs.resize(count);
    if (!read_at(file, offset, length, reinterpret_cast<char*>(runs.data())))
        return false;
    qFromLittleEndian<qint32>(runs.data(), qsizetype(count), runs.data());
    return true;
}

void DomainFile::print() const
{
    std::printf("size = (%dx%dx%d)\n", width, height, depth);
    std::printf("comp= %d, photo= %d\n", compression, photometric);
    std::printf("description= %s\n", description.c_str());
    std::printf("artist= %s\n", artist.c_str());
    std::printf("software= %s\n", software.c_str());
    std::printf("source= %s\n", source.c_str());
    std::printf("date= %s\n", date.c_str());
}

bool write_domain_file(const QString& path, const ListDomain* list, int width, int height, int depth)
{
    return write_domain_file_ex(path, list, width, height, depth, 1, 1);
}

bool write_domain_file_ex(const QString& path, const ListDomain* list, int width, int height, int depth,
                          int compression, int photometric)
{
    // Only run lists that start inside are written; another code would
    // label the runs as something they are not.
    if (compression != 1 || photometric != 1) {
        std::printf("Domain file: compression %d, photometric %d cannot be written; only 1, 1\n", compression,
                    photometric);
        return false;
    }
    const int max16 = std::numeric_limits<uint16_t>::max();
    if (width < 0 || width > max16 || height < 0 || height > max16 || depth < 0 || depth > max16) {
        std::printf("Domain file: grid %dx%dx%d does not fit the format\n", width, height, depth);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::printf("File could not be opened\n");
        return false;
    }
    const DomainFile record(list, width, height, depth);
    if (!record.write(file)) {
        file.cancelWriting();
        std::printf("Domain file could not be written\n");
        return false;
    }
    if (!flush_and_commit(file)) {
        std::printf("Domain file could not be written\n");
        return false;
    }
    return true;
}

bool read_domain_file(const QString& path, ListDomain* list, int width, int height, int depth, QString* reason,
                      uint64_t memory)
{
    if (reason)
        reason->clear();
    QFile file(path);
    // Each read seeks first: a buffer would be filled again for a few bytes.
    if (!list || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        std::printf("File could not be opened\n");
        if (reason)
            *reason = "the file could not be opened";
        return false;
    }
    const bool volume_given = width > 0 && height > 0 && depth > 0;
    DomainFile record;
    // Read before anything reaches the caller's list.
    ListDomain read;
    const bool whole = record.read(file, &read, volume_given ? int64_t(width) * height * depth : 0, memory);
    const bool other_grid = volume_given && (record.width || record.height || record.depth)
                            && (record.width != width || record.height != height || record.depth != depth);
    const QString sizes = QString("The domain file was made for a volume of %1 x %2 x %3 voxels; this volume "
                                  "has %4 x %5 x %6. Its domains may lie on other voxels.")
                              .arg(record.width).arg(record.height).arg(record.depth)
                              .arg(width).arg(height).arg(depth);
    if (!whole && reason) {
        *reason = QString::fromStdString(record.error);
        if (other_grid)
            *reason += "\n" + sizes;
    }
    // A refused file gives nothing; one that ended early, what it gave.
    if (!whole && (record.refused || read.domains.empty()))
        return false;
    // Room first, so that no domain is owned by both lists.
    list->domains.reserve(list->domains.size() + read.domains.size());
    for (VolDomain* d : read.domains)
        list->add(d);
    read.detach_all();
    if (whole && other_grid)
        show_warning_box("WARNING", sizes);
    return true;
}
