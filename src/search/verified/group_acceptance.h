#pragma once

#include "pattern/marker_table.h"
#include "search/geometry/candidate_fit.h"
#include "starmap/star.h"

#include <optional>
#include <span>
#include <vector>

namespace orvane {

// The widest angle, in degrees, at which a star of an accepted group may lie
// from the group's centre. The fit's tangent plane stretches shapes 2 to 4
// times at 60 degrees from its centre, so a shape similar there is not
// similar on the sky; no painted figure spans 120 degrees of sky.
inline constexpr double kMaxGroupRadiusDeg = 60;

// The residual rule in words, as the result files record it.
inline constexpr const char* kMaxResidualRule = "match radius; under half the distance to the nearest other marker";

// Whether two markers of the table share a pixel. Such a pattern has no
// accepted group (see GroupAcceptance).
bool has_markers_on_one_pixel(const MarkerTable& markers);

// The acceptance rule of the verified ranking, which every method of the
// verified matcher judges by. A group (star i for marker i, positions at the
// map's epoch: cal_ra, cal_de) is accepted when
// - fit_candidate fits it;
// - every star lies less than kMaxGroupRadiusDeg from the group's centre,
//   the normalised sum of its stars' unit vectors;
// - every residual of the fit is at most r (the match radius in pixels) and
//   less than half the distance from its marker to the marker nearest it,
//   so that no two markers' windows overlap. A stray marker far from the
//   others inflates the pattern's RMS radius and so r; this keeps each
//   residual on the scale of the pattern's own spacing. Two markers on one
//   pixel are never accepted.
// Thread safe once built.
class GroupAcceptance {
public:
    // Throws Error for a table of fewer than two markers.
    GroupAcceptance(const MarkerTable& markers, double radius_px);

    // The group's fit when the group is accepted, else nothing. Throws Error
    // when the stars are not one per marker.
    std::optional<CandidateFit> accepted(std::span<const Star> stars) const;

    // Per marker, in table order: half the distance to its nearest other
    // marker, in pixels.
    const std::vector<double>& half_gaps() const { return half_gaps_; }

private:
    MarkerTable markers_;
    double radius_px_;
    std::vector<double> half_gaps_;
};

}  // namespace orvane
