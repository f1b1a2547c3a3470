#include "verified_matcher.h"

#include "best_list.h"
#include "brute_force_matcher.h"
#include "common/error.h"
#include "common/ordered_parallel.h"
#include "matcher_pattern.h"
#include "plane_fit.h"
#include "scale_bound.h"
#include "search/geometry/pattern_geometry.h"
#include "starmap/sky_cap_index.h"
#include "starmap/sky_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <set>
#include <thread>

namespace orvane {
namespace {

using namespace verified;

// Bounds on the work one pair can cause when a wide radius on a crowded map
// puts many stars within a marker's reach: each marker keeps the stars
// nearest its prediction, and the branch and bound ends after this many
// steps with the best assignment found so far. Both orders are fixed, so
// the outcome stays deterministic.
constexpr std::size_t kMaxCandidatesPerMarker = kVerifiedStarsPerMarker;
constexpr std::size_t kMaxAssignmentSteps = 100'000;
// A pair's first pass runs without the scale test (see scale_bound.h),
// which costs more than it saves on the pairs that end soon; one that takes
// more steps than this over the markers (a step weighs every open marker's
// stars) starts again with it.
constexpr std::size_t kMarkerStepsWithoutScaleTest = 1'600;
// The allowance, relative to the radius, for rounding: in the group
// plane's sums of the pruning radius, and between the quick residuals of
// may_be_accepted and the fit's own.
constexpr double kRoundingAllowance = 1e-6;
constexpr std::size_t kAnchorsPerTask = 32;
// A marker's stars are looked up in its anchor's grid (see gather_local)
// when its reach touches at most the area of this many of its squares (a
// column's width on a side), else in the index.
constexpr int kMostLocalCells = 25;
// The finest grid's edge in chord units (about 1.1 degrees): about the
// smallest reach of a marker on the tool's maps.
constexpr double kIndexCellSize = 0.02;

UnitVector unit_vector_of(const Star& star)
{
    return unit_vector({star.cal_ra, star.cal_de});
}

struct StarCandidate {
    double miss;  // squared distance from the prediction on the anchor's plane
    std::uint32_t star;
    PlanePoint image;    // on the plane of the assignment (see Matcher::judge_pair)
    double stretch = 0;  // of the scale test (see Matcher::start_scale_test)
};

// A function object, not a function: the sort inlines it.
constexpr auto nearer_first = [](const StarCandidate& a, const StarCandidate& b) {
    return a.miss < b.miss || (a.miss == b.miss && a.star < b.star);
};

class Matcher {
public:
    Matcher(const Map& map, const MarkerTable& markers, const VerifiedSettings& settings)
        : map_(map),
          markers_(markers),
          pattern_(matcher_pattern(markers, settings.radius_percent)),
          method_(settings.method)
    {
        vectors_.reserve(map.stars.size());
        for (const Star& star : map.stars) vectors_.push_back(unit_vector_of(star));
        if (method_ == VerifiedMethod::Fast) index_.emplace(vectors_, kIndexCellSize);
        // A cap of this angle holds about twice the stars a marker keeps
        // (n stars spread over the sphere put n * rho^2 / 4 in a small cap).
        first_look_angle_ =
            std::sqrt(8.0 * kMaxCandidatesPerMarker / static_cast<double>(std::max<std::size_t>(1, vectors_.size())));
    }

    BestList match_anchors(std::size_t first, std::size_t last, const std::function<bool()>& cancelled) const
    {
        BestList best;
        Scratch scratch(markers_.size(), vectors_.size());
        scratch.look_order = pattern_.order;
        for (std::size_t anchor = first; anchor < last; ++anchor) {
            if (cancelled && cancelled()) throw Cancelled("the search was stopped");
            const GroupProjection plane = GroupProjection::tangent_at_quickly(vectors_[anchor]);
            const auto partners = map_.neighbours_of(anchor);
            scratch.partner_images.clear();
            for (const std::uint32_t partner : partners) {
                scratch.partner_images.push_back(image_on(plane, vectors_[partner]));
            }
            if (index_) gather_local(anchor, plane, scratch);
            for (std::size_t i = 0; i < partners.size(); ++i) {
                match_pair(static_cast<std::uint32_t>(anchor), partners[i], scratch.partner_images[i], plane, scratch,
                           best);
            }
        }
        return best;
    }

private:
    // The passes of one pair's branch and bound. The fast matcher finds the
    // best assignment among those the acceptance rule leaves possible
    // (Acceptable), then asks whether any assignment at all fits better
    // (Better). The plain twin finds the best of all assignments (Every).
    enum class Pass { Acceptable, Better, Every };

    struct LocalStar {
        std::uint32_t star;
        PlanePoint image;
    };

    // The images on an anchor's plane of the stars a pair of that anchor
    // may take (see gather_local), in a grid of columns about as many as
    // the square root of the stars, each cut into kRowsPerColumn times as
    // many cells: the cells of a column follow each other in `stars`, so a
    // lookup visits one contiguous run per column its reach touches, and
    // the fine rows keep that run close to the reach.
    struct LocalGrid {
        static constexpr int kRowsPerColumn = 4;
        double half_width = 0;        // the grid spans [-half_width, half_width] in x and y
        double columns_per_unit = 1;  // the inverse of a column's width: a product, where a quotient is slow
        double rows_per_unit = 1;
        // The radius of a circle expected to hold twice the stars a marker
        // keeps, at the grid's mean density.
        double first_look_radius = 0;
        int columns = 1;
        int rows = 1;
        std::vector<std::uint32_t> cell_start;  // columns * rows + 1 offsets into stars
        std::vector<LocalStar> stars;           // grouped by cell, column by column
        std::vector<LocalStar> unsorted;        // scratch of gather_local, kept to reuse its memory
        std::vector<std::uint32_t> cell_of_star;

        int column_of(double x) const { return clamped_cell((x + half_width) * columns_per_unit, columns); }
        int row_of(double y) const { return clamped_cell((y + half_width) * rows_per_unit, rows); }
    };

    // Places in a marker's candidate list, with how much each would add to
    // the squares of the fit that admitted it (see Extension::growth).
    struct Domain {
        std::uint8_t size = 0;
        std::array<std::uint8_t, kMaxCandidatesPerMarker> places{};
        std::array<double, kMaxCandidatesPerMarker> growth{};
        // With the scale test: the scales that each candidate's spacings
        // from the stars assigned above leave, within the node's.
        std::array<ScaleRange, kMaxCandidatesPerMarker> scales{};
    };

