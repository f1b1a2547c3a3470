#pragma once

#include "search/geometry/candidate_fit.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <span>

namespace orvane {

// The frame of a sky chart around a group of stars: the gnomonic projection
// at the group's centroid, north up and east to the left, scaled so that the
// group plus a margin fills `rect` (scene pixels, its centre on the
// centroid).
class SkyChart {
public:
    // The chart of `group` (positions at the epoch, degrees), `long_side`
    // pixels along its longer side. Nothing for an empty group.
    static std::optional<SkyChart> around(std::span<const SkyPosition> group, double long_side);

    const QRectF& rect() const { return rect_; }
    const GroupProjection& projection() const { return projection_; }
    double pixels_per_radian() const { return scale_; }

    // The scene point of a position; nothing on the far half of the sky.
    std::optional<QPointF> point(const SkyPosition& position) const;
    // The position at a scene point.
    SkyPosition position(QPointF point) const;
    // The chart's field along its shorter side, degrees (approximately).
    double field_degrees() const;

private:
    SkyChart(GroupProjection projection, QRectF rect, double scale);
    GroupProjection projection_;
    QRectF rect_;
    double scale_;
};

}  // namespace orvane
