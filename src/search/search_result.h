#pragma once

#include "pattern/marker_table.h"
#include "search/geometry/candidate_fit.h"
#include "search/specified/match_record.h"
#include "search/specified/match_search.h"
#include "search/specified/search_pattern.h"
#include "search/verified/verified_matcher.h"
#include "starmap/map.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One ranked candidate: its record, the hits in the order they were counted
// (as its record text lists them), and the star each marker found.
struct RankedCandidate {
    std::size_t place = 0;  // in SearchResult::records
    std::vector<MarkerMatch> entries;
    // For each marker of the table, in table order, the index of its star in
    // the map's star list: marker 1 is the master, the normalizer marker the
    // normalizer. Markers on marker 1's own pixel are never searched for and
    // have none; neither has a marker the record did not count.
    std::vector<std::optional<std::uint32_t>> stars;
    // The similarity fit of the matched stars (at the epoch) to their
    // markers; none with fewer than three matched markers.
    std::optional<CandidateFit> fit;
};

// A whole search as data: what was searched, every complete record, both
// rankings and the stars of every ranked candidate, and the verified
// matcher's ranking. The result file, the echo and the later outputs are
// written from it; the result file, the echo and debug.txt from the
// specified search alone.
struct SearchResult {
    std::shared_ptr<const Map> map;
    MarkerTable markers;
    SearchPattern pattern;
    SearchSettings settings;
    std::vector<MatchRecord> records;         // complete records, in creation order
    std::vector<std::size_t> by_distance;     // places in `records`, at most 30, by Diff_d
    std::vector<std::size_t> by_angle;        // places in `records`, at most 30, by Diff_a
    std::vector<RankedCandidate> candidates;  // every place of either ranking once, in ascending order
    // The verified matcher's best candidates (a star for every marker, with
    // their fit) in rank order and how many it accepted over the whole map;
    // none when settings.radius_percent is none.
    std::optional<VerifiedMatches> verified;

    // The candidate of a ranked place; throws Error for a place no ranking holds.
    const RankedCandidate& candidate(std::size_t place) const;
    // The record text of a ranked place, as the result file writes it.
    std::string record_text(std::size_t place) const;
};

// The rankings keep this many records each.
inline constexpr std::size_t kRankingLength = 30;

// Runs the whole search: the pattern geometry of `markers` (refused with
// Error when unusable), the match search with the completeness filter, the
// two stable rankings cut to 30, and the stars and the fit of every ranked
// candidate (one fit for a candidate in both rankings); then, with a
// settings.radius_percent, the verified matcher with that radius and the
// search's threads. A radius the matcher does not take (checked_radius) is
// refused with Error before anything is searched.
// With settings.debug the debug text of every counted hit goes to
// `write_debug` in the order of the search. settings.cancelled stops the
// search and the matcher (Cancelled); settings.progress counts the masters,
// then the anchors (search_units in all). The result keeps neither hook.
SearchResult run_search(const MarkerTable& markers, std::shared_ptr<const Map> map, const SearchSettings& settings,
                        const std::function<void(const std::string&)>& write_debug = {});

// The same from a pattern geometry already made (the Astrolabe's tables).
SearchResult run_search(const MarkerTable& markers, SearchPattern pattern, std::shared_ptr<const Map> map,
                        const SearchSettings& settings, const std::function<void(const std::string&)>& write_debug);

// The result file's lines, in order: the three section lines and the
// record texts. `echo` receives each record text of the distance ranking
// just before it is written, as the result file has always been echoed.
void write_result_lines(const SearchResult& result, const std::function<void(const std::string&)>& write_line,
                        const std::function<void(const std::string&)>& echo);

}  // namespace orvane
