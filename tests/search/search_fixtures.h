#pragma once

#include "search/specified/hit_counter.h"
#include "search/specified/match_search.h"
#include "search/specified/match_text.h"
#include "starmap/map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::testing {

// A map with hand-made tables: star i has HIP number hips[i]; rows list the
// neighbours (indices), distances and angles of each star, row_size each.
inline Map map_from_rows(const std::vector<std::int32_t>& hips, std::size_t row_size,
                         std::vector<std::uint32_t> neighbours, std::vector<double> distances,
                         std::vector<double> angles)
{
    Map map;
    for (const std::int32_t hip : hips) map.stars.push_back(Star{hip, 3, 0, 0, 0, 0, 0, 0});
    map.set_tables(row_size, std::move(neighbours), std::move(distances), std::move(angles));
    return map;
}

// One entry of a hand-made neighbour row.
struct RowEntry {
    std::uint32_t neighbour = 0;
    double distance = 0;
    double angle = 0;
};

// A map of `stars` stars with HIP numbers first_hip, first_hip + 1, ...
// whose row entry j of star s is entry_of(s, j).
template <typename EntryOf>
Map map_from_entries(std::size_t stars, std::size_t row_size, std::int32_t first_hip, EntryOf entry_of)
{
    std::vector<std::int32_t> hips;
    std::vector<std::uint32_t> neighbours;
    std::vector<double> distances;
    std::vector<double> angles;
    for (std::size_t s = 0; s < stars; ++s) {
        hips.push_back(first_hip + static_cast<std::int32_t>(s));
        for (std::size_t j = 0; j < row_size; ++j) {
            const RowEntry entry = entry_of(s, j);
            neighbours.push_back(entry.neighbour);
            distances.push_back(entry.distance);
            angles.push_back(entry.angle);
        }
    }
    return map_from_rows(hips, row_size, std::move(neighbours), std::move(distances), std::move(angles));
}

// Everything the first stage of a search produces, as text: one record
// text per complete record, then the debug text.
struct StageOutput {
    std::vector<std::string> records;
    std::string debug;

    friend bool operator==(const StageOutput&, const StageOutput&) = default;
};

inline StageOutput run_stage(const Map& map, const SearchPattern& pattern, SearchSettings settings)
{
    StageOutput out;
    const auto records = find_matches(map, pattern, settings, [&](const std::string& text) { out.debug += text; });
    const MatchComparison comparison(map, pattern, settings.dist_dev, settings.ang_dev);
    for (const MatchRecord& record : records) out.records.push_back(match_record_text(record, comparison));
    return out;
}

}  // namespace orvane::testing
