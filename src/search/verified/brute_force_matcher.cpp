// The verified matcher done the slow, obvious way, from its contract in
// verified_matcher.h: every pair, every star scanned, every assignment
// tried. It shares nothing with the fast matcher but the acceptance rule
// (GroupAcceptance, with fit_candidate and the tangent planes the fit
// uses), which is the rule both are judged by, so that a fault in the fast
// matcher's lookups, bounds or bookkeeping shows as a difference.
#include "brute_force_matcher.h"

#include "common/error.h"
#include "group_acceptance.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <optional>

namespace orvane {
namespace {

using Point = std::complex<double>;

struct Pattern {
    std::vector<Point> offsets;  // marker - marker 1, table order
    std::size_t normalizer = 0;  // marker 1's nearest marker off its pixel, first in table order on a tie
    double radius_px = 0;        // r
};

double squared_distance(const MarkerRecord& a, const MarkerRecord& b)
{
    const double dx = double(std::int64_t{a.x} - b.x);
    const double dy = double(std::int64_t{a.y} - b.y);
    return dx * dx + dy * dy;
}

Pattern pattern_of(const MarkerTable& markers, double radius_percent)
{
    Pattern pattern;
    for (const MarkerRecord& m : markers) {
        pattern.offsets.emplace_back(double(m.x) - markers[0].x, double(m.y) - markers[0].y);
    }
    double nearest = 0;
    for (std::size_t m = 1; m < markers.size(); ++m) {
        const double d = squared_distance(markers[0], markers[m]);
        if (d > 0 && (nearest == 0 || d < nearest)) {
            nearest = d;
            pattern.normalizer = m;
        }
    }
    Point centroid = 0;
    for (const MarkerRecord& m : markers) centroid += Point(m.x, m.y);
    centroid /= double(markers.size());
    double spread = 0;
    for (const MarkerRecord& m : markers) spread += std::norm(Point(m.x, m.y) - centroid);
    pattern.radius_px = radius_percent / 100 * std::sqrt(spread / double(markers.size()));
    return pattern;
}

UnitVector direction_of(const Star& star)
{
    return unit_vector({star.cal_ra, star.cal_de});
}

std::optional<Point> image_on(const GroupProjection& plane, const UnitVector& direction)
{
    const std::optional<CanvasPoint> point = plane.project_direction(direction);
    if (!point) return std::nullopt;
    return Point(point->x, point->y);
}

struct Nearby {
    double miss;  // squared, on the anchor's plane
    std::uint32_t star;
};

// The stars other than the anchor and the partner within `reach` of the
// prediction on the anchor's plane, the kVerifiedStarsPerMarker nearest
// (the lower index first on a tie).
std::vector<std::uint32_t> stars_near(const std::vector<UnitVector>& directions, const GroupProjection& plane,
                                      Point prediction, double reach, std::uint32_t anchor, std::uint32_t partner)
{
    std::vector<Nearby> found;
    for (std::uint32_t star = 0; star < directions.size(); ++star) {
        if (star == anchor || star == partner) continue;
        const std::optional<Point> image = image_on(plane, directions[star]);
        if (!image) continue;
        const double miss = std::norm(*image - prediction);
        if (miss <= reach * reach) found.push_back({miss, star});
    }
    std::sort(found.begin(), found.end(), [](const Nearby& a, const Nearby& b) {
        return a.miss < b.miss || (a.miss == b.miss && a.star < b.star);
    });
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < std::min(found.size(), kVerifiedStarsPerMarker); ++i) kept.push_back(found[i].star);
    return kept;
}

// The least-squares similarity residual (sum of squares, in marker pixels)
// of canvas points `to` fitted from plane points `from`.
double residual_of(const std::vector<Point>& from, const std::vector<Point>& to)
{
    Point from_mean = 0;
    Point to_mean = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        from_mean += from[i];
        to_mean += to[i];
    }
    from_mean /= double(from.size());
    to_mean /= double(from.size());
    double from_spread = 0;
    double to_spread = 0;
    Point cross = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        from_spread += std::norm(from[i] - from_mean);
        to_spread += std::norm(to[i] - to_mean);
        cross += std::conj(from[i] - from_mean) * (to[i] - to_mean);
    }
    return from_spread > 0 ? to_spread - std::norm(cross) / from_spread : to_spread;
}

class BruteForce {
public:
    BruteForce(const Map& map, const MarkerTable& markers, double radius_percent)
        : map_(map),
          markers_(markers),
          pattern_(pattern_of(markers, radius_percent)),
          acceptance_(markers, pattern_.radius_px)
    {
        for (const Star& star : map.stars) directions_.push_back(direction_of(star));
    }

