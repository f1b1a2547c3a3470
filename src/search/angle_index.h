#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

// The neighbours of one master grouped by angle: the angle circle
// [-180, 180] is cut into equal buckets (four times as many as neighbours), and
// the row positions are listed bucket by bucket, in row order within a
// bucket (a counting sort). A window of angles maps to a run of buckets by
// arithmetic alone, so finding it costs O(1) instead of a binary search.
//
// The bucket of an angle is a non-decreasing function of the angle, so
// every position whose angle lies in a closed interval is among the
// positions of the buckets of its two ends: windows are supersets, to be
// narrowed by an exact test.
class AngleIndex {
public:
    // Positions that may lie in one window: up to two runs of the index.
    struct Window {
        std::array<std::span<const std::uint32_t>, 2> runs;
        std::size_t count = 0;  // runs in use
        std::size_t size() const;
    };

    // `angles` are the master's row of angles, each in [-180, 180].
    void build(std::span<const double> angles);

    // Every position whose angle a lies within `radius` of `centre` modulo
    // 360, that is |a - centre + 360 j| <= radius for some j in {-1, 0, 1},
    // and possibly a few more (up to a bucket at each end, and whatever a
    // rounding of the ends by 1e-12 degrees would add). `centre` lies in
    // [-360, 360]. A radius of 180 or more gives every position, a radius
    // that is not positive none.
    Window window(double centre, double radius) const;

private:
    std::size_t bucket_of(double angle) const;
    std::span<const std::uint32_t> buckets(std::size_t first, std::size_t last) const;

    double buckets_per_degree_ = 0;
    std::vector<std::uint32_t> start_;      // start_[b]: first place of bucket b; start_[B] = K
    std::vector<std::uint32_t> positions_;  // row positions, bucket by bucket
    std::vector<std::uint32_t> bucket_;     // bucket of each row position while building
};

}  // namespace orvane
