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

    // With no volume the domains of one file together hold at most this
    // many voxels (256 MiB of indices); with a volume each domain is bound
    // by the volume alone, however many domains there are.
    static constexpr uint64_t voxels_without_volume = uint64_t(1) << 26;

    // Why the last read failed (the first reason met); empty after a read
    // that succeeded.
    std::string error;

    DomainFile() = default;
    DomainFile(const ListDomain* list_, int width_, int height_, int depth_);

    // Writes the whole file for `list` over the grid; false when a write
    // fails or the list does not fit the format.
    bool write(QIODevice& file) const;

    // Reads the header and every directory of an open file into `into`.
    // voxel_limit: the voxel count of the volume the domains are for; every
    // index of a domain must lie below it (repeats as the runs allow).
    // 0: no volume; the grid stored in the file is the limit, its sides no
    // larger than the program loads, and the file's domains together hold
    // at most voxels_without_volume voxels. False when the file is malformed,
    // a domain was dropped or the file is refused (`error` says why); the
    // domains read before stay in `into`.
    bool read(QIODevice& file, ListDomain* into, int64_t voxel_limit = 0);

    // One directory at `position`; `position` moves to the next (0 at the
    // end). False ends the reading.
    bool read_directory(QIODevice& file, uint32_t& position, ListDomain* into);
    // One header-directory entry at `position`.
    bool read_tag(QIODevice& file, uint32_t position);
    // One domain directory at `position`: a new domain, or null when the
    // directory is malformed, the file refused (`bad` tells: the reading
    // ends) or the domain was dropped.
    VolDomain* read_domain(QIODevice& file, uint32_t position, bool& bad);
    // The run list of `count` runs at `offset`, decoded; false when it does
    // not lie in the file, its voxels leave the volume or exceed what is
    // left of the file's budget (`over_budget` tells).
    bool read_runs(QIODevice& file, uint32_t offset, uint32_t count, std::vector<int32_t>& voxels,
                   bool& over_budget);

    void print() const;

private:
    int64_t voxel_limit_ = 0;
    uint64_t decoded_ = 0;       // voxels decoded so far from this file
    std::set<uint32_t> visited_;
    int64_t index_limit() const;
    // Prints the reason and keeps the first one in `error`; false.
    bool fail(const std::string& reason);
};

// The number of voxel indices the runs decode to (repeats included), or -1
// when an index falls outside [0, voxel_limit) or an inside run starts
// before the last index listed. Linear in the runs; allocates nothing.
int64_t decoded_size(const std::vector<int32_t>& runs, bool inside_first, int64_t voxel_limit);

// Decodes alternating runs (the first inside when `inside_first`) into voxel
// indices, repeats restored from outside runs of -1; the result is
// ascending. False, with `voxels` left empty, when decoded_size refuses the
// runs or the list would hold more than max_voxels. Time and memory are
// linear in the runs and the result.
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

// Appends the file's domains to `list`, all of them or none. width,
// height, depth: the texture grid of the volume the domains are for (0 when
// there is none). False, with `list` unchanged and the reason in `reason`
// when given, when the file cannot be opened, is malformed, holds a domain
// outside the volume or needs more voxels than it may (DomainFile::read). A
// file made for other dimensions that reads warns.
bool read_domain_file(const QString& path, ListDomain* list, int width = 0, int height = 0, int depth = 0,
                      QString* reason = nullptr);
