#pragma once

#include "group_acceptance.h"
#include "pattern/marker_table.h"
#include "search/geometry/candidate_fit.h"
#include "search/settings.h"
#include "search/verified/chance_count.h"
#include "starmap/map.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

// The fewest markers the matcher judges: a similarity fits any two points
// exactly, so a pattern of two has no verified candidate.
inline constexpr std::size_t kLeastVerifiedMarkers = 3;

// The contract's numbers: the candidates kept, and the stars a marker keeps
// nearest its prediction.
inline constexpr std::size_t kVerifiedCandidatesKept = 30;
inline constexpr std::size_t kVerifiedStarsPerMarker = 8;

// The pieces of the matcher, each in its own file of this folder:
// - matcher_pattern: the marker table as the matcher uses it;
// - candidate_lookup: the stars within a marker's reach, the nearest kept;
// - plane_fit: the running sums and partial fit of matched pairs;
// - pruning_bound: the group's plane and the radius the search prunes with;
// - scale_bound: the scale test, which needs no plane;
// - assignment_search: one pair's branch and bound;
// - group_acceptance and candidate_acceptance: the acceptance rule, and
//   the test of the assignment a pair offers;
// - best_list: the ranked best candidates;
// - verified_matcher.cpp: the driver (anchors, then pairs, then judge);
// - brute_force_matcher: the twin written from this contract alone.

// The fast matcher, or one of its twins (for tests and benchmarks). The
// plain twin finds the stars near a prediction by scanning every star of
// the map and the best assignment by its residual alone, where the fast one
// uses a spatial index on the unit sphere and prunes with the acceptance
// rule. The brute-force twin, written from this contract alone, scans every
// star and tries every assignment, with no cap on its work. All three give
// the same candidates wherever the cap on one pair's work cut no pair.
enum class VerifiedMethod { Fast, Plain, BruteForce };

struct VerifiedSettings {
    double radius_percent = kDefaultMatchRadiusPercent;
    unsigned threads = 0;  // 0: std::thread::hardware_concurrency()
    VerifiedMethod method = VerifiedMethod::Fast;
    // Also search the pattern reflected left to right (mirrored_markers),
    // for a figure painted as seen from the other side: see
    // find_verified_matches.
    bool mirror = false;
    // Polled before every anchor (on the worker threads, so it must be safe
    // to call from several at once): true stops the matcher with Cancelled.
    std::function<bool()> cancelled = {};
    // Told on the calling thread how many anchors of the map are done, in
    // order, as the work goes on.
    std::function<void(std::size_t done, std::size_t total)> progress = {};
};

// One accepted star group: a distinct star for every marker.
struct VerifiedCandidate {
    std::vector<std::uint32_t> stars;  // per marker in table order: index into the map's star list
    CandidateFit fit;                  // the results fit of these stars to the markers
    ChanceCount chance;                // how many such groups chance would give (see chance_count.h)
    // Found in the mirror image: `fit` is then the fit of the stars to the
    // reflected markers (mirrored_markers), so its similarity includes the
    // reflection. A reader draws such a star on the canvas through
    // fitted_sky_to_canvas(stars, markers, /*mirrored=*/true): the fit to
    // the markers reflected, then the same reflection, which puts the star
    // near its marker's own x, y. The residuals are the same either way.
    bool mirrored = false;
};

struct VerifiedMatches {
    std::size_t accepted = 0;  // candidates accepted over the whole map
    // Pairs whose branch and bound the cap on one pair's work ended early:
    // each may have missed its best assignment. 0 for the brute-force twin.
    std::size_t cut_pairs = 0;
    std::vector<VerifiedCandidate> best;  // the best 30, in rank order
};

// The verified matcher. For every star of the map as the anchor (marker 1)
// and every star of its neighbour row as the partner of marker 1's nearest
// marker off its pixel (the first in table order on a tie), the pair fixes
// a similarity from the canvas to the plane tangent to the sky at the
// anchor (north up, east to the left, as in the fit). Every other marker m
// is predicted through it; its candidates are the stars (other than the
// anchor and the partner) within its reach, r * (1 + d_m / d_1) pattern
// pixels scaled to the sky, where r is the radius in pixels, d_m marker m's
// distance from marker 1 and d_1 the normalizer's; each marker keeps the
// kVerifiedStarsPerMarker nearest its prediction (the lower star index
// first on a tie). A pair
// with no candidate for some marker gives nothing. Among the one-to-one
// assignments of candidates to markers, the one with the smallest
// least-squares similarity residual is chosen, with residuals on the plane
// tangent at the normalised sum of the directions of the anchor, the
// partner and the predictions (which the fit's plane differs from by a
// fraction of r); a pair where the anchor, the partner or a candidate lies
// 90 degrees or more from that plane's centre gives nothing. The chosen
// assignment is accepted by the acceptance rule of GroupAcceptance: the
// results fit (fit_candidate) fits it, every star lies less than
// kMaxGroupRadiusDeg (60 degrees) from the group's centre (the normalised
// sum of its stars' unit vectors), and every residual of the fit is at
// most r and less than half the distance from its marker to the marker
// nearest it.
//
// Each accepted candidate gets its chance count (chance_count, with the
// fit's largest residual). Ranked by its log10 E, then by the fit's
// rms_fraction, then by the stars' HIP numbers in marker order; the first
// kVerifiedCandidatesKept are kept. Positions are those at
// the map's epoch (cal_ra, cal_de).
//
// A pattern of fewer than kLeastVerifiedMarkers markers, or with two
// markers on one pixel (has_markers_on_one_pixel: no residual is less than
// half of a distance of 0), gives no candidate.
//
// The fast and the plain method stop each pass of one pair's branch and
// bound after 100,000 steps. The plain method then takes the best
// assignment found so far; the fast one, when its search among the
// assignments the acceptance rule leaves possible was stopped, searches
// for the best of all instead, and takes that. A pair whose deciding pass
// was stopped is counted in cut_pairs. Where no pair was cut, all methods
// give the same result.
//
// With settings.mirror, the markers reflected left to right
// (mirrored_markers) are searched the same way, by the same method, and
// their candidates (marked mirrored) are ranked with the others by the same
// key; where a mirrored and an unmirrored candidate have equal keys, the
// unmirrored one comes first. `accepted` and `cut_pairs` count both
// searches; progress runs over both, the unmirrored one first.
//
// Deterministic: any thread count gives the same result.
// Throws Error for a marker table the search refuses, Cancelled when
// settings.cancelled says so.
VerifiedMatches find_verified_matches(const Map& map, const MarkerTable& markers, const VerifiedSettings& settings);

}  // namespace orvane
