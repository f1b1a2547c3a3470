#pragma once

#include "starmap/map.h"
#include "starmap/map_file.h"

#include <QString>

#include <cstdint>

namespace orvane::testing {

// A small map written to `path`: the stars of a little square near RA 10°,
// Dec 10° and two others far away, each with its 4 nearest neighbours.
inline void write_small_sky_map(const QString& path)
{
    Map map(0, AtlasParameters::of({.latitude = 45, .mag_limit = 6.5, .neighbours = 4}));
    const double positions[][2] = {{10, 10}, {10, 11}, {11, 10}, {11.2, 11.3}, {30, 40}, {200, -20}};
    std::int32_t hip = 1;
    for (const auto& [ra, de] : positions) map.stars.push_back(Star{hip++, 3.0, ra, de, 0, 0, ra, de});
    map.build_tables();
    write_map_file(map, path);
}

}  // namespace orvane::testing