    // What a marker's admissible free stars at a node tell the bound.
    struct Admissible {
        int count = 0;
        double least_miss = std::numeric_limits<double>::infinity();
        double most_leverage = 0;
    };

    // The least sum of squares that an assignment below a node can end
    // with, from the open markers' admissible stars. Adding pairs P at once
    // raises the sum by at least sum |miss|^2 / (1 + sum h) over P; adding
    // pairs never lowers it, so a part of the open markers already bounds
    // it.
    struct NodeBound {
        double squared_residual = 0;  // of the node's fit
        double least_misses = 0;
        double most_leverage = 0;

        // Takes a marker's admissible stars in; false when it has none.
        bool take(const Admissible& stars)
        {
            if (stars.count == 0) return false;
            least_misses += stars.least_miss;
            most_leverage += stars.most_leverage;
            return true;
        }

        double least_final() const { return squared_residual + least_misses / (1 + most_leverage); }

        // Takes a marker's admissible stars in; false when it has none or
        // when the bound passes `most_squares`.
        bool admits(const Admissible& stars, double most_squares)
        {
            return take(stars) && !(least_final() > most_squares);
        }
    };

    // A node one below the root: the first marker whose stars are collected
    // given one of them.
    struct FirstChoice {
        PartialFit fit;
        std::uint32_t star;
        NodeBound bound;
    };

    // Whether the nodes below the root are worth bounding before every
    // marker's stars are in. They are where most pairs are refused on a
    // sparse map; on a crowded one most pairs pass them, and the branch and
    // bound would bound them again. So they are looked at while they
    // refuse at least a third of the pairs they see, and on every 16th
    // pair otherwise, to notice a change. Either way the outcome is the
    // same.
    struct BelowRootRecord {
        std::size_t pairs = 0;
        std::size_t looked = 0;
        std::size_t refused = 0;

        bool worth_a_look()
        {
            const bool look = 3 * refused >= looked || ++pairs % 16 == 0;
            looked += look;
            return look;
        }
    };

    struct Scratch {
        std::vector<char> in_use;  // per star: assigned to a marker other than 1 and the normalizer
        LocalGrid local;           // of the current anchor
        Scratch(std::size_t markers, std::size_t stars)
            : in_use(stars),
              candidates(markers),
              chosen(markers),
              image(markers),
              best(markers),
              open(markers),
              domains(markers * markers),
              predicted(markers),
              tan_extent(markers),
              farthest_chord(markers),
              stretch(markers),
              scales(markers + 1)
        {
        }
        std::vector<std::vector<StarCandidate>> candidates;  // per marker (table order)
        // The markers in the order the existence test asks for them and a
        // pair's stars are collected: a marker that had no star, or whose
        // stars ended the pair, moves one place forward, so that the order
        // learns which markers an anchor's pairs tend to miss; each pair
        // that is judged puts the farthest marker first (see judge_pair).
        std::vector<std::size_t> look_order;
        std::vector<std::uint32_t> nearby;
        // Places in local.stars and misses of a lookup's stars, as many as
        // the grid holds, so that a lookup writes them without a check.
        std::vector<std::uint32_t> hits;
        std::vector<double> hit_misses;
        std::vector<std::optional<PlanePoint>> partner_images;  // of the current anchor's partners, in row order
        std::vector<std::uint32_t> chosen;                      // per marker, during the branch and bound
        std::vector<PlanePoint> image;                          // per marker: the chosen star's image
        std::vector<PlanePoint> fitted_images;                  // of accepted(): on the plane of the fit
        std::vector<std::uint32_t> best;
        Pass pass = Pass::Acceptable;
        double best_residual = 0;
        bool found = false;
        bool beaten = false;
        std::size_t steps = 0;
        std::size_t step_limit = kMaxAssignmentSteps;  // of the current pass
        std::size_t likeliest_empty = 0;               // a marker (see next_marker)
        std::vector<char> open;                        // per marker (table order): not yet assigned
        std::vector<std::size_t> assigned;             // markers assigned so far, in order
        // Per depth of the branch and bound and per marker: the candidates
        // still admissible there (a candidate refused at a node is refused
        // for every assignment below it).
        std::vector<Domain> domains;
        std::vector<FirstChoice> first_choices;  // of the current pair, those still possible
        BelowRootRecord below_root;
        // Per marker (table order), of the current pair: the predicted
        // direction; the tangent of the widest angle from the group's centre
        // at which its stars may lie; the longest chord from the prediction
        // to one of them. Known from the prediction and the reach until the
        // marker's stars are collected, then from them.
        std::vector<UnitVector> predicted;
        std::vector<double> tan_extent;
        std::vector<double> farthest_chord;
        double anchor_extent = 0;  // the tangent for the anchor and the partner
        double sum_length = 0;     // of the directions of the anchor, the partner and the predictions
        double apart = 0;          // the anchor and the partner on the group's plane
        // The current pair's pruning radius (see bound_pruning_radius), and the
        // most squares an accepted candidate's fit can have on the group's
        // plane: that radius squared at each marker.
        double pruning_radius = 0;
        double most_squares = 0;
        // The scale test (see scale_bound.h), when the current pass uses it.
        bool scale_test = false;
        std::vector<double> stretch;  // per marker (table order): of its assigned star
        // Per depth of the branch and bound: the scales an accepted fit of
        // an assignment below can have.
        std::vector<ScaleRange> scales;

        Domain& domain(std::size_t depth, std::size_t marker) { return domains[depth * candidates.size() + marker]; }
    };

    void match_pair(std::uint32_t anchor, std::uint32_t partner, const std::optional<PlanePoint>& partner_image,
                    const GroupProjection& plane, Scratch& scratch, BestList& best) const
    {
        if (!partner_image) return;
        const PlanePoint partner_at = *partner_image;
        const double partner_distance = std::sqrt(std::norm(partner_at));  // std::abs would call hypot
        if (!(partner_distance > 0)) return;
        // Most pairs have no star for some marker: that is asked first,
        // and each lookup then stops at its first star.
        if (index_) {
            std::vector<std::size_t>& order = scratch.look_order;
            for (std::size_t i = 0; i < order.size(); ++i) {
                if (!may_have_star(scratch.local, pattern_.prediction(partner_at, order[i]),
                                   pattern_.reach(partner_distance, order[i]), anchor, partner)) {
                    if (i > 0) std::swap(order[i - 1], order[i]);
                    return;
                }
            }
        }
        judge_pair(anchor, partner, partner_at, partner_distance, plane, scratch, best);
    }

