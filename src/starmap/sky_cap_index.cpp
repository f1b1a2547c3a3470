#include "sky_cap_index.h"

#include "common/error.h"

#include <algorithm>
#include <cmath>

namespace orvane {

SkyCapIndex::Grid::Grid(std::span<const UnitVector> stars, double size)
    : cell_size(size), cells_per_side(static_cast<int>(std::ceil(2 / size)))
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> cell_and_star(stars.size());
    for (std::size_t s = 0; s < stars.size(); ++s) {
        const UnitVector& v = stars[s];
        cell_and_star[s] = {flat(cell_of(v[0]), cell_of(v[1]), cell_of(v[2])), static_cast<std::uint32_t>(s)};
    }
    std::sort(cell_and_star.begin(), cell_and_star.end());
    cell_of_member.reserve(stars.size());
    members.reserve(stars.size());
    for (const auto& [cell, star] : cell_and_star) {
        cell_of_member.push_back(cell);
        members.push_back(star);
    }
}

int SkyCapIndex::Grid::cell_of(double coordinate) const
{
    return clamped_cell((coordinate + 1) / cell_size, cells_per_side);
}

std::size_t SkyCapIndex::Grid::flat(int x, int y, int z) const
{
    return (std::size_t(x) * cells_per_side + y) * cells_per_side + z;
}

SkyCapIndex::SkyCapIndex(std::span<const UnitVector> stars, double finest_cell) : stars_(stars)
{
    if (!(finest_cell > 0.001) || finest_cell > 2) throw Error("sky index cell size out of range");
    for (double size = finest_cell; size < 2; size *= 2) grids_.emplace_back(stars, size);
    grids_.emplace_back(stars, 2.0);
}

void SkyCapIndex::collect(const UnitVector& direction, double chord, std::vector<std::uint32_t>& out) const
{
    // The finest grid whose cells are at least as large as the radius: the
    // question's box then spans at most three cells a side.
    const Grid* grid = &grids_.back();
    for (const Grid& candidate : grids_) {
        if (candidate.cell_size >= chord) {
            grid = &candidate;
            break;
        }
    }
    std::array<int, 3> low{};
    std::array<int, 3> high{};
    for (std::size_t k = 0; k < 3; ++k) {
        low[k] = grid->cell_of(direction[k] - chord);
        high[k] = grid->cell_of(direction[k] + chord);
    }
    const double chord_squared = chord * chord;
    for (int x = low[0]; x <= high[0]; ++x) {
        for (int y = low[1]; y <= high[1]; ++y) {
            const std::size_t row = grid->flat(x, y, 0);
            const auto& cells = grid->cell_of_member;
            const auto first = std::lower_bound(cells.begin(), cells.end(), row + low[2]);
            const auto last = std::upper_bound(first, cells.end(), row + high[2]);
            for (auto i = std::size_t(first - cells.begin()); i < std::size_t(last - cells.begin()); ++i) {
                const UnitVector& v = stars_[grid->members[i]];
                const double dx = v[0] - direction[0];
                const double dy = v[1] - direction[1];
                const double dz = v[2] - direction[2];
                if (dx * dx + dy * dy + dz * dz <= chord_squared) out.push_back(grid->members[i]);
            }
        }
    }
}

}  // namespace orvane
