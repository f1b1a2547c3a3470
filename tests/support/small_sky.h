#pragma once

#include "pattern/marker_table.h"
#include "starmap/atlas.h"
#include "starmap/map.h"
#include "starmap/map_file.h"

#include <QDir>
#include <QString>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orvane::testing {

// A small map: the stars of a little square near RA 10°, Dec 10° and two
// others far away, each with its 4 nearest neighbours.
inline Map small_sky_map()
{
    Map map(0, AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = 4}));
    const double positions[][2] = {{10, 10}, {10, 11}, {11, 10}, {11.2, 11.3}, {30, 40}, {200, -20}};
    std::int32_t hip = 1;
    for (const auto& [ra, de] : positions) map.stars.push_back(Star{hip++, 3.0, ra, de, 0, 0, ra, de});
    map.build_tables();
    return map;
}

// small_sky_map() written to `path`.
inline void write_small_sky_map(const QString& path)
{
    write_map_file(small_sky_map(), path);
}

// The square of the small sky as the user would mark it: marker 1 on the
// first star and one on each of its three nearest neighbours, 300 pixels a
// degree about (400, 400), north up and east to the left (the screen bearing
// is the stored angle), so that a search finds it.
inline MarkerTable small_sky_square(const Map& map)
{
    constexpr double kPixelsPerDegree = 300;
    std::vector<QPoint> points = {{400, 400}};
    for (std::size_t j = 0; j < 3; ++j) {
        const double radius = map.distance(0, j) * kPixelsPerDegree;
        const double bearing = map.angle(0, j) * kRadiansPerDegree;
        points.push_back({400 + static_cast<int>(std::lround(radius * std::sin(bearing))),
                          400 - static_cast<int>(std::lround(radius * std::cos(bearing)))});
    }
    return number_markers(points);
}

// An atlas folder of the small sky (the same stars) at each of `ybps`,
// its maps named as a series names them; returns its first map.
inline Map write_small_sky_atlas(const QString& folder, std::initializer_list<int> ybps,
                                 PositionModel model = PositionModel::Classic)
{
    QDir().mkpath(folder);
    const QString scratch_map = QDir(folder).filePath("scratch.tmp");
    write_small_sky_map(scratch_map);
    const Map sky = read_map_file(scratch_map);
    QFile::remove(scratch_map);
    for (const int ybp : ybps) {
        Map map = sky;
        map.ybp = ybp;
        map.parameters.model = model;
        write_map_file(map, QDir(folder).filePath(map_file_name_for(ybp, false)));
    }
    return sky;
}

}  // namespace orvane::testing
