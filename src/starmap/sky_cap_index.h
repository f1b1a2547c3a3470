#pragma once

#include "sky_geometry.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

// The cell of a uniform grid of `cells` cells holding a position measured
// in cells from the grid's low edge, clamped into the grid (NaN: cell 0).
// Truncation is the floor once negative positions are clamped away, and
// costs no call into the maths library.
inline int clamped_cell(double position, int cells)
{
    if (!(position >= 1)) return 0;
    if (position >= cells) return cells - 1;
    return static_cast<int>(position);
}

// The stars' unit vectors in uniform grids over the cube [-1, 1]^3, for
// questions of the form "which stars lie within this angle of a direction".
// The grids halve their cell size level by level, so that a question of
// any radius is answered from a few cells of the level that suits it.
// Immutable once built: safe to query from several threads at once.
class SkyCapIndex {
public:
    // `finest_cell` is the edge of the finest grid's cells in chord units
    // (the straight-line distance between unit vectors). Indices returned
    // are positions in `stars`, which must outlive the index.
    SkyCapIndex(std::span<const UnitVector> stars, double finest_cell);

    // Appends to `out` every star whose chord distance from `direction` (a
    // unit vector) is at most `chord`, in no particular order. The caller
    // applies its exact test; the grid only narrows the search.
    void collect(const UnitVector& direction, double chord, std::vector<std::uint32_t>& out) const;

private:
    struct Grid {
        Grid(std::span<const UnitVector> stars, double cell_size);
        int cell_of(double coordinate) const;
        std::size_t flat(int x, int y, int z) const;

        // Stars lie on the sphere, so nearly all of the cube's cells are
        // empty: only the occupied ones are stored, as the sorted cell
        // numbers of the members, and a row of cells is found by binary
        // search. Building costs no more than sorting the stars.
        double cell_size;
        int cells_per_side;
        std::vector<std::uint64_t> cell_of_member;  // ascending
        std::vector<std::uint32_t> members;         // star indices, grouped by cell, ascending within a cell
    };

    std::span<const UnitVector> stars_;
    std::vector<Grid> grids_;  // finest first
};

}  // namespace orvane
