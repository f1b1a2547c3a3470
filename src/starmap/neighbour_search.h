#pragma once

#include "star.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

// The neighbour rows of a star list: for each star, in star-list order, its
// `row_size` nearest other stars by calculate_angular_distance, nearest
// first, equal distances in star-list order. Stored densely: the row of star
// s is [s * row_size, (s + 1) * row_size).
struct NeighbourRows {
    std::size_t row_size = 0;
    std::vector<std::uint32_t> index;  // positions in the star list
    std::vector<double> distance;      // degrees

    friend bool operator==(const NeighbourRows&, const NeighbourRows&) = default;
};

// How many stars' rows a table builder makes (or the map file's encoder
// encodes) between two looks at a stop request: a few milliseconds of work
// with 1000 neighbours.
inline constexpr std::size_t kStarsBetweenStopChecks = 64;

// min(neighbours, N - 1), or 0 for an empty list.
std::size_t neighbour_row_size(std::size_t star_count, std::size_t neighbours);

// The reference method: every pair's distance, each star's full list sorted
// stably and cut. O(N^2) time and memory.
NeighbourRows nearest_neighbours_all_pairs(const std::vector<Star>& stars, std::size_t neighbours);

// The same rows from a grid over the stars' unit vectors: candidates are
// gathered shell by shell around each star until the k nearest are
// certainly among them, then ranked by the exact distance formula with the
// same tie rule, so the result equals the reference bit for bit.
// `cancelled`, when set, is asked every kStarsBetweenStopChecks stars:
// true stops the search with Cancelled.
NeighbourRows nearest_neighbours(const std::vector<Star>& stars, std::size_t neighbours,
                                 const std::function<bool()>& cancelled = {});

}  // namespace orvane
