#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <QString>

class ListDomain;
class QIODevice;
class VolDomain;

// The domain-list file (".lgd"): a little-endian chain of tagged directories,
// one header directory then one three-entry directory per domain, with the
// texts and the run-length voxel lists in a data area after them.
class DomainFile {
public:
    std::string source, artist, description, software, date;
    uint16_t width = 0, height = 0, depth = 0;
    uint16_t compression = 0;    // 1: voxel lists stored as runs
    uint16_t photometric = 0;    // non-zero: a run list starts inside
    const ListDomain* list = nullptr;   // the list being written

    DomainFile() = default;
    DomainFile(const ListDomain* list_, int width_, int height_, int depth_);

    // Writes the whole file for `list` over the grid; false when a write
    // fails or the list does not fit the format.
    bool write(QIODevice& file) const;

    // Reads the header and every directory of an open file into `into`.
    // Domain indices must lie below `voxel_limit` (the volume's voxel count);
    // 0 takes the grid stored in the file. False when the file is malformed
    // or a domain was dropped; the domains read before stay in `into`.
    bool read(QIODevice& file, ListDomain* into, int64_t voxel_limit = 0);

    // One directory at `position`; `position` moves to the next (0 at the
    // end). False ends the reading.
    bool read_directory(QIODevice& file, uint32_t& position, ListDomain* into);
    // One header-directory entry at `position`.
    bool read_tag(QIODevice& file, uint32_t position);
    // One domain directory at `position`: a new domain, or null when the
    // directory is malformed or the domain was dropped (`malformed` tells).
    VolDomain* read_domain(QIODevice& file, uint32_t position, bool& malformed);
    // The run list of `count` runs at `offset`, decoded; false when it does
    // not lie in the file or its voxels leave the volume.
    bool read_runs(QIODevice& file, uint32_t offset, uint32_t count, std::vector<int32_t>& voxels);

    void print() const;

private:
    int64_t voxel_limit_ = 0;
    uint64_t decoded_ = 0;       // voxels decoded so far from this file
    std::set<uint32_t> visited_;
    int64_t index_limit() const;
};

// Decodes alternating runs (the first inside when `inside_first`) into voxel
// indices, repeats restored from outside runs of -1; the result is
// ascending. False, with `voxels` left empty, when an index falls outside
// [0, voxel_limit), an inside run starts before the last index listed, or
// the list would hold more than voxel_limit plus one index per run or more
// than max_voxels. Time and memory are linear in the runs and the result.
bool decode_runs(const std::vector<int32_t>& runs, bool inside_first, int64_t voxel_limit,
                 std::vector<int32_t>& voxels, uint64_t max_voxels = UINT64_MAX);

// Writes `list` over a width x height x depth grid through a temporary file
// that replaces `path` only when everything was written.
bool write_domain_file(const QString& path, const ListDomain* list, int width, int height, int depth);
// The same with the compression and photometric codes of the header; only
// 1 and 1 (run lists that start inside) are written, any other value is
// refused with false and nothing written.
bool write_domain_file_ex(const QString& path, const ListDomain* list, int width, int height, int depth,
                          int compression, int photometric);

// Appends the file's domains to `list`. width, height, depth: the texture
// grid of the volume the domains are for (0 when there is none); domains
// outside it are dropped and reported, and a file made for other dimensions
// warns. False when the file cannot be opened, is malformed or a domain was
// dropped.
bool read_domain_file(const QString& path, ListDomain* list, int width = 0, int height = 0, int depth = 0);