    // A pair that may have a star for every marker: its best assignment,
    // offered when the fit accepts it.
    void judge_pair(std::uint32_t anchor, std::uint32_t partner, PlanePoint partner_at, double partner_distance,
                    const GroupProjection& plane, Scratch& scratch, BestList& best) const
    {
        // The assignment is judged as the fit will judge it: on the plane
        // at the group's centroid, here that of the predicted positions.
        // The matched stars' centroid lies near it; the pruning radius
        // allows for the difference, which on a pattern spanning much of
        // the sky can be many times the radius (see bound_pruning_radius).
        // (The plane at the anchor would distort a large pattern far more.)
        const std::optional<GroupProjection> group_plane =
            plane_of_predictions(plane, partner_at, partner_distance, anchor, partner, scratch);
        if (!group_plane) return;
        const std::optional<PlanePoint> anchor_image = image_on(*group_plane, vectors_[anchor]);
        const std::optional<PlanePoint> partner_on_group = image_on(*group_plane, vectors_[partner]);
        if (!anchor_image || !partner_on_group) return;
        scratch.apart = std::sqrt(std::norm(*partner_on_group - *anchor_image));
        scratch.anchor_extent = std::sqrt(std::max(std::norm(*anchor_image), std::norm(*partner_on_group)));
        scratch.chosen[0] = anchor;
        scratch.chosen[pattern_.normalizer] = partner;
        scratch.image[0] = *anchor_image;
        scratch.image[pattern_.normalizer] = *partner_on_group;
        const PairSums sums = PairSums{}
                                  .with(*anchor_image, pattern_.offsets[0])
                                  .with(*partner_on_group, pattern_.offsets[pattern_.normalizer]);
        const bool fast = method_ == VerifiedMethod::Fast;
        // The root of the branch and bound, bounded marker by marker as
        // their stars come in (in the existence test's order): many pairs
        // that reach this far are refused by the first markers' stars, and
        // the others' need not be collected then.
        const PartialFit root(sums);
        scratch.pass = Pass::Acceptable;
        scratch.found = false;
        scratch.scale_test = false;
        NodeBound root_bound{root.squared_residual()};
        bool below_root = fast && scratch.below_root.worth_a_look();
        // The farthest marker's stars come first: a star there fixes the
        // fit's scale and turn best, so the nodes below the root are most
        // telling when they assign it. It stays first for the existence
        // test too, until pairs that miss other markers move it back.
        std::vector<std::size_t>& order = scratch.look_order;
        std::swap(order.front(), *std::find(order.begin(), order.end(), pattern_.order.back()));
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::size_t marker = order[i];
            if (!take_candidates(marker, partner_at, partner_distance, anchor, partner, plane, *group_plane, scratch) ||
                (fast && !bounds_admit(root, sums, root_bound, marker, i == 0, below_root, scratch))) {
                if (i > 0) std::swap(order[i - 1], order[i]);
                return;
            }
        }
        // The best assignment the acceptance rule leaves possible; it is
        // the pair's candidate when the fit accepts it and no assignment at
        // all fits better (then the pair's optimum is one the rule refuses).
        scratch.assigned.clear();
        for (const std::size_t marker : pattern_.order) scratch.open[marker] = true;
        // A pass cut short by the step cap may have missed the optimum, or
        // a better assignment than the one found: the pair is counted.
        bool cut = false;
        const auto count_if_cut = [&] { best.cut_pairs += cut; };
        const Found found = first_pass(sums, scratch, cut);
        if (found == Found::Nothing) return count_if_cut();
        std::optional<RankedEntry> entry = accepted(scratch.best, scratch.fitted_images);
        if (!entry) return count_if_cut();
        if (found == Found::BestAcceptable && !cut) {
            const bool beaten = search(Pass::Better, sums, scratch, false, kMaxAssignmentSteps);
            cut = scratch.steps > kMaxAssignmentSteps;
            if (beaten) return count_if_cut();
        }
        count_if_cut();
        best.offer(std::move(*entry));
    }

    // What a pair's first pass found: the assignment of least residual,
    // or the best of those the acceptance rule leaves possible, which is
    // the pair's candidate only if no assignment at all fits better.
    enum class Found { Nothing, Optimum, BestAcceptable };

    // The first pass of a pair's branch and bound: for the plain twin the
    // search for the optimum; for the fast matcher the search among the
    // assignments the acceptance rule leaves possible, with the scale test
    // once the pass takes long, and the search for the optimum when even
    // that runs into the step cap (proving that no assignment is
    // acceptable can take longer than finding the best of all). `cut` tells
    // whether the step cap ended the pass.
    Found first_pass(const PairSums& sums, Scratch& scratch, bool& cut) const
    {
        const auto optimum = [&] {
            const bool found = search(Pass::Every, sums, scratch, false, kMaxAssignmentSteps);
            cut = scratch.steps > kMaxAssignmentSteps;
            return found ? Found::Optimum : Found::Nothing;
        };
        if (method_ != VerifiedMethod::Fast) return optimum();
        const std::size_t probe = std::max<std::size_t>(8, kMarkerStepsWithoutScaleTest / markers_.size());
        bool found = search(Pass::Acceptable, sums, scratch, false, probe);
        if (scratch.steps > probe) {
            if (!start_scale_test(scratch)) return Found::Nothing;
            found = search(Pass::Acceptable, sums, scratch, true, kMaxAssignmentSteps);
            if (scratch.steps > kMaxAssignmentSteps) return optimum();
        } else if (!std::isfinite(scratch.pruning_radius)) {
            // Without a pruning radius or the scale test the pass was the
            // search for the optimum.
            return found ? Found::Optimum : Found::Nothing;
        }
        return found ? Found::BestAcceptable : Found::Nothing;
    }

