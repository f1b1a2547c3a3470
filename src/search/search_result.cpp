#include "search_result.h"

#include "common/error.h"
#include "search/geometry/pattern_geometry.h"
#include "search/specified/match_comparison.h"
#include "search/specified/match_text.h"
#include "search/specified/plain_match_search.h"
#include "settings.h"

#include <algorithm>
#include <numeric>

namespace orvane {
namespace {

constexpr const char* kDistanceSection = "----------Sorted by distance-deviation----------";
constexpr const char* kAngleSection = "----------Sorted by angle-deviation----------";
constexpr const char* kBothSection = "----------In both----------";

// The first 30 places of a stable sort by the sum: equal sums keep the
// order of the records. Sums are never NaN (a hit's differences are finite).
std::vector<std::size_t> ranking(const std::vector<MatchRecord>& records, double MatchRecord::*sum)
{
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::size_t kept = std::min(kRankingLength, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          const double sum_a = records[a].*sum;
                          const double sum_b = records[b].*sum;
                          return sum_a < sum_b || (sum_a == sum_b && a < b);
                      });
    order.resize(kept);
    return order;
}

// The star of every marker of the table: marker 1 the master, the others
// by their id through the search pattern.
std::vector<std::optional<std::uint32_t>> stars_of_markers(const SearchResult& result, const MatchRecord& record,
                                                           const std::vector<MarkerMatch>& entries)
{
    std::vector<std::optional<std::uint32_t>> stars(result.markers.size());
    const auto place_of_id = [&](const std::string& id) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < result.markers.size(); ++i) {
            if (result.markers[i].id == id) return i;
        }
        return std::nullopt;
    };
    if (!stars.empty()) stars[0] = record.master;
    if (const auto normalizer = place_of_id(result.pattern.ids.front())) stars[*normalizer] = record.normalizer;
    for (const MarkerMatch& entry : entries) {
        if (const auto marker = place_of_id(result.pattern.ids[entry.marker])) stars[*marker] = entry.star;
    }
    return stars;
}

// The fit of the markers that found a star to those stars' positions at the epoch.
std::optional<CandidateFit> fit_of(const SearchResult& result, const std::vector<std::optional<std::uint32_t>>& stars)
{
    std::vector<SkyPosition> sky;
    std::vector<CanvasPoint> canvas;
    for (std::size_t marker = 0; marker < stars.size(); ++marker) {
        if (!stars[marker]) continue;
        const Star& star = result.map->stars[*stars[marker]];
        sky.push_back({star.cal_ra, star.cal_de});
        canvas.push_back({double(result.markers[marker].x), double(result.markers[marker].y)});
    }
    return fit_candidate(sky, canvas);
}

void add_candidates(SearchResult& result)
{
    std::vector<std::size_t> places = result.by_distance;
    places.insert(places.end(), result.by_angle.begin(), result.by_angle.end());
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    const MatchComparison comparison(*result.map, result.pattern, result.settings.dist_dev, result.settings.ang_dev);
    PlainMatchSearch recount(comparison, false);
    for (const std::size_t place : places) {
        const MatchRecord& record = result.records[place];
        RankedCandidate candidate{place, recount.marker_entries(record.master, record.normalizer_place), {}, {}};
        candidate.stars = stars_of_markers(result, record, candidate.entries);
        candidate.fit = fit_of(result, candidate.stars);
        result.candidates.push_back(std::move(candidate));
    }
}

// The matcher's settings: the search's radius, threads and stop request; its
// anchors counted on after the masters, in the search's one count.
VerifiedSettings verified_settings(const SearchResult& result)
{
    const SearchSettings& settings = result.settings;
    VerifiedSettings verified{.radius_percent = *settings.radius_percent,
                              .threads = settings.threads,
                              .mirror = settings.mirror,
                              .cancelled = settings.cancelled};
    if (settings.progress) {
        const std::size_t masters = result.map->stars.size();
        verified.progress = [&settings, masters](std::size_t done, std::size_t total) {
            settings.progress(masters + done, masters + total);
        };
    }
    return verified;
}

}  // namespace

const RankedCandidate& SearchResult::candidate(std::size_t place) const
{
    const auto found = std::lower_bound(candidates.begin(), candidates.end(), place,
                                        [](const RankedCandidate& c, std::size_t p) { return c.place < p; });
    if (found == candidates.end() || found->place != place) {
        throw Error("record " + std::to_string(place) + " is in no ranking of the search");
    }
    return *found;
}

std::string SearchResult::record_text(std::size_t place) const
{
    return match_record_text(records.at(place), candidate(place).entries, *map, pattern);
}

SearchResult run_search(const MarkerTable& markers, std::shared_ptr<const Map> map, const SearchSettings& settings,
                        const std::function<void(const std::string&)>& write_debug)
{
    check_search_markers(markers);
    const MarkerValues distances = normalised_marker_distances(markers);
    const MarkerValues bearings = normalised_marker_bearings(markers, distances);
    return run_search(markers, SearchPattern::from_tables(distances, bearings), std::move(map), settings, write_debug);
}

SearchResult run_search(const MarkerTable& markers, SearchPattern pattern, std::shared_ptr<const Map> map,
                        const SearchSettings& settings, const std::function<void(const std::string&)>& write_debug)
{
    if (!map) throw Error("the search needs a star map");
    if (settings.radius_percent) checked_radius(*settings.radius_percent, "the match radius");
    SearchResult result{std::move(map), markers, std::move(pattern), settings, {}, {}, {}, {}, {}};
    result.records = find_matches(
        *result.map, result.pattern, settings, write_debug ? write_debug : [](const std::string&) {});
    result.by_distance = ranking(result.records, &MatchRecord::diff_d);
    result.by_angle = ranking(result.records, &MatchRecord::diff_a);
    add_candidates(result);
    if (settings.radius_percent) {
        result.verified = find_verified_matches(*result.map, result.markers, verified_settings(result));
    }
    // The hooks belong to the run; the result outlives the job they reach.
    result.settings.cancelled = {};
    result.settings.progress = {};
    return result;
}

void write_result_lines(const SearchResult& result, const std::function<void(const std::string&)>& write_line,
                        const std::function<void(const std::string&)>& echo)
{
    write_line(kDistanceSection);
    for (const std::size_t place : result.by_distance) {
        const std::string text = result.record_text(place);
        echo(text);
        write_line(text);
    }
    write_line(kAngleSection);
    for (const std::size_t place : result.by_angle) write_line(result.record_text(place));
    write_line(kBothSection);
    for (const std::size_t place : result.by_distance) {
        if (std::find(result.by_angle.begin(), result.by_angle.end(), place) != result.by_angle.end()) {
            write_line(result.record_text(place));
        }
    }
}

}  // namespace orvane
