#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "Platform.h"

class ListDomain;
class QIODevice;
class VolDomain;

// The number of voxel indices the runs decode to (repeats included), or -1
// when an index falls outside [0, voxel_limit) or an inside run starts
// before the last index listed. Linear in the runs; allocates nothing.
int64_t decoded_size(const std::vector<int32_t>& runs, bool inside_first, int64_t voxel_limit);

// Decodes alternating runs (the first inside when `inside_first`) into voxel
// indices, repeats restored from outside runs of -1; the result is
// ascending. False, with `voxels` left empty, when decoded_size refuses the
// runs (voxel_limit taken as at most 2^31, as the indices are 32-bit) or the
// list would hold more than max_voxels. Time and memory are
// linear in the runs and the result.
bool decode_runs(const std::vector<int32_t>& runs, bool inside_first, int64_t voxel_limit,
                 std::vector<int32_t>& voxels, uint64_t max_voxels = UINT64_MAX);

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
    // many voxels (256 MiB of indices).
    static constexpr uint64_t voxels_without_volume = uint64_t(1) << 26;

    // Why the last read failed (the first reason met); empty after a read
    // that succeeded.
    std::string error;
    // After a read that failed: true when the file is refused and none of
    // its domains may be used (a domain outside the volume or past what an
    // index can hold, a bound exceeded, memory run out); false when the
    // file ended early, malformed, after the domains read before the fault.
    bool refused = false;

    // Decodes one run list (decode_runs); a test puts in one that runs out
    // of memory.
    bool (*decoder)(const std::vector<int32_t>& runs, bool inside_first, int64_t voxel_limit,
                    std::vector<int32_t>& voxels, uint64_t max_voxels) = decode_runs;

    DomainFile() = default;
    DomainFile(const ListDomain* list_, int width_, int height_, int depth_);

    // Writes the whole file for `list` over the grid; false when a write
    // fails or the list does not fit the format.
    bool write(QIODevice& file) const;

    // Reads the header and every directory of an open file into `into`.
    // voxel_limit: the voxel count of the volume the domains are for; every
    // index of a domain must lie below it and below 2^31 (repeats as the
    // runs allow). 0: no volume; the grid stored in the file is the limit,
    // its sides no larger than the program loads, and the file's domains
    // together hold at most voxels_without_volume voxels. memory: the
    // machine's memory in bytes; all the file's indices and names together
    // may take a quarter of it. Every domain is counted before any is
    // decoded, so a file over a bound is refused before anything large is
    // allocated.
    // The reading ends at the first fault: false, `error` says why and
    // `refused` tells a refusal from an early end; the domains read before
    // stay in `into`.
    bool read(QIODevice& file, ListDomain* into, int64_t voxel_limit = 0, uint64_t memory = physical_memory());

    // One directory at `position`; `position` moves to the next (0 at the
    // end). False ends the reading.
    bool read_directory(QIODevice& file, uint32_t& position, ListDomain* into);
    // One header-directory entry at `position`.
    bool read_tag(QIODevice& file, uint32_t position);
    // One domain directory at `position`, counted and, with `into`, decoded
    // and added to it; false when the directory is malformed or the domain
    // refused (the reading ends).
    bool read_domain(QIODevice& file, uint32_t position, ListDomain* into);
    // The `count` runs at `offset` as they are stored; false when they do
    // not lie in the file.
    bool read_runs(QIODevice& file, uint32_t offset, uint32_t count, std::vector<int32_t>& runs);

    void print() const;

private:
    int64_t voxel_limit_ = 0;
    bool counting_ = false;      // the pass that only counts
    uint64_t counted_ = 0;       // voxels the domains read so far decode to
    uint64_t counted_name_bytes_ = 0;   // and the bytes of their names
    std::set<uint32_t> visited_;
    // The directory chain from the header on, each domain decoded into
    // `into`, or only counted into counted_ when `into` is null (quietly:
    // the pass that decodes meets the same faults and reports them). False
    // at the first fault.
    bool read_chain(QIODevice& file, ListDomain* into);
    // The voxels of the volume, or of the file's grid when there is none.
    int64_t grid_limit() const;
    // The grid limit, no larger than 32-bit indices reach.
    int64_t index_limit() const;
    // Whether the counted domains fit the bounds; refuses the file if not.
    bool within_bounds(uint64_t memory);
    // Prints the reason and keeps the first one in `error`; false.
    bool fail(const std::string& reason);
    // The same, the file refused.
    bool refuse(const std::string& reason);
};

// Writes `list` over a width x height x depth grid through a temporary file
// that replaces `path` only when everything was written.
bool write_domain_file(const QString& path, const ListDomain* list, int width, int height, int depth);
// The same with the compression and photometric codes of the header; only
// 1 and 1 (run lists that start inside) are written, any other value is
// refused with false and nothing written.
bool write_domain_file_ex(const QString& path, const ListDomain* list, int width, int height, int depth,
                          int compression, int photometric);

// Appends the file's domains to `list`. width, height, depth: the texture
// grid of the volume the domains are for (0 when there is none); memory:
// the machine's memory in bytes (DomainFile::read). True when the file
// read whole, `reason` (when given) emptied, or ended early, malformed,
// after at least one domain: those read before the fault are appended and
// `reason` says why the rest were not. False, with `list` unchanged and the reason in `reason`, when the file
// cannot be opened, no domain reads before its first fault, or it is
// refused: a domain outside the volume or past 32-bit indices, more voxels
// than it may hold, not enough memory. A file made for other dimensions
// warns when it reads whole; otherwise the reason says so.
bool read_domain_file(const QString& path, ListDomain* list, int width = 0, int height = 0, int depth = 0,
                      QString* reason = nullptr, uint64_t memory = physical_memory());