    // Whether the bounds of the branch and bound's first two levels leave
    // a pair possible once `marker`'s stars are in: the root's, and with
    // `below_root`, for each admissible star of the first marker collected,
    // that of the node which assigns it.
    bool bounds_admit(const PartialFit& root, const PairSums& sums, NodeBound& root_bound, std::size_t marker,
                      bool first, bool& below_root, Scratch& scratch) const
    {
        if (!root_bound.admits(admissible(root, marker, 0, scratch), scratch.most_squares)) return false;
        // Without a pruning radius the nodes below the root would refuse
        // nothing that the branch and bound does not.
        if (first && !std::isfinite(scratch.pruning_radius)) below_root = false;
        if (!below_root) return true;
        std::vector<FirstChoice>& choices = scratch.first_choices;
        if (first) {
            choices.clear();
            const Domain& stars = scratch.domain(1, marker);
            for (std::size_t i = 0; i < stars.size; ++i) {
                const StarCandidate& candidate = scratch.candidates[marker][stars.places[i]];
                const PartialFit fit(sums.with(candidate.image, pattern_.offsets[marker]));
                choices.push_back({fit, candidate.star, {fit.squared_residual()}});
            }
            return true;
        }
        std::size_t kept = 0;
        for (FirstChoice& choice : choices) {
            scratch.in_use[choice.star] = true;
            const bool possible = choice.bound.admits(admissible(choice.fit, marker, 1, scratch), scratch.most_squares);
            scratch.in_use[choice.star] = false;
            if (possible) choices[kept++] = choice;
        }
        choices.erase(choices.begin() + static_cast<std::ptrdiff_t>(kept), choices.end());
        scratch.below_root.refused += kept == 0;
        return kept > 0;
    }

    // A marker's candidates: the stars within its reach on the anchor's
    // plane, the nearest kept, with their images on the group's plane;
    // false when it has none, or one too far from the group to have an
    // image. What they tell of the pruning radius is taken in.
    bool take_candidates(std::size_t marker, PlanePoint partner_at, double partner_distance, std::uint32_t anchor,
                         std::uint32_t partner, const GroupProjection& plane, const GroupProjection& group_plane,
                         Scratch& scratch) const
    {
        std::vector<StarCandidate>& candidates = scratch.candidates[marker];
        find_candidates(plane, pattern_.prediction(partner_at, marker), pattern_.reach(partner_distance, marker),
                        anchor, partner, scratch, candidates);
        if (candidates.empty()) return false;
        keep_nearest(candidates);
        double widest = 0;
        double farthest = 0;
        for (StarCandidate& candidate : candidates) {
            const std::optional<PlanePoint> image = image_on(group_plane, vectors_[candidate.star]);
            if (!image) return false;
            candidate.image = *image;
            widest = std::max(widest, std::norm(*image));
            farthest = std::max(farthest, chord_squared(vectors_[candidate.star], scratch.predicted[marker]));
        }
        scratch.tan_extent[marker] = std::sqrt(widest);
        scratch.farthest_chord[marker] = std::sqrt(farthest);
        bound_pruning_radius(scratch);
        Domain& all = scratch.domain(0, marker);
        all.size = static_cast<std::uint8_t>(candidates.size());
        for (std::uint8_t i = 0; i < all.size; ++i) all.places[i] = i;
        return true;
    }

    // Runs one pass of the branch and bound, with or without the scale
    // test, for at most `step_limit` steps; whether it found an assignment
    // (in the second pass: a better one).
    bool search(Pass pass, const PairSums& sums, Scratch& scratch, bool scale_test, std::size_t step_limit) const
    {
        scratch.pass = pass;
        scratch.found = pass == Pass::Better;  // the second pass is bounded by the first's best
        scratch.beaten = false;
        scratch.steps = 0;
        scratch.step_limit = step_limit;
        scratch.scale_test = scale_test;
        assign(sums, scratch);
        return pass == Pass::Better ? scratch.beaten : scratch.found;
    }

    // The plane at the normalised mean of the anchor, the partner and the
    // predicted positions of the other markers; nothing when the mean has
    // no direction. Leaves in `scratch` what bounds the pair's pruning
    // radius before any star is collected: a marker's star lies within its
    // reach on the anchor's plane of its prediction, so within that angle
    // on the sky (the projection never shrinks lengths) and that chord.
    std::optional<GroupProjection> plane_of_predictions(const GroupProjection& anchor_plane, PlanePoint partner_at,
                                                        double partner_distance, std::uint32_t anchor,
                                                        std::uint32_t partner, Scratch& scratch) const
    {
        UnitVector sum = vectors_[anchor];
        add_to(sum, vectors_[partner]);
        for (const std::size_t marker : pattern_.order) {
            scratch.predicted[marker] = direction_on(anchor_plane, pattern_.prediction(partner_at, marker));
            add_to(sum, scratch.predicted[marker]);
        }
        const double length = normalise(sum);
        if (!(length > 0)) return std::nullopt;
        scratch.sum_length = length;
        for (const std::size_t marker : pattern_.order) {
            const double reach = pattern_.reach(partner_distance, marker);
            scratch.tan_extent[marker] = tan_of_sum_at_most(dot(scratch.predicted[marker], sum), reach);
            scratch.farthest_chord[marker] = reach;
        }
        return GroupProjection::tangent_at_quickly(sum);
    }

    // An upper bound on tan(a + b) for the angle a of cosine `cos_a` and
    // an angle b of at most `b_at_most`, found without trigonometry (sin b
    // <= b and cos b >= 1 - b^2 / 2); infinite at or beyond a right angle.
    static double tan_of_sum_at_most(double cos_a, double b_at_most)
    {
        constexpr double kInfinite = std::numeric_limits<double>::infinity();
        const double b_room = 1 - b_at_most * b_at_most / 2;
        if (!(cos_a > 0) || !(b_room > 0)) return kInfinite;
        const double tan_a = std::sqrt(std::max(0.0, 1 - cos_a * cos_a)) / cos_a;
        const double tan_b = b_at_most / b_room;
        const double room = 1 - tan_a * tan_b;
        return room > 0 ? (tan_a + tan_b) / room : kInfinite;
    }

    // The radius the branch and bound prunes with on the group's plane, in
    // canvas pixels, from what `scratch` knows of the pair's stars. An
    // accepted candidate's fit, on the plane at its stars' centroid,
    // leaves every residual at most r. Carried onto the group's plane by a
    // similarity, the stars' images move by at most the reprojection's
    // deviation (see reprojection_deviation), so some similarity there
    // leaves every residual at most r plus that deviation at the fit's
    // scale. The stars' centroid lies within the angle whose sine is the
    // sum of the stars' chords from their predictions over the length of
    // the summed directions; the fit's scale is bounded by the anchor and
    // the partner, whose residuals are at most r.
    // Infinite (nothing pruned by the acceptance rule) when no bound
    // follows.
    void bound_pruning_radius(Scratch& scratch) const
    {
        double tan_extent = scratch.anchor_extent;
        double chords = 0;
        for (const std::size_t marker : pattern_.order) {
            tan_extent = std::max(tan_extent, scratch.tan_extent[marker]);
            chords += scratch.farthest_chord[marker];
        }
        const double deviation = reprojection_deviation(tan_extent, chords / scratch.sum_length);
        const double r = pattern_.radius_px;
        const double apart_at_least = scratch.apart - 2 * deviation;
        double radius = std::numeric_limits<double>::infinity();
        if (std::isfinite(deviation) && apart_at_least > 0) {
            const double most_scale = (std::abs(pattern_.offsets[pattern_.normalizer]) + 2 * r) / apart_at_least;
            radius = (r + most_scale * deviation) * (1 + kRoundingAllowance);
        }
        scratch.pruning_radius = radius;
        scratch.most_squares = static_cast<double>(markers_.size()) * radius * radius;
    }

