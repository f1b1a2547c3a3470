/*
 * Groups the positions of angles into equal buckets over 360 degrees with a counting sort.
 * Afterwards bucket b's positions lie in positions_ from start_[b] up to, but not including,
 * start_[b + 1].
 */
#include "angle_index.h"

#include <algorithm>

namespace orvane {

void AngleIndex::build(std::span<const double> angles)
{
    // Four buckets an angle, and one for an empty list: 90 angles give 360 buckets of one degree.
    const std::size_t bucket_count = std::max<std::size_t>(1, 4 * angles.size());
    buckets_per_degree_ = static_cast<double>(bucket_count) / 360.0;
    last_bucket_ = bucket_count - 1;
    start_.assign(bucket_count + 1, 0);
    bucket_.resize(angles.size());
    for (std::size_t t = 0; t < angles.size(); ++t) {
        bucket_[t] = static_cast<std::uint32_t>(bucket_of(angles[t]));
        // Counted one slot up, so that the running sum turns the counts into each bucket's start.
        ++start_[bucket_[t] + 1];
    }
    for (std::size_t b = 1; b <= bucket_count; ++b) start_[b] += start_[b - 1];
    positions_.resize(angles.size());
    // Going through the angles in order keeps the positions within a bucket ascending.
    for (std::size_t t = 0; t < angles.size(); ++t) positions_[start_[bucket_[t]]++] = static_cast<std::uint32_t>(t);
    // start_[b] now holds the end of bucket b; shift back to starts.
    for (std::size_t b = bucket_count; b > 0; --b) start_[b] = start_[b - 1];
    start_[0] = 0;
}

}  // namespace orvane
