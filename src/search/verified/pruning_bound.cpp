#include "pruning_bound.h"

#include "search/geometry/group_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::verified {
namespace {

// An upper bound on tan(a + b) for the angle a of cosine `cos_a` and
// an angle b of at most `b_at_most`, found without trigonometry (sin b
// <= b and cos b >= 1 - b^2 / 2); infinite at or beyond a right angle.
double tan_of_sum_at_most(double cos_a, double b_at_most)
{
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    const double b_room = 1 - b_at_most * b_at_most / 2;
    if (!(cos_a > 0) || !(b_room > 0)) return kInfinite;
    const double tan_a = std::sqrt(std::max(0.0, 1 - cos_a * cos_a)) / cos_a;
    const double tan_b = b_at_most / b_room;
    const double room = 1 - tan_a * tan_b;
    return room > 0 ? (tan_a + tan_b) / room : kInfinite;
}

}  // namespace

std::optional<GroupProjection> plane_of_predictions(const MatcherPattern& pattern,
                                                    const std::vector<UnitVector>& vectors,
                                                    const GroupProjection& anchor_plane, PlanePoint partner_at,
                                                    double partner_distance, std::uint32_t anchor,
                                                    std::uint32_t partner, GroupBounds& bounds)
{
    UnitVector sum = vectors[anchor];
    add_to(sum, vectors[partner]);
    for (const std::size_t marker : pattern.order) {
        bounds.predicted[marker] = direction_on(anchor_plane, pattern.prediction(partner_at, marker));
        add_to(sum, bounds.predicted[marker]);
    }
    const double length = normalise(sum);
    if (!(length > 0)) return std::nullopt;
    bounds.sum_length = length;
    for (const std::size_t marker : pattern.order) {
        const double reach = pattern.reach(partner_distance, marker);
        bounds.tan_extent[marker] = tan_of_sum_at_most(dot(bounds.predicted[marker], sum), reach);
        bounds.farthest_chord[marker] = reach;
    }
    return GroupProjection::tangent_at_quickly(sum);
}

void bound_pruning_radius(const MatcherPattern& pattern, GroupBounds& bounds)
{
    double tan_extent = bounds.anchor_extent;
    double chords = 0;
    for (const std::size_t marker : pattern.order) {
        tan_extent = std::max(tan_extent, bounds.tan_extent[marker]);
        chords += bounds.farthest_chord[marker];
    }
    const double deviation = reprojection_deviation(tan_extent, chords / bounds.sum_length);
    const double r = pattern.radius_px;
    const double apart_at_least = bounds.apart - 2 * deviation;
    double radius = std::numeric_limits<double>::infinity();
    if (std::isfinite(deviation) && apart_at_least > 0) {
        const double most_scale = (std::abs(pattern.offsets[pattern.normalizer]) + 2 * r) / apart_at_least;
        radius = (r + most_scale * deviation) * (1 + kRoundingAllowance);
    }
    bounds.pruning_radius = radius;
    bounds.most_squares = static_cast<double>(pattern.offsets.size()) * radius * radius;
}

}  // namespace orvane::verified