    // Readies the scale test (see scale_bound.h) for the current pair once
    // every marker's stars are in: each star's stretch, and the scales
    // that the anchor and the partner leave, at the root and for each
    // candidate; false when they leave none.
    bool start_scale_test(Scratch& scratch) const
    {
        // The fit's centre lies within this angle of the group's (see
        // bound_pruning_radius).
        double chords = 0;
        for (const std::size_t marker : pattern_.order) chords += scratch.farthest_chord[marker];
        const double ratio = chords / scratch.sum_length;
        const double offset = ratio < 1 ? std::asin(ratio) : std::numbers::pi / 2;
        const auto stretch_of = [&](PlanePoint image) {
            return std::min(stretch_at(std::sqrt(std::norm(image)), offset, kRoundingAllowance), group_stretch_);
        };
        const std::size_t partner = pattern_.normalizer;
        scratch.stretch[0] = stretch_of(scratch.image[0]);
        scratch.stretch[partner] = stretch_of(scratch.image[partner]);
        scratch.scales[0] = scales_with(partner, scratch.chosen[partner], scratch.stretch[partner], 0, {}, scratch);
        if (scratch.scales[0].empty()) return false;
        for (const std::size_t marker : pattern_.order) {
            Domain& all = scratch.domain(0, marker);
            for (std::size_t i = 0; i < all.size; ++i) {
                StarCandidate& candidate = scratch.candidates[marker][all.places[i]];
                candidate.stretch = stretch_of(candidate.image);
                const ScaleRange scales = scales_with(marker, candidate.star, candidate.stretch, 0, {}, scratch);
                all.scales[i] = scales_with(marker, candidate.star, candidate.stretch, partner, scales, scratch);
            }
        }
        return true;
    }

    // The scales an accepted fit can have when `marker` takes `candidate`
    // below the node at `depth`: `known`, those its spacings from the stars
    // assigned above the node leave, within the node's, narrowed by its
    // spacing from the star the node assigned.
    ScaleRange scales_below(std::size_t marker, const StarCandidate& candidate, ScaleRange known, std::size_t depth,
                            const Scratch& scratch) const
    {
        const ScaleRange scales = known.within(scratch.scales[depth]);
        if (depth == 0 || scales.empty()) return scales;
        return scales_with(marker, candidate.star, candidate.stretch, scratch.assigned[depth - 1], scales, scratch);
    }

    // `scales` narrowed by the spacing of `star` (of that stretch) for
    // `marker` from the star assigned to `other`.
    ScaleRange scales_with(std::size_t marker, std::uint32_t star, double stretch, std::size_t other, ScaleRange scales,
                           const Scratch& scratch) const
    {
        const double slack = widened_limit(marker) + widened_limit(other);
        const double chord = std::sqrt(chord_squared(vectors_[star], vectors_[scratch.chosen[other]]));
        return narrowed(scales, pattern_.spacing(marker, other), chord, std::max(stretch, scratch.stretch[other]),
                        slack);
    }

    // The most a marker's residual may be, widened for the rounding that
    // separates the matcher's arithmetic from the fit's.
    double widened_limit(std::size_t marker) const
    {
        return pattern_.residual_limit_px[marker] * (1 + kRoundingAllowance) +
               kRoundingAllowance * pattern_.rms_radius_px;
    }

