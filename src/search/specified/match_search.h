#pragma once

#include "match_record.h"
#include "search/settings.h"
#include "search_pattern.h"
#include "starmap/map.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

enum class SearchMethod {
    Plain,  // the reference: every master, normalizer, target and marker, serially
    Fast,   // windows instead of every target, masters in parallel; the same output
};

struct SearchSettings {
    double dist_dev = kDefaultDistanceTolerance;  // distance tolerance, in units of normalised distance
    double ang_dev = kDefaultAngleTolerance;      // angle tolerance, degrees
    bool debug = false;                           // produce a debug line for every counted hit
    SearchMethod method = SearchMethod::Fast;
    unsigned threads = 0;  // for the fast method and the verified matcher; 0: std::thread::hardware_concurrency()
    // The verified matcher's radius, percent of the pattern's RMS radius;
    // none: the specified search alone, without the verified ranking.
    std::optional<double> radius_percent = kDefaultMatchRadiusPercent;
    // Polled before every master (plain) or small batch of masters (fast),
    // from the searching threads, and passed to the verified matcher: true
    // stops the search with Cancelled. Must be safe to call from several
    // threads at once.
    std::function<bool()> cancelled = {};
    // Told on the calling thread, in order, how many work units of the
    // search are done: first the masters of the map, then (with a radius)
    // the verified matcher's anchors, one count over both (see search_units).
    std::function<void(std::size_t done, std::size_t total)> progress = {};
    // The verified matcher also searches the pattern's mirror image
    // (VerifiedSettings::mirror); the specified search never does.
    bool mirror = false;
};

// The work units of a whole search of `map`: its masters, and its anchors
// again when the verified matcher runs (twice with the mirror image).
std::size_t search_units(const Map& map, const SearchSettings& settings);

// The first stage of the search and the completeness filter: every master
// of the map with every neighbour as normalizer; returns the records in
// which every compared marker found a star, in creation order (master in
// star-list order, then normalizer nearest first). With the debug flag the
// debug lines of every counted hit, complete record or not, are handed to
// `write_debug` in the order of the search, a piece at a time, on the
// calling thread. Both methods give the same records and the same text.
std::vector<MatchRecord> find_matches(const Map& map, const SearchPattern& pattern, const SearchSettings& settings,
                                      const std::function<void(const std::string&)>& write_debug);

}  // namespace orvane
