#pragma once

#include "starmap/sky_geometry.h"

#include <cmath>
#include <optional>
#include <span>

namespace orvane {

// A position on the pattern canvas in pixels: x to the right, y downwards
// from the canvas's top-left corner (the marker table's axes).
struct CanvasPoint {
    double x = 0;
    double y = 0;
};

// The gnomonic projection onto the plane tangent to the sky at a group's
// centroid (the normalised mean of the stars' unit vectors), laid out as the
// sky is seen from the ground: north up, east to the left. Plane units are
// radians near the centre, x to the west and y to the south (the canvas's
// axes).
class GroupProjection {
public:
    // Nothing when the positions have no centroid (none, or spread evenly
    // around the sphere).
    static std::optional<GroupProjection> at_centroid(std::span<const SkyPosition> stars);

    // The projection about any direction (a unit vector).
    static GroupProjection tangent_at(const UnitVector& centre);
    // The same plane, its axes found without trigonometry: they agree with
    // tangent_at's to within rounding. For the matcher's inner loops.
    static GroupProjection tangent_at_quickly(const UnitVector& centre);

    SkyPosition centre() const;  // degrees, ra in [0, 360)
    // Where a position falls on the plane; nothing when it is 90 degrees or
    // more from the centre (no gnomonic image).
    std::optional<CanvasPoint> project(const SkyPosition& position) const;
    std::optional<CanvasPoint> project_direction(const UnitVector& direction) const;
    // The position whose image is `point` (the inverse of project); ra in
    // [0, 360).
    SkyPosition unproject(const CanvasPoint& point) const;
    // The same as a unit vector.
    UnitVector direction_of(const CanvasPoint& point) const;

private:
    GroupProjection(const UnitVector& centre, const UnitVector& east, const UnitVector& north);
    // centre + east * (-x) + north * (-y): the point's direction, not normalised.
    UnitVector unnormalised_direction(const CanvasPoint& point) const;

    UnitVector centre_;
    UnitVector east_;
    UnitVector north_;
};

// How far a group's images on the plane tangent at one direction can stray
// from a similarity of its images on the plane tangent at another, when the
// two directions are an angle of sine `sin_shift` apart and every image on
// the first plane lies within `tan_extent` of its centre: an upper bound, in
// plane units, on |w - (z + c)| over the group, for the images w and z of a
// direction on the two planes (z in axes turned to match) and one constant
// c. Infinite when no finite bound follows (a shift or extent too large).
double reprojection_deviation(double tan_extent, double sin_shift);

// Defined here, where the matchers' inner loops can inline them.
inline std::optional<CanvasPoint> GroupProjection::project_direction(const UnitVector& star) const
{
    const double cos_distance = dot(star, centre_);
    if (!(cos_distance > 0)) return std::nullopt;
    const double east = dot(star, east_) / cos_distance;
    const double north = dot(star, north_) / cos_distance;
    return CanvasPoint{-east, -north};
}

inline UnitVector GroupProjection::unnormalised_direction(const CanvasPoint& point) const
{
    UnitVector direction;
    for (std::size_t k = 0; k < 3; ++k) direction[k] = centre_[k] - east_[k] * point.x - north_[k] * point.y;
    return direction;
}

inline UnitVector GroupProjection::direction_of(const CanvasPoint& point) const
{
    UnitVector direction = unnormalised_direction(point);
    const double length = std::sqrt(dot(direction, direction));
    for (double& c : direction) c /= length;
    return direction;
}

}  // namespace orvane