    // Every star whose image on the anchor's plane may lie within reach of
    // a prediction of some pair of this anchor, in a grid: the images are
    // made once per anchor instead of once per pair. No prediction of a
    // pair lies further from the anchor than the partner's image scaled by
    // extent_px, so no candidate's image does either.
    void gather_local(std::size_t anchor, const GroupProjection& plane, Scratch& scratch) const
    {
        LocalGrid& local = scratch.local;
        std::vector<std::uint32_t>& nearby = scratch.nearby;
        double farthest = 0;
        for (const std::optional<PlanePoint>& image : scratch.partner_images) {
            if (image) farthest = std::max(farthest, std::norm(*image));
        }
        const double limit = std::sqrt(farthest) / std::abs(pattern_.offsets[pattern_.normalizer]) * pattern_.extent_px;
        const double angle = std::min(widened(std::atan(limit)), std::numbers::pi / 2);
        nearby.clear();
        index_->collect(vectors_[anchor], 2 * std::sin(angle / 2), nearby);
        local.unsorted.clear();
        const double kept = limit * limit * (1 + kRelativeAllowance);
        for (const std::uint32_t star : nearby) {
            const std::optional<PlanePoint> image = image_on(plane, vectors_[star]);
            if (image && std::norm(*image) <= kept) local.unsorted.push_back({star, *image});
        }
        local.half_width = widened(limit);
        local.columns = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(local.unsorted.size()))), 1, 256);
        local.rows = LocalGrid::kRowsPerColumn * local.columns;
        local.first_look_radius =
            2 * local.half_width *
            std::sqrt(2.0 * kMaxCandidatesPerMarker /
                      (std::numbers::pi * std::max(1.0, static_cast<double>(local.unsorted.size()))));
        local.columns_per_unit = local.columns / (2 * local.half_width);
        local.rows_per_unit = local.rows / (2 * local.half_width);
        const std::size_t cells = std::size_t(local.columns) * local.rows;
        local.cell_start.assign(cells + 1, 0);
        local.cell_of_star.clear();
        for (const LocalStar& star : local.unsorted) {
            const auto cell = static_cast<std::uint32_t>(local.column_of(star.image.real()) * local.rows +
                                                         local.row_of(star.image.imag()));
            local.cell_of_star.push_back(cell);
            ++local.cell_start[cell + 1];
        }
        for (std::size_t c = 0; c < cells; ++c) local.cell_start[c + 1] += local.cell_start[c];
        local.stars.resize(local.unsorted.size());
        if (scratch.hits.size() < local.stars.size()) {
            scratch.hits.resize(local.stars.size());
            scratch.hit_misses.resize(local.stars.size());
        }
        std::vector<std::uint32_t>& fill = nearby;  // reused as the running offsets
        fill.assign(local.cell_start.begin(), local.cell_start.end() - 1);
        for (std::size_t i = 0; i < local.unsorted.size(); ++i)
            local.stars[fill[local.cell_of_star[i]]++] = local.unsorted[i];
    }

    // The stars other than the anchor and the partner whose image lies
    // within `reach` of `prediction`, in no order; keep_nearest then keeps
    // the kMaxCandidatesPerMarker nearest.
    void find_candidates(const GroupProjection& plane, PlanePoint prediction, double reach, std::uint32_t anchor,
                         std::uint32_t partner, Scratch& scratch, std::vector<StarCandidate>& out) const
    {
        if (!index_) {
            out.clear();
            for (std::uint32_t star = 0; star < vectors_.size(); ++star) {
                consider(star, plane, prediction, reach, anchor, partner, out);
            }
        } else if (!look_up_locally(scratch, prediction, reach, anchor, partner, out)) {
            // A wide reach holds far more stars than are kept. The first
            // circle is expected to hold about twice as many.
            const UnitVector centre = direction_on(plane, prediction);
            const double stretch = 1 + std::norm(prediction);  // of the plane about the prediction
            in_growing_circles(first_look_angle_ * stretch, reach, out, [&](double radius) {
                out.clear();
                scratch.nearby.clear();
                index_->collect(centre, cap_chord(radius, std::abs(prediction)), scratch.nearby);
                for (const std::uint32_t star : scratch.nearby) {
                    consider(star, plane, prediction, radius, anchor, partner, out);
                }
                return true;
            });
        }
    }

    // Looks for a marker's stars in circles of growing radius about its
    // prediction, from `first` and doubling up to `reach`, until one holds
    // kMaxCandidatesPerMarker: the nearest ones are then among them, and no
    // star further out is needed. scan(radius) puts the stars within the
    // radius in `out`, or returns false when it cannot, which ends the look
    // with false.
    static bool in_growing_circles(double first, double reach, const std::vector<StarCandidate>& out, auto scan)
    {
        for (double radius = std::min(reach, first);; radius = std::min(reach, 2 * radius)) {
            if (!scan(radius)) return false;
            if (out.size() >= kMaxCandidatesPerMarker || radius >= reach) return true;
        }
    }

    // The kMaxCandidatesPerMarker nearest of a marker's stars, nearest first.
    static void keep_nearest(std::vector<StarCandidate>& out)
    {
        if (out.size() <= 2 * kMaxCandidatesPerMarker) {
            std::sort(out.begin(), out.end(), nearer_first);  // by insertion, on so few
        } else {
            std::partial_sort(out.begin(), out.begin() + kMaxCandidatesPerMarker, out.end(), nearer_first);
        }
        out.resize(std::min(out.size(), kMaxCandidatesPerMarker));
    }

    // The grid's cells that hold every image within `reach` of
    // `prediction`: columns x_low to x_high, in each the rows y_low to
    // y_high (one run of `stars`). Nothing when they are too many to be
    // worth it.
    struct CellRange {
        int x_low, x_high, y_low, y_high;
    };

    static std::optional<CellRange> cells_within(const LocalGrid& local, PlanePoint prediction, double reach)
    {
        const CellRange range{local.column_of(prediction.real() - reach), local.column_of(prediction.real() + reach),
                              local.row_of(prediction.imag() - reach), local.row_of(prediction.imag() + reach)};
        const int cells = (range.x_high - range.x_low + 1) * (range.y_high - range.y_low + 1);
        if (cells > kMostLocalCells * LocalGrid::kRowsPerColumn) return std::nullopt;
        return range;
    }

    // Whether a star of a pair's lookup counts: within reach, and neither
    // the anchor nor the partner. Computed without branches, which the
    // lookups' inner loops would mispredict about as often as not.
    static bool counts(double miss, double reach_squared, std::uint32_t star, std::uint32_t anchor,
                       std::uint32_t partner)
    {
        return (miss <= reach_squared) & (star != anchor) & (star != partner);
    }

    // The stars within reach from the anchor's grid, looked for in
    // growing circles as the index is; false when the grid is not used (see
    // cells_within).
    static bool look_up_locally(Scratch& scratch, PlanePoint prediction, double reach, std::uint32_t anchor,
                                std::uint32_t partner, std::vector<StarCandidate>& out)
    {
        return in_growing_circles(scratch.local.first_look_radius, reach, out, [&](double radius) {
            return scan_locally(scratch, prediction, radius, anchor, partner, out);
        });
    }

    // The stars within `reach` from the anchor's grid; false (and nothing)
    // when the grid is not used (see cells_within).
    static bool scan_locally(Scratch& scratch, PlanePoint prediction, double reach, std::uint32_t anchor,
                             std::uint32_t partner, std::vector<StarCandidate>& out)
    {
        const LocalGrid& local = scratch.local;
        const std::optional<CellRange> range = cells_within(local, prediction, reach);
        if (!range) return false;
        const double reach_squared = reach * reach;
        std::size_t found = 0;
        for (int x = range->x_low; x <= range->x_high; ++x) {
            const std::size_t row = std::size_t(x) * local.rows;
            for (std::uint32_t i = local.cell_start[row + range->y_low]; i < local.cell_start[row + range->y_high + 1];
                 ++i) {
                // Every star of the run is written; only those that count are kept.
                const LocalStar& star = local.stars[i];
                const double miss = std::norm(star.image - prediction);
                scratch.hits[found] = i;
                scratch.hit_misses[found] = miss;
                found += counts(miss, reach_squared, star.star, anchor, partner);
            }
        }
        out.clear();
        for (std::size_t h = 0; h < found; ++h) {
            const LocalStar& star = local.stars[scratch.hits[h]];
            out.push_back({scratch.hit_misses[h], star.star, star.image});
        }
        return true;
    }

    // False when the anchor's grid shows no star within reach; true when
    // it shows one, or when the grid is not used for this reach.
    static bool may_have_star(const LocalGrid& local, PlanePoint prediction, double reach, std::uint32_t anchor,
                              std::uint32_t partner)
    {
        const std::optional<CellRange> range = cells_within(local, prediction, reach);
        if (!range) return true;
        const double reach_squared = reach * reach;
        // A few stars at a time, without branches inside: a wide reach may
        // put hundreds in one column.
        constexpr std::uint32_t kStarsPerLook = 8;
        for (int x = range->x_low; x <= range->x_high; ++x) {
            const std::size_t row = std::size_t(x) * local.rows;
            const std::uint32_t last = local.cell_start[row + range->y_high + 1];
            for (std::uint32_t i = local.cell_start[row + range->y_low]; i < last;) {
                const std::uint32_t look_end = std::min(last, i + kStarsPerLook);
                bool any = false;
                for (; i < look_end; ++i) {
                    const LocalStar& star = local.stars[i];
                    any |= counts(std::norm(star.image - prediction), reach_squared, star.star, anchor, partner);
                }
                if (any) return true;
            }
        }
        return false;
    }

    void consider(std::uint32_t star, const GroupProjection& plane, PlanePoint prediction, double reach,
                  std::uint32_t anchor, std::uint32_t partner, std::vector<StarCandidate>& out) const
    {
        if (star == anchor || star == partner) return;
        const std::optional<PlanePoint> image = image_on(plane, vectors_[star]);
        if (!image) return;
        const double miss = std::norm(*image - prediction);
        if (miss <= reach * reach) out.push_back({miss, star, *image});
    }

    // Branch and bound over the markers still open. Adding pairs never
    // lowers the least-squares residual, so a partial assignment is dropped
    // when it cannot end below the best complete one found so far, and in
    // the first pass when it cannot end in an accepted candidate (see
    // admits). The open marker chosen by next_marker is assigned next,
    // which keeps the tree small; the order depends on the data only.
    void assign(const PairSums& sums, Scratch& scratch) const
    {
        if (++scratch.steps > scratch.step_limit || scratch.beaten) return;
        const PartialFit fit(sums);
        if (scratch.assigned.size() == pattern_.order.size()) {
            complete(fit, scratch);
            return;
        }
        const std::size_t depth = scratch.assigned.size();
        const std::optional<std::size_t> marker = next_marker(fit, scratch);
        if (!marker) return;
        // The marker's admissible free stars, best fitting first: a good
        // complete assignment found early tightens the bound for the rest.
        const std::vector<StarCandidate>& candidates = scratch.candidates[*marker];
        const Domain& admissible = scratch.domain(depth + 1, *marker);
        // (growth, index in admissible): the places ascend with the index.
        std::array<std::pair<double, std::size_t>, kMaxCandidatesPerMarker> tries{};
        const std::size_t count = admissible.size;
        for (std::size_t i = 0; i < count; ++i) {
            const std::pair<double, std::size_t> entry{admissible.growth[i], i};
            // Insertion in order: at most kMaxCandidatesPerMarker entries.
            std::size_t at = i;
            for (; at > 0 && entry < tries[at - 1]; --at) tries[at] = tries[at - 1];
            tries[at] = entry;
        }
        scratch.open[*marker] = false;
        scratch.assigned.push_back(*marker);
        for (std::size_t t = 0; t < count; ++t) {
            if (scratch.found && !(fit.squared_residual() + tries[t].first < scratch.best_residual)) break;
            const StarCandidate& candidate = candidates[admissible.places[tries[t].second]];
            scratch.chosen[*marker] = candidate.star;
            scratch.image[*marker] = candidate.image;
            scratch.in_use[candidate.star] = true;
            scratch.scales[depth + 1] = admissible.scales[tries[t].second];
            scratch.stretch[*marker] = candidate.stretch;
            assign(sums.with(candidate.image, pattern_.offsets[*marker]), scratch);
            scratch.in_use[candidate.star] = false;
        }
        scratch.assigned.pop_back();
        scratch.open[*marker] = true;
    }

    void complete(const PartialFit& fit, Scratch& scratch) const
    {
        if (scratch.pass == Pass::Acceptable) {
            for (std::size_t m = 0; m < markers_.size(); ++m) {
                if (!within_acceptance(fit, fit.extension(scratch.image[m], pattern_.offsets[m]), scratch)) return;
            }
        }
        if (scratch.pass != Pass::Better) {
            scratch.found = true;
            scratch.best_residual = fit.squared_residual();
            scratch.best = scratch.chosen;
        } else if (scratch.chosen != scratch.best) {
            scratch.beaten = true;  // admits() let only better assignments through
        }
    }

    // Whether extending `fit` by a pair can still lead to a complete
    // assignment worth having. Below the best one found, in either pass;
    // in the first pass also within the acceptance rule (see
    // within_acceptance).
    bool admits(const PartialFit& fit, const Extension& extension, const Scratch& scratch) const
    {
        if (scratch.found && !(fit.squared_residual() + extension.growth() < scratch.best_residual)) return false;
        return scratch.pass != Pass::Acceptable || within_acceptance(fit, extension, scratch);
    }

    // Whether the pair `extension` describes can lie within the pruning
    // radius R of a similarity F that leaves every pair of an accepted
    // candidate within R on the group's plane (see bound_pruning_radius). Over
    // the n pairs of `fit`, F adds at most B = n R^2 - SSE to the squares
    // of `fit`, so it lies within sqrt(B h) of `fit` at the pair (see
    // Extension), whether the pair is new or among the n; the pair's miss
    // from `fit` is therefore at most R + sqrt(B h).
    static bool within_acceptance(const PartialFit& fit, const Extension& extension, const Scratch& scratch)
    {
        const double radius = scratch.pruning_radius;
        const double room = std::max(0.0, fit.count() * radius * radius - fit.squared_residual());
        // miss <= a + b with a^2 = R^2 and b^2 = room * h; since
        // a^2 + b^2 <= (a + b)^2 <= 2 (a^2 + b^2), most cases need no root.
        const double squares = radius * radius + room * extension.leverage;
        if (extension.miss_squared <= squares) return true;
        if (extension.miss_squared > 2 * squares) return false;
        const double reach = radius + std::sqrt(room * extension.leverage);
        return extension.miss_squared <= reach * reach;
    }

    // The open marker to assign next (a marker with one admissible free
    // star, else the one with the fewest for the leverage its star would
    // have; first in pattern_.order on a tie); nothing when some open
    // marker has none, or when together they must raise the
    // residual beyond what is worth having (see NodeBound).
    // Leaves every open marker's admissible stars in the next depth's
    // domains.
    std::optional<std::size_t> next_marker(const PartialFit& fit, Scratch& scratch) const
    {
        const std::size_t depth = scratch.assigned.size();
        std::optional<std::size_t> chosen;
        double best_choice = std::numeric_limits<double>::infinity();
        // Most nodes of a long search end because some marker has no star
        // left, and the marker that ended the last one is the likeliest to
        // end this one: asked first, it saves asking all the others.
        const std::size_t likeliest = scratch.likeliest_empty;
        if (scratch.open[likeliest] && admissible(fit, likeliest, depth, scratch).count == 0) return std::nullopt;
        NodeBound bound{fit.squared_residual()};
        for (const std::size_t marker : pattern_.order) {
            if (!scratch.open[marker]) continue;
            const Admissible stars = admissible(fit, marker, depth, scratch);
            if (!bound.take(stars)) {
                scratch.likeliest_empty = marker;
                return std::nullopt;
            }
            // Forced markers first, then those whose star would fix the
            // fit most (far from the pairs so far: high leverage).
            const double choice = (stars.count - 1) / (1 + stars.most_leverage);
            if (choice < best_choice) {
                best_choice = choice;
                chosen = marker;
            }
        }
        const double least_final = bound.least_final();
        if (scratch.found && !(least_final < scratch.best_residual)) return std::nullopt;
        if (scratch.pass == Pass::Acceptable && least_final > scratch.most_squares) return std::nullopt;
        return chosen;
    }

    // The marker's stars admissible at `depth` that are free and that
    // admits() lets through below it, left in the next depth's domain.
    Admissible admissible(const PartialFit& fit, std::size_t marker, std::size_t depth, Scratch& scratch) const
    {
        const Domain& before = scratch.domain(depth, marker);
        Domain& after = scratch.domain(depth + 1, marker);
        after.size = 0;
        Admissible stars;
        for (std::size_t i = 0; i < before.size; ++i) {
            const StarCandidate& candidate = scratch.candidates[marker][before.places[i]];
            if (scratch.in_use[candidate.star]) continue;  // the anchor and the partner are no candidates
            const Extension extension = fit.extension(candidate.image, pattern_.offsets[marker]);
            if (!admits(fit, extension, scratch)) continue;
            if (scratch.scale_test) {
                const ScaleRange scales = scales_below(marker, candidate, before.scales[i], depth, scratch);
                if (scales.empty()) continue;
                after.scales[after.size] = scales;
            }
            after.growth[after.size] = extension.growth();
            after.places[after.size++] = before.places[i];
            stars.least_miss = std::min(stars.least_miss, extension.miss_squared);
            stars.most_leverage = std::max(stars.most_leverage, extension.leverage);
        }
        stars.count = after.size;
        return stars;
    }

    // The ranked entry of an assignment the acceptance rule accepts (see
    // GroupAcceptance).
    std::optional<RankedEntry> accepted(const std::vector<std::uint32_t>& stars, std::vector<PlanePoint>& images) const
    {
        if (!may_be_accepted(stars, images)) return std::nullopt;
        std::vector<Star> chosen;
        chosen.reserve(stars.size());
        for (const std::uint32_t star : stars) chosen.push_back(map_.stars[star]);
        std::optional<CandidateFit> fit = pattern_.acceptance->accepted(chosen);
        if (!fit) return std::nullopt;
        RankKey key{fit->rms_fraction, {}};
        for (const Star& star : chosen) key.hips.push_back(star.hip);
        return RankedEntry{std::move(key), {stars, std::move(*fit)}};
    }

    // False when the fit is sure to refuse the assignment: its residuals,
    // worked out as fit_candidate does but from the stars' unit vectors and
    // without trigonometry, agree with the fit's to within rounding, so
    // one beyond r by more than that allowance is beyond r in the fit too.
    // Most assignments that reach the fit are refused, and this is the
    // cheaper way to tell.
    // `images` is scratch space for the stars' images.
    bool may_be_accepted(const std::vector<std::uint32_t>& stars, std::vector<PlanePoint>& images) const
    {
        UnitVector sum{};
        for (const std::uint32_t star : stars) add_to(sum, vectors_[star]);
        if (!(normalise(sum) > 0)) return true;
        const GroupProjection plane = GroupProjection::tangent_at_quickly(sum);
        PairSums sums;
        images.clear();
        for (std::size_t m = 0; m < stars.size(); ++m) {
            const std::optional<PlanePoint> image = image_on(plane, vectors_[stars[m]]);
            if (!image) return true;
            images.push_back(*image);
            sums = sums.with(*image, pattern_.offsets[m]);
        }
        const PartialFit fit(sums);
        const double limit =
            pattern_.radius_px * (1 + kRoundingAllowance) + kRoundingAllowance * pattern_.rms_radius_px;
        for (std::size_t m = 0; m < stars.size(); ++m) {
            if (fit.miss_squared(images[m], pattern_.offsets[m]) > limit * limit) return false;
        }
        return true;
    }

    const Map& map_;
    const MarkerTable& markers_;
    MatcherPattern pattern_;
    VerifiedMethod method_;
    std::vector<UnitVector> vectors_;
    std::optional<SkyCapIndex> index_;
    double first_look_angle_ = 0;
    // The most the plane of an accepted group's fit stretches a chord (see
    // stretch_within).
    double group_stretch_ = stretch_within(kMaxGroupRadiusDeg, kRoundingAllowance);
};

}  // namespace

