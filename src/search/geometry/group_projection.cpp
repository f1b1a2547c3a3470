#include "group_projection.h"

#include <cmath>
#include <limits>

namespace orvane {

std::optional<GroupProjection> GroupProjection::at_centroid(std::span<const SkyPosition> stars)
{
    UnitVector sum = {0, 0, 0};
    for (const SkyPosition& star : stars) add_to(sum, unit_vector(star));
    if (!(normalise(sum) > 0)) return std::nullopt;
    return tangent_at(sum);
}

GroupProjection GroupProjection::tangent_at(const UnitVector& centre)
{
    const double ra = std::atan2(centre[1], centre[0]);
    const double de = std::atan2(centre[2], std::hypot(centre[0], centre[1]));
    return GroupProjection(centre, {-std::sin(ra), std::cos(ra), 0},
                           {-std::sin(de) * std::cos(ra), -std::sin(de) * std::sin(ra), std::cos(de)});
}

GroupProjection GroupProjection::tangent_at_quickly(const UnitVector& centre)
{
    // With rho = cos(de): cos(ra) = x / rho, sin(ra) = y / rho, sin(de) = z.
    const double rho = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1]);
    if (!(rho > 0)) return tangent_at(centre);  // at a pole, ra is tangent_at's convention
    const double cos_ra = centre[0] / rho;
    const double sin_ra = centre[1] / rho;
    return GroupProjection(centre, {-sin_ra, cos_ra, 0}, {-centre[2] * cos_ra, -centre[2] * sin_ra, rho});
}

GroupProjection::GroupProjection(const UnitVector& centre, const UnitVector& east, const UnitVector& north)
    : centre_(centre), east_(east), north_(north)
{
}

SkyPosition GroupProjection::centre() const
{
    const double ra = std::atan2(centre_[1], centre_[0]) * kDegreesPerRadian;
    const double de = std::atan2(centre_[2], std::hypot(centre_[0], centre_[1])) * kDegreesPerRadian;
    return {ra < 0 ? ra + 360 : ra, de};
}

std::optional<CanvasPoint> GroupProjection::project(const SkyPosition& position) const
{
    return project_direction(unit_vector(position));
}

SkyPosition GroupProjection::unproject(const CanvasPoint& point) const
{
    const UnitVector direction = unnormalised_direction(point);
    const double ra = std::atan2(direction[1], direction[0]) * kDegreesPerRadian;
    const double de = std::atan2(direction[2], std::hypot(direction[0], direction[1])) * kDegreesPerRadian;
    return {ra < 0 ? ra + 360 : ra, de};
}

double reprojection_deviation(double tan_extent, double sin_shift)
{
    // Turn the sphere so that the second centre comes onto the first, by
    // the angle s about an axis in the first plane. A direction with image
    // (a, b) on the first plane, b along the turn, then has its image
    // (a / (cos s (1 + b d)), (b - d) / (1 + b d)) there, with d = tan s;
    // the centre's goes to (0, -d), the constant c. Less (a, b) and c, what
    // is left is
    //   x: a ((1 - cos s) - b sin s) / (cos s (1 + b d)),
    //   y: -b d (b - d) / (1 + b d),
    // which with |a|, |b| <= T, |a b| <= T^2 / 2 and 1 + b d >= 1 - T d is
    // at most (1.5 T^2 d + T (1 / cos s - 1) + T d^2) / (1 - T d).
    if (!(sin_shift >= 0 && sin_shift < 1 && tan_extent >= 0 && std::isfinite(tan_extent))) {
        return std::numeric_limits<double>::infinity();
    }
    const double cos_shift = std::sqrt(1 - sin_shift * sin_shift);
    const double d = sin_shift / cos_shift;
    const double t = tan_extent;
    if (!(t * d < 1)) return std::numeric_limits<double>::infinity();
    return (1.5 * t * t * d + t * (1 / cos_shift - 1) + t * d * d) / (1 - t * d);
}

}  // namespace orvane
