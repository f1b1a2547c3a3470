#pragma once

#include "hit_counter.h"

#include <vector>

namespace orvane {

// The reference search: the plain loop over every normalizer, target and
// marker of a master, in the order that defines the result (normalizer
// nearest first, then target nearest first, then marker in table order).
// S x K x K x (M - 1) comparisons for a whole map.
class PlainMatchSearch {
public:
    PlainMatchSearch(const MatchComparison& comparison, bool debug);

    void search_master(std::size_t master, SearchOutput& out);

    // The marker entries of the record of one master and normalizer place,
    // in the order of counting (K x (M - 1) comparisons).
    std::vector<MarkerMatch> marker_entries(std::size_t master, std::size_t normalizer);

private:
    void count_hits(std::size_t master, std::size_t normalizer, std::string& debug_text);

    const MatchComparison& comparison_;
    HitCounter counter_;
};

}  // namespace orvane
