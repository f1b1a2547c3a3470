#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

// One counted hit of a match record: the marker (its place in the search
// pattern, 1 .. compared()) and the target star (an index into the map's
// star list).
struct MarkerMatch {
    std::uint32_t marker = 0;
    std::uint32_t star = 0;

    friend bool operator==(const MarkerMatch&, const MarkerMatch&) = default;
};

// One candidate star group: a master star and one of its neighbours as
// normalizer (indices into the map's star list), the number of counted hits,
// the sums of the absolute differences in the order of counting, and the
// hits in the order of counting. While `matches` is 0 the sums are the
// integer 0 of the record text and there are no marker entries.
struct MatchRecord {
    std::uint32_t master = 0;
    std::uint32_t normalizer = 0;
    int matches = 0;
    double diff_d = 0;
    double diff_a = 0;
    std::vector<MarkerMatch> markers;

    friend bool operator==(const MatchRecord&, const MatchRecord&) = default;
};

}  // namespace orvane
