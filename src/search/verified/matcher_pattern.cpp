#include "matcher_pattern.h"

#include "search/geometry/pattern_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::verified {
namespace {

double rms_radius(const MarkerTable& markers)
{
    PlanePoint centre = 0;
    for (const MarkerRecord& marker : markers) centre += PlanePoint(marker.x, marker.y);
    centre /= static_cast<double>(markers.size());
    double sum = 0;
    for (const MarkerRecord& marker : markers) sum += std::norm(PlanePoint(marker.x, marker.y) - centre);
    return std::sqrt(sum / static_cast<double>(markers.size()));
}

}  // namespace

MatcherPattern matcher_pattern(const MarkerTable& markers, double radius_percent)
{
    check_search_markers(markers);
    MatcherPattern pattern;
    const PlanePoint anchor(markers.front().x, markers.front().y);
    for (const MarkerRecord& marker : markers) pattern.offsets.push_back(PlanePoint(marker.x, marker.y) - anchor);
    const std::string normalizer_id = normalised_marker_distances(markers).front().id;
    for (std::size_t m = 0; m < markers.size(); ++m) {
        if (markers[m].id == normalizer_id) pattern.normalizer = m;
    }
    for (const PlanePoint& a : pattern.offsets) {
        for (const PlanePoint& b : pattern.offsets) pattern.spacing_px.push_back(std::abs(a - b));
    }
    pattern.rms_radius_px = rms_radius(markers);
    pattern.radius_px = radius_percent / 100 * pattern.rms_radius_px;
    const double d1 = std::abs(pattern.offsets[pattern.normalizer]);
    for (const PlanePoint& offset : pattern.offsets) {
        pattern.reach_px.push_back(pattern.radius_px * (1 + std::abs(offset) / d1));
    }
    for (std::size_t m = 0; m < markers.size(); ++m) {
        pattern.prediction_factor.push_back(pattern.offsets[m] / pattern.offsets[pattern.normalizer]);
        pattern.reach_factor.push_back(pattern.reach_px[m] / d1);
    }
    for (std::size_t m = 1; m < markers.size(); ++m) {
        if (m == pattern.normalizer) continue;
        pattern.order.push_back(m);
        pattern.extent_px = std::max(pattern.extent_px, std::abs(pattern.offsets[m]) + pattern.reach_px[m]);
    }
    std::stable_sort(pattern.order.begin(), pattern.order.end(),
                     [&](std::size_t a, std::size_t b) { return pattern.reach_px[a] < pattern.reach_px[b]; });
    pattern.acceptance.emplace(markers, pattern.radius_px);
    for (const double half_gap : pattern.acceptance->half_gaps()) {
        pattern.residual_limit_px.push_back(std::min(pattern.radius_px, half_gap));
    }
    return pattern;
}

}  // namespace orvane::verified
