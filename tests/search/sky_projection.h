#pragma once

#include "pattern/marker_table.h"
#include "starmap/sky_geometry.h"

#include <cmath>
#include <vector>

namespace orvane::testing {

struct SkyPoint {
    double ra = 0;  // degrees
    double de = 0;  // degrees
};

// Draws sky positions as an image of the sky seen from the ground: a
// gnomonic projection about `centre`, north up, east to the left, at
// `pixels_per_radian`, with `centre` at (x0, y0), rounded to whole pixels.
inline std::vector<QPoint> project_gnomonic(SkyPoint centre, const std::vector<SkyPoint>& points,
                                            double pixels_per_radian, int x0, int y0)
{
    const double a0 = centre.ra * kRadiansPerDegree;
    const double d0 = centre.de * kRadiansPerDegree;
    std::vector<QPoint> pixels;
    for (const SkyPoint& point : points) {
        const double a = point.ra * kRadiansPerDegree;
        const double d = point.de * kRadiansPerDegree;
        const double cos_c = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(a - a0);
        const double east = std::cos(d) * std::sin(a - a0) / cos_c;
        const double north = (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(a - a0)) / cos_c;
        pixels.push_back({x0 - static_cast<int>(std::lround(pixels_per_radian * east)),
                          y0 - static_cast<int>(std::lround(pixels_per_radian * north))});
    }
    return pixels;
}

}  // namespace orvane::testing
