#pragma once

#include "pattern/marker_table.h"
#include "starmap/map.h"
#include "starmap/sky_geometry.h"

#include <cmath>
#include <vector>

namespace orvane::testing {

struct SkyPoint {
    double ra = 0;  // degrees
    double de = 0;  // degrees
};

// Where `point` falls on the plane tangent to the sky at `centre`
// (gnomonic projection), in tangent-plane units: radians near the centre.
struct TangentOffset {
    double east = 0;
    double north = 0;
};
inline TangentOffset gnomonic_offset(SkyPoint centre, SkyPoint point)
{
    const double a0 = centre.ra * kRadiansPerDegree;
    const double d0 = centre.de * kRadiansPerDegree;
    const double a = point.ra * kRadiansPerDegree;
    const double d = point.de * kRadiansPerDegree;
    const double cos_c = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(a - a0);
    return {std::cos(d) * std::sin(a - a0) / cos_c,
            (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(a - a0)) / cos_c};
}

// Draws sky positions as an image of the sky seen from the ground: a
// gnomonic projection about `centre`, north up, east to the left, at
// `pixels_per_radian`, with `centre` at (x0, y0), rounded to whole pixels.
inline std::vector<QPoint> project_gnomonic(SkyPoint centre, const std::vector<SkyPoint>& points,
                                            double pixels_per_radian, int x0, int y0)
{
    std::vector<QPoint> pixels;
    for (const SkyPoint& point : points) {
        const TangentOffset offset = gnomonic_offset(centre, point);
        pixels.push_back({x0 - static_cast<int>(std::lround(pixels_per_radian * offset.east)),
                          y0 - static_cast<int>(std::lround(pixels_per_radian * offset.north))});
    }
    return pixels;
}

// The direction of the normalised mean of the points' unit vectors.
inline SkyPoint centroid(const std::vector<SkyPoint>& points)
{
    double x = 0, y = 0, z = 0;
    for (const SkyPoint& p : points) {
        const double ra = p.ra * kRadiansPerDegree;
        const double de = p.de * kRadiansPerDegree;
        x += std::cos(de) * std::cos(ra);
        y += std::cos(de) * std::sin(ra);
        z += std::sin(de);
    }
    return {std::atan2(y, x) * kDegreesPerRadian, std::atan2(z, std::hypot(x, y)) * kDegreesPerRadian};
}

// The positions at the map's epoch of the stars of `hips`, in that order;
// stars missing from the map are left out.
inline std::vector<SkyPoint> positions_in(const Map& map, const std::vector<std::int32_t>& hips)
{
    std::vector<SkyPoint> points;
    for (const std::int32_t hip : hips) {
        for (const Star& star : map.stars) {
            if (star.hip == hip) points.push_back({star.cal_ra, star.cal_de});
        }
    }
    return points;
}

}  // namespace orvane::testing