    void judge_pair(std::uint32_t anchor, std::uint32_t partner)
    {
        const GroupProjection anchor_plane = GroupProjection::tangent_at(directions_[anchor]);
        const std::optional<Point> partner_image = image_on(anchor_plane, directions_[partner]);
        if (!partner_image || !(std::abs(*partner_image) > 0)) return;
        const Point normalizer = pattern_.offsets[pattern_.normalizer];
        std::vector<std::vector<std::uint32_t>> stars(markers_.size());
        stars[0] = {anchor};
        stars[pattern_.normalizer] = {partner};
        UnitVector centre = directions_[anchor];
        add_to(centre, directions_[partner]);
        for (std::size_t m = 1; m < markers_.size(); ++m) {
            if (m == pattern_.normalizer) continue;
            const Point prediction = *partner_image * (pattern_.offsets[m] / normalizer);
            const double reach = std::abs(*partner_image) / std::abs(normalizer) * pattern_.radius_px *
                                 (1 + std::abs(pattern_.offsets[m]) / std::abs(normalizer));
            stars[m] = stars_near(directions_, anchor_plane, prediction, reach, anchor, partner);
            if (stars[m].empty()) return;
            add_to(centre, anchor_plane.direction_of({prediction.real(), prediction.imag()}));
        }
        if (!(normalise(centre) > 0)) return;
        const GroupProjection group_plane = GroupProjection::tangent_at(centre);
        std::vector<std::vector<Point>> images(markers_.size());
        for (std::size_t m = 0; m < markers_.size(); ++m) {
            for (const std::uint32_t star : stars[m]) {
                const std::optional<Point> image = image_on(group_plane, directions_[star]);
                if (!image) return;
                images[m].push_back(*image);
            }
        }
        best_ = std::nullopt;
        chosen_.assign(markers_.size(), 0);
        chosen_images_.assign(markers_.size(), 0);
        try_every_assignment(0, stars, images);
        if (best_) offer(best_->stars);
    }

    VerifiedMatches result() const
    {
        std::vector<const std::pair<const std::vector<std::int32_t>, Offer>*> ranked;
        for (const auto& entry : offered_) ranked.push_back(&entry);
        std::sort(ranked.begin(), ranked.end(), [](const auto* a, const auto* b) {
            if (a->second.chance.log10_expected != b->second.chance.log10_expected) {
                return a->second.chance.log10_expected < b->second.chance.log10_expected;
            }
            if (a->second.fit.rms_fraction != b->second.fit.rms_fraction) {
                return a->second.fit.rms_fraction < b->second.fit.rms_fraction;
            }
            return a->first < b->first;
        });
        VerifiedMatches matches{offered_.size(), 0, {}};
        for (std::size_t i = 0; i < std::min(ranked.size(), kVerifiedCandidatesKept); ++i) {
            matches.best.push_back({ranked[i]->second.stars, ranked[i]->second.fit, ranked[i]->second.chance});
        }
        return matches;
    }

private:
    struct Assignment {
        std::vector<std::uint32_t> stars;
        double residual;
    };
    struct Offer {
        std::vector<std::uint32_t> stars;
        CandidateFit fit;
        ChanceCount chance;
    };

    // Every one-to-one choice of a star for markers `m` on, the least
    // residual kept (the first found on a tie).
    void try_every_assignment(std::size_t m, const std::vector<std::vector<std::uint32_t>>& stars,
                              const std::vector<std::vector<Point>>& images)
    {
        if (m == markers_.size()) {
            const double residual = residual_of(chosen_images_, pattern_.offsets);
            if (!best_ || residual < best_->residual) best_ = Assignment{chosen_, residual};
            return;
        }
        for (std::size_t i = 0; i < stars[m].size(); ++i) {
            if (std::find(chosen_.begin(), chosen_.begin() + std::ptrdiff_t(m), stars[m][i]) !=
                chosen_.begin() + std::ptrdiff_t(m)) {
                continue;
            }
            chosen_[m] = stars[m][i];
            chosen_images_[m] = images[m][i];
            try_every_assignment(m + 1, stars, images);
        }
    }

    // The group, when the acceptance rule accepts it.
    void offer(const std::vector<std::uint32_t>& group)
    {
        std::vector<Star> chosen;
        std::vector<std::int32_t> hips;
        for (const std::uint32_t star : group) {
            chosen.push_back(map_.stars[star]);
            hips.push_back(map_.stars[star].hip);
        }
        const std::optional<CandidateFit> fit = acceptance_.accepted(chosen);
        if (!fit || offered_.contains(hips)) return;
        // The chance count by the scan of every star, not the fast
        // matcher's index.
        offered_.emplace(std::move(hips), Offer{group, *fit, chance_count(map_, group, largest_residual_deg(*fit))});
    }

    const Map& map_;
    const MarkerTable& markers_;
    Pattern pattern_;
    GroupAcceptance acceptance_;
    std::vector<UnitVector> directions_;
    std::vector<std::uint32_t> chosen_;
    std::vector<Point> chosen_images_;
    std::optional<Assignment> best_;
    std::map<std::vector<std::int32_t>, Offer> offered_;  // by the HIPs in marker order
};

}  // namespace

VerifiedMatches brute_force_verified_matches(const Map& map, const MarkerTable& markers, double radius_percent,
                                             const std::function<bool()>& cancelled)
{
    BruteForce matcher(map, markers, radius_percent);
    for (std::uint32_t anchor = 0; anchor < map.stars.size(); ++anchor) {
        if (cancelled && cancelled()) throw Cancelled("the search was stopped");
        for (const std::uint32_t partner : map.neighbours_of(anchor)) matcher.judge_pair(anchor, partner);
    }
    return matcher.result();
}

}  // namespace orvane
