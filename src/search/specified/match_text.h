#pragma once

#include "match_comparison.h"
#include "match_record.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

// The record text of a match record: "Matches", "Diff_d", "Diff_a" and,
// from the first counted hit on, "Marker 1" (the master), the normalizer
// marker's entry and each counted marker's entry in the order of counting
// (`entries`). Star keys are HIP numbers in decimal.
std::string match_record_text(const MatchRecord& record, const std::vector<MarkerMatch>& entries, const Map& map,
                              const SearchPattern& pattern);

// The same, with the entries counted again for the record's master and
// normalizer under `comparison`, the search that made the record.
std::string match_record_text(const MatchRecord& record, const MatchComparison& comparison);

// The debug line of one counted hit, ending in "\r\n"; stars are indices
// into the map's star list, `marker` a place in the search pattern.
std::string debug_line(const Map& map, const SearchPattern& pattern, std::size_t master, std::size_t normalizer,
                       std::size_t target, std::size_t marker, const Differences& differences);

}  // namespace orvane
