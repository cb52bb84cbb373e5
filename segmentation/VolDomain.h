#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Vector.h"

// One segmented region: a name, an RGBA colour (0..255; w is also the weight
// when domains are painted together) and the linear voxel indices it holds
// over the texture grid of the volume it was made on. Indices are kept in
// ascending order with repeats; nothing here removes a repeat.
class VolDomain {
public:
    std::vector<int32_t> voxels;
    std::string name;
    Vector colour;                       // (0, 0, 0, 1) unless given

    explicit VolDomain(std::string name_);
    VolDomain(std::string name_, const Vector& colour_);
    // The index array is taken over and sorted (repeats kept) unless the
    // caller vouches for its order with `presorted`.
    VolDomain(std::vector<int32_t> voxels_, std::string name_);
    VolDomain(std::vector<int32_t> voxels_, const Vector& colour_);
    VolDomain(std::vector<int32_t> voxels_, std::string name_, bool presorted);
    VolDomain(std::vector<int32_t> voxels_, std::string name_, const Vector& colour_);
    VolDomain(std::vector<int32_t> voxels_, std::string name_, const Vector& colour_, bool presorted);

    std::size_t size() const { return voxels.size(); }
    // Checked access: throws std::out_of_range on a bad position.
    int32_t at(std::size_t position) const { return voxels.at(position); }
    // Position of the first element equal to value, or size() when absent.
    std::size_t find(int32_t value) const;
    // Removes the first element equal to value, if any.
    void remove_value(int32_t value);

    void set_name(const std::string& text) { name = text; }
    void set_colour(const Vector& c) { colour = c; }
    void set_alpha(int alpha) { colour.w = float(alpha); }

    // Alternating inside/outside runs over width x height x depth voxels,
    // starting with an inside run; a repeated index gives an outside run of -1.
    std::vector<int32_t> run_lengths(int width, int height, int depth) const;

    // In place: removes one occurrence per occurrence in other.
    void subtract(const VolDomain& other);
    // In place: inserts each value of other not held here, once.
    void merge(const VolDomain& other);

    VolDomain difference(const VolDomain& other, std::string name_) const;
    VolDomain difference(const VolDomain& other, std::string name_, const Vector& colour_) const;
    VolDomain union_with(const VolDomain& other, std::string name_) const;
    VolDomain union_with(const VolDomain& other, std::string name_, const Vector& colour_) const;
    // Every i in [start, end) not held here, ascending; this domain's colour.
    VolDomain complement(int32_t start, int32_t end, std::string name_) const;
};

VolDomain domain_intersection(const VolDomain& a, const VolDomain& b, std::string name);
VolDomain domain_intersection(const VolDomain& a, const VolDomain& b, std::string name, const Vector& colour);
VolDomain domain_union(const VolDomain& a, const VolDomain& b, std::string name);
VolDomain domain_union(const VolDomain& a, const VolDomain& b, std::string name, const Vector& colour);
VolDomain domain_symmetric_difference(const VolDomain& a, const VolDomain& b, std::string name);
VolDomain domain_symmetric_difference(const VolDomain& a, const VolDomain& b, std::string name,
                                      const Vector& colour);