VerifiedMatches find_verified_matches(const Map& map, const MarkerTable& markers, const VerifiedSettings& settings)
{
    checked_radius(settings.radius_percent, "the match radius");
    check_search_markers(markers);
    // Neither kind of pattern has an accepted group.
    if (markers.size() < kLeastVerifiedMarkers || has_markers_on_one_pixel(markers)) {
        if (settings.progress) settings.progress(map.stars.size(), map.stars.size());
        return {};
    }
    if (settings.method == VerifiedMethod::BruteForce) {
        VerifiedMatches matches =
            brute_force_verified_matches(map, markers, settings.radius_percent, settings.cancelled);
        if (settings.progress) settings.progress(map.stars.size(), map.stars.size());
        return matches;
    }
    const Matcher matcher(map, markers, settings);
    const std::size_t anchors = map.stars.size();
    const std::size_t tasks = (anchors + kAnchorsPerTask - 1) / kAnchorsPerTask;
    const unsigned threads = settings.threads ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
    BestList best;
    ordered_parallel_for<BestList>(
        tasks, threads, 4 * std::size_t{threads},
        [&](std::size_t task) {
            const std::size_t first = task * kAnchorsPerTask;
            return matcher.match_anchors(first, std::min(anchors, first + kAnchorsPerTask), settings.cancelled);
        },
        [&](std::size_t task, BestList found) {
            best.merge(std::move(found));
            if (settings.progress) settings.progress(std::min(anchors, (task + 1) * kAnchorsPerTask), anchors);
        });
    VerifiedMatches result{best.accepted, best.cut_pairs, {}};
    for (RankedEntry& entry : best.entries) result.best.push_back(std::move(entry.candidate));
    return result;
}

}  // namespace orvane
