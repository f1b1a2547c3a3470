#pragma once

#include <cstdint>

namespace orvane {

// One counted hit: the marker (its place in the search pattern,
// 1 .. compared()) and the target star (an index into the map's star list).
struct MarkerMatch {
    std::uint32_t marker = 0;
    std::uint32_t star = 0;

    friend bool operator==(const MarkerMatch&, const MarkerMatch&) = default;
};

// One candidate star group: a master star and one of its neighbours as
// normalizer, the number of counted hits and the sums of the absolute
// differences, added in the order of counting. While `matches` is 0 the
// sums are the integer 0 of the record text.
//
// The record's marker entries (which star each marker found, in the order
// of counting) follow from the master and the normalizer; they are not
// stored, since a search may keep millions of records and writes at most
// 60 (see PlainMatchSearch::marker_entries).
struct MatchRecord {
    std::uint32_t master = 0;            // index into the map's star list
    std::uint32_t normalizer = 0;        // index into the map's star list
    std::uint32_t normalizer_place = 0;  // place of the normalizer in the master's neighbour row
    std::uint32_t matches = 0;
    double diff_d = 0;
    double diff_a = 0;

    friend bool operator==(const MatchRecord&, const MatchRecord&) = default;
};

}  // namespace orvane
