#pragma once

#include "atlas_parameters.h"
#include "star.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace orvane::map_layout {

// The one description of the map file's fields, in stored order, which the
// writer, the reader and the JSON dump all follow (the layout itself is in
// docs/file-formats.md).
//
// Top level after "type" and "version": the eight parameters, "atlas" (an
// empty map), "ybp", "stars", "distances", "angles", "norm_dist", "norm_ang".

struct ParameterField {
    const char* name;
    std::variant<int AtlasParameters::*, double AtlasParameters::*> member;
};

inline constexpr std::array<ParameterField, 8> kParameters{{
    {"latitude", &AtlasParameters::latitude},
    {"step_size", &AtlasParameters::step_size},
    {"ybp_min", &AtlasParameters::ybp_min},
    {"ybp_max", &AtlasParameters::ybp_max},
    {"mag_limit", &AtlasParameters::mag_limit},
    {"neighbours", &AtlasParameters::neighbours},
    {"dec_limit", &AtlasParameters::dec_limit},
    {"DEG_PER_MAS", &AtlasParameters::DEG_PER_MAS},
}};

// The star list is stored column by column, each column a byte string of
// little-endian values, after its "count".
struct StarColumn {
    const char* name;
    std::variant<std::int32_t Star::*, double Star::*> member;
};

inline constexpr std::array<StarColumn, 8> kStarColumns{{
    {"hip", &Star::hip},
    {"mag", &Star::mag},
    {"ra", &Star::ra},
    {"de", &Star::de},
    {"pm_ra", &Star::pm_ra},
    {"pm_de", &Star::pm_de},
    {"cal_ra", &Star::cal_ra},
    {"cal_de", &Star::cal_de},
}};

// The neighbour tables, one little-endian value per entry (N * row_size):
// "distances" holds "row_size", "neighbour" and "distance"; "angles" is a
// column of its own.
using NeighbourIndex = std::uint32_t;
using TableValue = double;
inline constexpr std::size_t kTableColumns = 3;  // neighbour, distance, angle

// The number of top-level entries after "type" and "version".
inline constexpr std::uint64_t kTopLevelFields = kParameters.size() + 7;

constexpr std::size_t column_width(const StarColumn& column)
{
    return std::holds_alternative<std::int32_t Star::*>(column.member) ? sizeof(std::int32_t) : sizeof(double);
}

// Bytes of column data every star and every neighbour entry take: what a
// file must hold for its counts, before anything is allocated.
inline constexpr std::size_t kBytesPerStar = [] {
    std::size_t bytes = 0;
    for (const StarColumn& column : kStarColumns) bytes += column_width(column);
    return bytes;
}();
inline constexpr std::size_t kBytesPerEntry = sizeof(NeighbourIndex) + 2 * sizeof(TableValue);

}  // namespace orvane::map_layout
