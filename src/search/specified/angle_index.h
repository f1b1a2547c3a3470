#pragma once

#include <algorithm>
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
        std::size_t size() const { return count == 0 ? 0 : runs[0].size() + (count == 2 ? runs[1].size() : 0); }
    };

    // `angles` are the master's row of angles, each in [-180, 180].
    void build(std::span<const double> angles);

    // Every position whose angle a lies within `radius` of `centre` modulo
    // 360, that is |a - centre + 360 j| <= radius for some j in {-1, 0, 1},
    // and possibly a few more (up to a bucket at each end, and whatever a
    // rounding of the ends by 1e-12 degrees would add). `centre` lies in
    // [-360, 360]. A radius of 180 or more gives every position, a radius
    // that is not positive none.
    Window window(double centre, double radius) const
    {
        Window window;
        if (!(radius > 0)) return window;
        if (radius >= 180) {
            window.runs[window.count++] = positions_;
            return window;
        }
        // One turn brings the centre into [-180, 180); the window then
        // crosses at most one end of the circle and continues from the other.
        const double middle = centre >= 180 ? centre - 360 : (centre < -180 ? centre + 360 : centre);
        const double low = middle - radius;
        const double high = middle + radius;
        window.runs[window.count++] = buckets(bucket_of(std::max(low, -180.0)), bucket_of(std::min(high, 180.0)));
        if (low < -180) window.runs[window.count++] = buckets(bucket_of(low + 360), last_bucket_);
        if (high > 180) window.runs[window.count++] = buckets(0, bucket_of(high - 360));
        return window;
    }

private:
    // For angles in [-180, 180] the place is not negative, so truncation is
    // the floor; rounding and truncation keep the order of the angles.
    std::size_t bucket_of(double angle) const
    {
        return std::min(static_cast<std::size_t>((angle + 180.0) * buckets_per_degree_), last_bucket_);
    }

    std::span<const std::uint32_t> buckets(std::size_t first, std::size_t last) const
    {
        return std::span<const std::uint32_t>(positions_).subspan(start_[first], start_[last + 1] - start_[first]);
    }

    double buckets_per_degree_ = 0;
    std::size_t last_bucket_ = 0;
    std::vector<std::uint32_t> start_;      // start_[b]: first place of bucket b; start_[B] = K
    std::vector<std::uint32_t> positions_;  // row positions, bucket by bucket
    std::vector<std::uint32_t> bucket_;     // bucket of each row position while building
};

}  // namespace orvane
