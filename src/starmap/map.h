#pragma once

#include "atlas_parameters.h"
#include "catalogue.h"
#include "neighbour_search.h"
#include "sky_geometry.h"
#include "star.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvane {

enum class NeighbourMethod { Grid, AllPairs };

// What putting the stars at the epoch found, among the catalogue stars
// within the magnitude limit. Only the rigorous model fills it: the
// classic model has no radial velocity, parallax or failure.
struct PositionReport {
    std::size_t considered = 0;         // stars within the magnitude limit
    std::size_t without_velocity = 0;   // no radial velocity in the table: 0 km/s used
    std::size_t unusable_parallax = 0;  // ERFA's default distance used
    std::vector<std::int32_t> skipped;  // HIP numbers whose position came out non-finite
};

// One star map of one epoch: its star list and neighbour tables.
//
// The tables are dense. Row s belongs to stars[s]; position j in the row
// (0 <= j < row_size()) is its j-th nearest neighbour. The four tables keyed
// by HIP strings are views of this:
//   distances[s][t]    = distance(s, t)
//   angles[s][t]       = angle(s, t)
//   norm_dist[s][n][t] = distance(s, t) / distance(s, n)
//   norm_ang[s][n][t]  = angle(s, n) - angle(s, t), wrapped once into [-180, 180]
// The two normalised tables are computed on request, never stored.
class Map {
public:
    Map() = default;
    Map(int ybp, const AtlasParameters& parameters);

    AtlasParameters parameters;  // of the series the map belongs to
    int ybp = 0;
    std::vector<Star> stars;

    // Builds the star list from the catalogue (stars moved to the epoch by
    // the series' model, bright enough, rising at the latitude) and then
    // the tables. The rigorous model takes its radial velocities from
    // RadialVelocities::shipped() (an Error if that table is broken).
    // `cancelled`, when set, is asked every kStarsBetweenStopChecks rows of
    // the grid method: true stops the build with Cancelled.
    PositionReport createMap(const Catalogue& catalogue, NeighbourMethod method = NeighbourMethod::Grid,
                             const std::function<bool()>& cancelled = {});
    PositionReport read_stars(const Catalogue& catalogue);
    // The neighbours by distance between the catalogue positions (classic)
    // or between the positions at the epoch (rigorous); bearings at the epoch.
    void build_tables(NeighbourMethod method = NeighbourMethod::Grid, const std::function<bool()>& cancelled = {});

    std::size_t row_size() const { return row_size_; }
    std::span<const std::uint32_t> neighbours_of(std::size_t s) const { return row(neighbour_index_, s); }
    std::span<const double> distances_of(std::size_t s) const { return row(distances_, s); }
    std::span<const double> angles_of(std::size_t s) const { return row(angles_, s); }

    double distance(std::size_t s, std::size_t t) const { return distances_[s * row_size_ + t]; }
    double angle(std::size_t s, std::size_t t) const { return angles_[s * row_size_ + t]; }
    double norm_dist(std::size_t s, std::size_t n, std::size_t t) const { return distance(s, t) / distance(s, n); }
    double norm_ang(std::size_t s, std::size_t n, std::size_t t) const
    {
        return wrap_relative_angle(angle(s, n) - angle(s, t));
    }

    // The whole dense tables, for the map file.
    const std::vector<std::uint32_t>& neighbour_index() const { return neighbour_index_; }
    const std::vector<double>& distances() const { return distances_; }
    const std::vector<double>& angles() const { return angles_; }

    // Installs tables read from a file; the caller has checked that their
    // sizes are stars.size() * row_size and every index is a valid star.
    void set_tables(std::size_t row_size, std::vector<std::uint32_t> neighbour_index, std::vector<double> distances,
                    std::vector<double> angles);

    friend bool operator==(const Map&, const Map&) = default;

private:
    PositionReport read_stars_classic(const Catalogue& catalogue);
    PositionReport read_stars_rigorous(const Catalogue& catalogue);

    template <typename T>
    std::span<const T> row(const std::vector<T>& table, std::size_t s) const
    {
        return std::span<const T>(table).subspan(s * row_size_, row_size_);
    }

    std::size_t row_size_ = 0;
    std::vector<std::uint32_t> neighbour_index_;
    std::vector<double> distances_;
    std::vector<double> angles_;
};

// "map_" + epoch + "BP": a map's key in its series.
std::string map_key(int ybp);

}  // namespace orvane
