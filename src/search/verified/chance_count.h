#pragma once

#include "search/geometry/candidate_fit.h"
#include "starmap/map.h"
#include "starmap/sky_cap_index.h"
#include "starmap/sky_geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

// The chance count E of a verified candidate: how many groups at least as
// bright, fitting at least as well, the search would expect to meet among
// its own trials on this map if the stars were scattered at random.
//
//   E = N* * (k * N* / n) * (rho * pi * epsilon^2)^(M - 2)
//
// M is the group's number of stars (at least 3) and
// - m*: the magnitude of its faintest star;
// - c: its centre, the normalised sum of its stars' unit vectors at the
//   map's epoch; R: the RMS angle of its stars from c, degrees;
// - epsilon: its largest fit residual in degrees, at least one arcminute
//   (kLeastChanceResidualDeg), so that a fit exact to the pixel does not
//   claim more than the catalogue's positions support;
// - rho: the map's stars of magnitude <= m* (the group's own included)
//   within the cap about c of radius max(3R, 10 degrees, the angle of its
//   farthest star), per square degree of the part of that cap where the
//   map holds stars (the sky beyond the map's dec_limit never rises, so
//   it holds none);
// - N*: the map's stars of magnitude <= m*; n: all its stars; k: its
//   neighbours per star (parameters.neighbours).
//
// N* anchors, each with about k * N* / n partners as bright among its k
// nearest, are the search's trials; each of the other M - 2 markers then
// finds a star that bright within epsilon with probability about
// rho * pi * epsilon^2. E is a ranking score in the units of a count: it
// is not calibrated by construction, and a Monte Carlo p-value is the
// number to quote. log10 E is computed from logarithms, so it cannot
// underflow however many markers fit.
struct ChanceCount {
    double log10_expected = 0;        // log10 E
    double faintest_mag = 0;          // m*
    double group_radius_deg = 0;      // R
    double largest_residual_deg = 0;  // epsilon, after the floor
    double density_per_sq_deg = 0;    // rho
    std::size_t stars_as_bright = 0;  // N*
    std::size_t map_stars = 0;        // n

    friend bool operator==(const ChanceCount&, const ChanceCount&) = default;
};

// The least fit residual E allows, degrees: one arcminute.
inline constexpr double kLeastChanceResidualDeg = 1.0 / 60;

// A fit's largest residual in degrees of sky (before the floor above).
inline double largest_residual_deg(const CandidateFit& fit)
{
    double largest = 0;
    for (const double residual : fit.residual_px) largest = std::max(largest, residual);
    return largest * fit.deg_per_100px / 100;
}
// The least radius of the cap in which rho is counted, degrees: a small
// group's cap holds enough stars for a density.
inline constexpr double kLeastDensityCapDeg = 10;
// The cap's radius in units of the group's RMS radius.
inline constexpr double kDensityCapPerGroupRadius = 3;

// The area in square degrees of the intersection of two spherical caps of
// angular radii `radius_a_deg` and `radius_b_deg` whose centres are
// `separation_deg` apart (all in degrees; a radius of 180 or more is the
// whole sphere, a negative one is empty).
double cap_overlap_sq_deg(double radius_a_deg, double radius_b_deg, double separation_deg);

// The chance count of the group `stars` (indices into map.stars, at least
// 3, all valid) whose largest fit residual is `largest_residual_deg`.
// Scans every star of the map: the simple twin of ChanceContext, which the
// tests hold to the same results. Throws Error for fewer than 3 stars or
// an index outside the map.
ChanceCount chance_count(const Map& map, std::span<const std::uint32_t> stars, double largest_residual_deg);

// What the chance count of any group of one map needs, built once per map
// so that each candidate's count costs about the stars of its cap: the
// stars' unit vectors in a sky index and their magnitudes sorted. Gives
// exactly chance_count's results. The map must outlive it; safe to query
// from several threads at once.
class ChanceContext {
public:
    explicit ChanceContext(const Map& map);
    // The index refers to the context's own vectors.
    ChanceContext(const ChanceContext&) = delete;
    ChanceContext& operator=(const ChanceContext&) = delete;

    // As chance_count(map, stars, largest_residual_deg).
    ChanceCount count(std::span<const std::uint32_t> stars, double largest_residual_deg) const;

    // The stars of a grid of cubes over [-1, 1]^3, each cube's in
    // ascending magnitude: a wide cap counts the cubes it holds whole by
    // their magnitudes alone and tests the stars of the cubes its edge
    // crosses, where the index would hand it most of the map's stars.
    struct MagnitudeCells {
        struct Cell {
            UnitVector low{};  // the cube's lowest corner
            std::uint32_t first = 0;
            std::uint32_t last = 0;  // the cube's stars: [first, last) of `stars`
        };
        double size = 0;
        std::vector<Cell> cells;  // the cubes that hold stars
        std::vector<std::uint32_t> stars;
        std::vector<double> magnitudes;  // of `stars`
    };

private:
    std::size_t in_cap(const UnitVector& centre, double chord_squared, double faintest_mag) const;
    std::size_t in_wide_cap(const UnitVector& centre, double chord_squared, double faintest_mag) const;

    const Map& map_;
    std::vector<UnitVector> vectors_;
    std::vector<double> sorted_magnitudes_;
    SkyCapIndex index_;
    MagnitudeCells cells_;
};

}  // namespace orvane
