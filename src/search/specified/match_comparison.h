#pragma once

#include "search_pattern.h"
#include "starmap/map.h"

#include <cmath>
#include <cstddef>

namespace orvane {

// The normalised distance and angle of one target under one normalizer.
struct StarValues {
    double distance = 0;
    double angle = 0;
};

// The plain differences of a star value and a marker value: star minus marker.
struct Differences {
    double distance = 0;
    double angle = 0;
};

// The comparison of one target with one marker. Both search methods go
// through it, so that they compute every difference and every test with
// the same operations in the same order and agree to the last bit.
// Positions are places in the master's neighbour row; `marker` is a place
// in the search pattern (1 .. compared()).
class MatchComparison {
public:
    MatchComparison(const Map& map, const SearchPattern& pattern, double dist_dev, double ang_dev)
        : map_(map), pattern_(pattern), dist_dev_(dist_dev), ang_dev_(ang_dev)
    {
    }

    StarValues star_values(std::size_t master, std::size_t normalizer, std::size_t target) const
    {
        return {map_.norm_dist(master, normalizer, target), map_.norm_ang(master, normalizer, target)};
    }

    Differences differences(const StarValues& star, std::size_t marker) const
    {
        return {star.distance - pattern_.distances[marker], star.angle - pattern_.angles[marker]};
    }

    Differences differences(std::size_t master, std::size_t normalizer, std::size_t target, std::size_t marker) const
    {
        return differences(star_values(master, normalizer, target), marker);
    }

    double distance_difference(std::size_t master, std::size_t normalizer, std::size_t target, std::size_t marker) const
    {
        return map_.norm_dist(master, normalizer, target) - pattern_.distances[marker];
    }

    // Both comparisons strict; a NaN difference or tolerance is no hit.
    bool is_hit(const Differences& d) const { return std::abs(d.distance) < dist_dev_ && std::abs(d.angle) < ang_dev_; }

    // The same test, the angle first: most targets fail it, and it needs no division.
    bool is_hit(std::size_t master, std::size_t normalizer, std::size_t target, std::size_t marker) const
    {
        const double angle = map_.norm_ang(master, normalizer, target) - pattern_.angles[marker];
        return std::abs(angle) < ang_dev_ &&
               std::abs(distance_difference(master, normalizer, target, marker)) < dist_dev_;
    }

    const Map& map() const { return map_; }
    const SearchPattern& pattern() const { return pattern_; }
    double dist_dev() const { return dist_dev_; }
    double ang_dev() const { return ang_dev_; }

private:
    const Map& map_;
    const SearchPattern& pattern_;
    double dist_dev_;
    double ang_dev_;
};

}  // namespace orvane
