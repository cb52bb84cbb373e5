#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "VolDomain.h"

// An ordered list of domains. A list owns its domains; a selection made by
// select() holds the same domain objects and owns none, so releasing a
// selection leaves them alone.
class ListDomain {
public:
    std::vector<VolDomain*> domains;      // never holds a null pointer

    ListDomain() = default;
    ~ListDomain();
    ListDomain(ListDomain&& other) noexcept;
    ListDomain& operator=(ListDomain&& other) noexcept;
    ListDomain(const ListDomain&) = delete;
    ListDomain& operator=(const ListDomain&) = delete;

    std::size_t size() const { return domains.size(); }
    bool owns_domains() const { return owning; }

    // Appends and takes ownership (in an owning list); null is ignored.
    void add(VolDomain* domain);
    // Destroys every domain (owning list) and empties the list.
    void clear();
    // Removes and destroys the domains at the positions, highest first; a
    // position outside the list is skipped, a repeated one counts once.
    void remove(std::vector<int> positions);
    void remove_at(int position);
    // Takes the domain out without destroying it; null when the position is
    // outside the list.
    VolDomain* erase_at(int position);
    // Empties the list without destroying the domains.
    void detach_all();
    // The domains at the positions, in the order given, not owned. Throws
    // std::out_of_range on a position outside the list.
    ListDomain select(const std::vector<int>& positions) const;

    // Paints the domains into an RGBA buffer of width x height x depth voxels:
    // weight-averaged colour where domains lie, 0 elsewhere. Does nothing
    // unless both format integers are 4. Indices outside the grid are skipped.
    void render_volume(unsigned char* buffer, int width, int height, int depth, int format_in,
                       int format_out) const;
    // As render_volume, but voxels outside every domain are copied from the
    // tissue buffer with alpha scaled by percent / 100.
    void render_with_tissue(unsigned char* buffer, const unsigned char* tissue, int percent, int width,
                            int height, int depth, int format_in, int format_out) const;

    // New domains combining the list: voxels every domain holds, voxels any
    // domain holds, voxels exactly one domain holds. The caller owns them.
    std::unique_ptr<VolDomain> intersection(const std::string& name, const Vector& colour) const;
    std::unique_ptr<VolDomain> union_all(const std::string& name, const Vector& colour) const;
    std::unique_ptr<VolDomain> exclusive(const std::string& name, const Vector& colour) const;

private:
    bool owning = true;
};
