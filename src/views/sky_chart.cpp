/*
 * Maps sky positions to chart points and back through a projection centred on a group of stars.
 * The factory around() sizes the chart in the projection's plane and turns that into a rectangle
 * and one scale for both axes; point() and position() then apply these in opposite directions.
 */
#include "sky_chart.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// The group's extent is widened by this factor, and by at least this many
// degrees on each side, so that its neighbours show around it.
constexpr double kMarginFactor = 1.3;
constexpr double kMinimumMarginDegrees = 3;
// The chart is never narrower than this, in width over height.
constexpr double kMinimumAspect = 0.8;
constexpr double kMaximumAspect = 1.6;

}  // namespace

SkyChart::SkyChart(GroupProjection projection, QRectF rect, double scale)
    : projection_(projection), rect_(rect), scale_(scale)
{
}

// Empty when the group has no centroid projection; single stars that fail to project are left out
// of the extent. long_side must be positive, as position() and field_degrees() divide by the
// scale.
std::optional<SkyChart> SkyChart::around(std::span<const SkyPosition> group, double long_side)
{
    const std::optional<GroupProjection> projection = GroupProjection::at_centroid(group);
    if (!projection) return std::nullopt;
    double half_width = 0;
    double half_height = 0;
    for (const SkyPosition& star : group) {
        const std::optional<CanvasPoint> point = projection->project(star);
        if (!point) continue;
        half_width = std::max(half_width, std::abs(point->x));
        half_height = std::max(half_height, std::abs(point->y));
    }
    const double minimum_margin = kMinimumMarginDegrees * kRadiansPerDegree;
    // In plane units the minimum margin is about 0.052, so a half width of 0.1 becomes 0.152,
    // while 0.3 becomes 0.39 by the factor.
    half_width = std::max(half_width * kMarginFactor, half_width + minimum_margin);
    half_height = std::max(half_height * kMarginFactor, half_height + minimum_margin);
    // Both steps only enlarge: 0.1 by 0.4 becomes 0.32 by 0.4, and 0.8 by 0.2 becomes 0.8 by 0.5.
    half_width = std::max(half_width, half_height * kMinimumAspect);
    half_height = std::max(half_height, half_width / kMaximumAspect);

    const double scale = long_side / (2 * std::max(half_width, half_height));
    const QRectF rect(0, 0, 2 * half_width * scale, 2 * half_height * scale);
    return SkyChart(*projection, rect, scale);
}

// A point beyond the rectangle still gets coordinates; only a failed projection gives none.
std::optional<QPointF> SkyChart::point(const SkyPosition& position) const
{
    const std::optional<CanvasPoint> plane = projection_.project(position);
    if (!plane) return std::nullopt;
    return rect_.center() + QPointF(plane->x, plane->y) * scale_;
}

SkyPosition SkyChart::position(QPointF point) const
{
    const QPointF plane = (point - rect_.center()) / scale_;
    return projection_.unproject({plane.x(), plane.y()});
}

double SkyChart::field_degrees() const
{
    // Takes the shorter side: a half size of 0.32 in the plane gives 2 * atan(0.32), about 35.5
    // degrees.
    return 2 * std::atan(std::min(rect_.width(), rect_.height()) / 2 / scale_) * kDegreesPerRadian;
}

}  // namespace orvane
