/*
 * Turns a marker table into the scale-free polar form of a pattern around its first marker, the
 * anchor. Distances come first: they are sorted and divided by the smallest, whose marker becomes
 * the normalizer. Bearings are then taken in that same order, relative to the normalizer's, so the
 * distance table must be built before the bearing table. Ids serve as positions in the marker
 * table, which is why numbering is checked before bearings are looked up.
 */
#include "pattern_geometry.h"

#include "common/error.h"
#include "starmap/sky_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {
namespace {

__extension__ using Int128 = __int128;

// Pixel offsets are exact integers; the sum of their squares is formed
// exactly and rounded once, so the distance is the correctly rounded square
// root of the exact value whatever the coordinates.
double pixel_distance(const MarkerRecord& from, const MarkerRecord& to)
{
    // Widening one operand first makes the subtraction 64-bit; the difference of two ints can
    // overflow an int.
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    // Each square can approach 2^64, beyond a signed 64-bit integer.
    const Int128 squares = Int128{dx} * dx + Int128{dy} * dy;
    return std::sqrt(static_cast<double>(squares));
}

bool on_anchor(const MarkerTable& markers, const MarkerRecord& marker)
{
    return marker.x == markers.front().x && marker.y == markers.front().y;
}

}  // namespace

void check_search_markers(const MarkerTable& markers)
{
    if (const auto misnumbered = first_misnumbered_marker(markers)) {
        throw Error("the pattern's marker ids must run \"1\", \"2\", ... in order, but marker " +
                    std::to_string(*misnumbered + 1) + " has the id \"" + markers[*misnumbered].id + "\"");
    }
    // The empty test must come first, since begin() + 1 is invalid on an empty table.
    const bool has_normalizer = !markers.empty() && std::any_of(markers.begin() + 1, markers.end(),
                                                                [&](const auto& m) { return !on_anchor(markers, m); });
    if (!has_normalizer) {
        throw Error("the pattern needs at least two markers on different pixels (it has " +
                    std::to_string(markers.size()) + (markers.size() == 1 ? " marker)" : " markers)"));
    }
}

MarkerTable mirrored_markers(const MarkerTable& markers)
{
    if (markers.empty()) return {};
    const auto [least, most] =
        std::minmax_element(markers.begin(), markers.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    // In 64 bits: the sum of two ints may not fit one, the result does.
    const std::int64_t axis_sum = std::int64_t{least->x} + most->x;
    MarkerTable mirrored = markers;
    // With x from 10 to 40 the sum is 50, so 10 becomes 40 and 15 becomes 35.
    for (MarkerRecord& marker : mirrored) marker.x = static_cast<int>(axis_sum - marker.x);
    return mirrored;
}

double screen_bearing(double dx, double dy)
{
    // The swapped arguments measure from straight down: (0, -5) gives 180 - 180 = 0, (5, 0) gives
    // 90 and (-5, 0) gives 270.
    return 180 - std::atan2(dx, dy) * kDegreesPerRadian;
}

MarkerValues normalised_marker_distances(const MarkerTable& markers)
{
    MarkerValues by_distance;
    for (const MarkerRecord& marker : markers) {
        const double distance = pixel_distance(markers.front(), marker);
        if (distance != 0) by_distance.push_back({marker.id, distance});
    }
    if (by_distance.empty()) throw Error("the pattern has no marker apart from marker 1's pixel");
    // Stability settles which of several equally near markers becomes the normalizer: the earliest
    // in the table.
    std::stable_sort(by_distance.begin(), by_distance.end(),
                     [](const MarkerValue& a, const MarkerValue& b) { return a.value < b.value; });
    // Copied, because the loop's first step overwrites that entry with 1.
    const double unit = by_distance.front().value;
    for (MarkerValue& entry : by_distance) entry.value = entry.value / unit;
    return by_distance;
}

MarkerValues normalised_marker_bearings(const MarkerTable& markers, const MarkerValues& normd_markers)
{
    check_search_markers(markers);
    if (normd_markers.empty()) return {};
    const MarkerRecord& anchor = markers.front();
    const auto bearing_of = [&](const std::string& id) {
        const MarkerRecord& marker = markers[std::stoul(id) - 1];
        return screen_bearing(static_cast<double>(std::int64_t{marker.x} - anchor.x),
                              static_cast<double>(std::int64_t{marker.y} - anchor.y));
    };
    MarkerValues bearings;
    bearings.reserve(normd_markers.size());
    const double normalizer_bearing = bearing_of(normd_markers.front().id);
    for (const MarkerValue& entry : normd_markers) {
        const bool is_normalizer = bearings.empty();
        // Bearings of 350 for the normalizer and 10 for the marker differ by 340, which wraps to
        // -20.
        bearings.push_back(
            {entry.id, is_normalizer ? 0.0 : wrap_relative_angle(normalizer_bearing - bearing_of(entry.id))});
    }
    return bearings;
}

}  // namespace orvane
