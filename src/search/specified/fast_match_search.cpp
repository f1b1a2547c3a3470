#include "fast_match_search.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvane {
namespace {

// Widens the angle window beyond the tolerance. A hit has
// |fl(fl(a_n - a_t) [+-360] - m)| < ang_dev, where the wrap by 360 is exact
// (Sterbenz) and each of the two other roundings errs by at most
// 2^-53 * 360 for angles in [-180, 180]; the window's centre and ends are
// computed with a few more such roundings. Their sum stays below 1e-12
// degrees, far inside this margin, so no hit falls outside the window.
constexpr double kAngleMargin = 1e-9;

// The first place in [first, last) where `holds` is true, for a predicate
// that is false and then true along the range.
template <typename Predicate>
std::size_t first_true(std::size_t first, std::size_t last, Predicate holds)
{
    while (first < last) {
        const std::size_t middle = first + (last - first) / 2;
        if (holds(middle)) {
            last = middle;
        } else {
            first = middle + 1;
        }
    }
    return first;
}

}  // namespace

FastMatchSearch::FastMatchSearch(const MatchComparison& comparison, bool debug)
    : comparison_(comparison),
      debug_(debug),
      plain_(comparison, debug),
      counter_(comparison, debug),
      angle_radius_(comparison.ang_dev() + kAngleMargin),
      // Two binary searches over the row: below this many angle candidates
      // testing them all is cheaper than finding the distance window.
      distance_search_cost_(2 * static_cast<std::size_t>(std::bit_width(comparison.map().row_size()))),
      pattern_suits_(std::all_of(comparison.pattern().angles.begin(), comparison.pattern().angles.end(),
                                 [](double angle) { return angle >= -180 && angle <= 180; }))
{
}

bool FastMatchSearch::rows_suit(std::size_t master) const
{
    const auto distances = comparison_.map().distances_of(master);
    for (std::size_t t = 0; t < distances.size(); ++t) {
        if (!std::isfinite(distances[t]) || !(distances[t] >= 0) || (t > 0 && !(distances[t] >= distances[t - 1]))) {
            return false;
        }
    }
    return std::all_of(comparison_.map().angles_of(master).begin(), comparison_.map().angles_of(master).end(),
                       [](double angle) { return angle >= -180 && angle <= 180; });
}

void FastMatchSearch::search_master(std::size_t master, SearchOutput& out)
{
    const Map& map = comparison_.map();
    const std::size_t row_size = map.row_size();
    const std::size_t compared = comparison_.pattern().compared();
    if (compared == 0) {
        // Nothing to compare: every record is complete as created.
        for (std::size_t normalizer = 0; normalizer < row_size; ++normalizer) {
            counter_.begin(master, normalizer);
            counter_.finish(out);
        }
        return;
    }
    if (!pattern_suits_ || !rows_suit(master)) {
        plain_.search_master(master, out);
        return;
    }
    angle_index_.build(map.angles_of(master));
    for (std::size_t normalizer = 0; normalizer < row_size; ++normalizer) {
        // A normalizer at distance 0 makes every normalised distance NaN or
        // infinite: no hit, no debug line, an incomplete record.
        if (map.distance(master, normalizer) == 0) continue;
        hits_.clear();
        bool complete = true;
        for (std::size_t marker = 1; marker <= compared; ++marker) {
            const std::size_t target = first_hit(master, normalizer, marker);
            if (target < row_size) {
                hits_.push_back({target, marker});
            } else {
                complete = false;
                if (!debug_) break;
            }
        }
        if (hits_.empty() || (!complete && !debug_)) continue;
        std::sort(hits_.begin(), hits_.end(), [](const Hit& a, const Hit& b) {
            return a.target != b.target ? a.target < b.target : a.marker < b.marker;
        });
        counter_.begin(master, normalizer);
        for (const Hit& hit : hits_) {
            counter_.count(hit.marker, hit.target, comparison_.differences(master, normalizer, hit.target, hit.marker),
                           out.debug_text);
        }
        counter_.finish(out);
    }
}

std::size_t FastMatchSearch::first_hit(std::size_t master, std::size_t normalizer, std::size_t marker) const
{
    const std::size_t row_size = comparison_.map().row_size();
    const double centre = comparison_.map().angle(master, normalizer) - comparison_.pattern().angles[marker];
    const AngleIndex::Window window = angle_index_.window(centre, angle_radius_);
    const std::size_t candidates = window.size();
    if (candidates > distance_search_cost_) {
        const std::size_t found = first_hit_in_distance_window(master, normalizer, marker, candidates);
        if (found <= row_size) return found;
    }
    std::size_t first = row_size;
    for (std::size_t run = 0; run < window.count; ++run) {
        for (const std::uint32_t target : window.runs[run]) {
            if (target < first && comparison_.is_hit(master, normalizer, target, marker)) first = target;
        }
    }
    return first;
}

// Returns the first hit in the distance window, row_size() when the window
// holds none, or more than row_size() when the window is not narrower than
// `candidates_to_beat` and the angle window should be scanned instead.
//
// With finite, non-negative, non-decreasing distances and a normalizer at a
// distance above 0, fl(d_t / d_n) never decreases along the row (division
// by a positive number and rounding are monotone), nor does its difference
// to the marker's distance: each bound is one binary search.
std::size_t FastMatchSearch::first_hit_in_distance_window(std::size_t master, std::size_t normalizer,
                                                          std::size_t marker, std::size_t candidates_to_beat) const
{
    const std::size_t row_size = comparison_.map().row_size();
    const double dev = comparison_.dist_dev();
    const auto difference = [&](std::size_t target) {
        return comparison_.distance_difference(master, normalizer, target, marker);
    };
    const std::size_t low = first_true(0, row_size, [&](std::size_t t) { return difference(t) > -dev; });
    const std::size_t high = first_true(low, row_size, [&](std::size_t t) { return !(difference(t) < dev); });
    if (high - low >= candidates_to_beat) return row_size + 1;
    for (std::size_t target = low; target < high; ++target) {
        if (comparison_.is_hit(master, normalizer, target, marker)) return target;
    }
    return row_size;
}

}  // namespace orvane
