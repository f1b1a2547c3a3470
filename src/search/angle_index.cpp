#include "angle_index.h"

#include <algorithm>

namespace orvane {

std::size_t AngleIndex::Window::size() const
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += runs[i].size();
    return total;
}

// For angles in [-180, 180] the place is not negative, so truncation is
// the floor; rounding and truncation keep the order of the angles.
std::size_t AngleIndex::bucket_of(double angle) const
{
    const std::size_t last = start_.size() - 2;
    return std::min(static_cast<std::size_t>((angle + 180.0) * buckets_per_degree_), last);
}

void AngleIndex::build(std::span<const double> angles)
{
    const std::size_t bucket_count = std::max<std::size_t>(1, 4 * angles.size());
    buckets_per_degree_ = static_cast<double>(bucket_count) / 360.0;
    start_.assign(bucket_count + 1, 0);
    bucket_.resize(angles.size());
    for (std::size_t t = 0; t < angles.size(); ++t) {
        bucket_[t] = static_cast<std::uint32_t>(bucket_of(angles[t]));
        ++start_[bucket_[t] + 1];
    }
    for (std::size_t b = 1; b <= bucket_count; ++b) start_[b] += start_[b - 1];
    positions_.resize(angles.size());
    for (std::size_t t = 0; t < angles.size(); ++t) positions_[start_[bucket_[t]]++] = static_cast<std::uint32_t>(t);
    // start_[b] now holds the end of bucket b; shift back to starts.
    for (std::size_t b = bucket_count; b > 0; --b) start_[b] = start_[b - 1];
    start_[0] = 0;
}

std::span<const std::uint32_t> AngleIndex::buckets(std::size_t first, std::size_t last) const
{
    return std::span<const std::uint32_t>(positions_).subspan(start_[first], start_[last + 1] - start_[first]);
}

AngleIndex::Window AngleIndex::window(double centre, double radius) const
{
    Window window;
    if (!(radius > 0)) return window;
    if (radius >= 180) {
        window.runs[window.count++] = positions_;
        return window;
    }
    // One turn brings the centre into [-180, 180); the window then crosses
    // at most one end of the circle and continues from the other.
    const double middle = centre >= 180 ? centre - 360 : (centre < -180 ? centre + 360 : centre);
    const double low = middle - radius;
    const double high = middle + radius;
    window.runs[window.count++] = buckets(bucket_of(std::max(low, -180.0)), bucket_of(std::min(high, 180.0)));
    if (low < -180) window.runs[window.count++] = buckets(bucket_of(low + 360), bucket_of(180));
    if (high > 180) window.runs[window.count++] = buckets(bucket_of(-180), bucket_of(high - 360));
    return window;
}

}  // namespace orvane
