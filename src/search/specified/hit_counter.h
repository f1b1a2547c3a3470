#pragma once

#include "match_comparison.h"
#include "match_record.h"

#include <string>
#include <vector>

namespace orvane {

// What the search of some masters produces: their complete match records
// in creation order and, with the debug flag, the debug lines of every
// counted hit in the order of the search.
struct SearchOutput {
    std::vector<MatchRecord> records;
    std::string debug_text;
};

// Builds the match record of one master and normalizer pair from its hits:
// the first hit of each marker is counted (sums, entry, debug line), later
// hits of that marker change nothing. Both search methods count through it.
class HitCounter {
public:
    HitCounter(const MatchComparison& comparison, bool debug);

    void begin(std::size_t master, std::size_t normalizer);
    bool counted(std::size_t marker) const { return counted_[marker] != 0; }
    // Counts a hit of a marker not counted yet.
    void count(std::size_t marker, std::size_t target, const Differences& differences, std::string& debug_text);
    // Keeps the record in `out` if every compared marker has a star.
    void finish(SearchOutput& out);

    const MatchRecord& record() const { return record_; }
    // The counted hits of the current record, in the order of counting.
    const std::vector<MarkerMatch>& entries() const { return entries_; }

private:
    const MatchComparison& comparison_;
    bool debug_;
    MatchRecord record_;
    std::vector<MarkerMatch> entries_;
    std::vector<char> counted_;
};

}  // namespace orvane
