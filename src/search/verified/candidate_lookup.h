#pragma once

#include "plane_fit.h"
#include "search/geometry/group_projection.h"
#include "starmap/sky_cap_index.h"
#include "starmap/sky_geometry.h"
#include "verified_matcher.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The verified matcher's candidate lookup: the stars near a marker's
// prediction on an anchor's tangent plane, the nearest kept. The fast
// matcher looks them up in a grid of the stars near the anchor, or in the
// sky index where the reach is wide; the plain twin scans every star.
// Inline, for the pairs' inner loops.
namespace orvane::verified {

// Each marker keeps the stars nearest its prediction (see
// kVerifiedStarsPerMarker): a bound on the work one pair can cause when a
// wide radius on a crowded map puts many stars within a marker's reach.
inline constexpr std::size_t kMaxCandidatesPerMarker = kVerifiedStarsPerMarker;
// A marker's stars are looked up in its anchor's grid (see gather_local)
// when its reach touches at most the area of this many of its squares (a
// column's width on a side), else in the index.
inline constexpr int kMostLocalCells = 25;
// The finest grid's edge in chord units (about 1.1 degrees): about the
// smallest reach of a marker on the tool's maps.
inline constexpr double kIndexCellSize = 0.02;

struct StarCandidate {
    double miss;  // squared distance from the prediction on the anchor's plane
    std::uint32_t star;
    PlanePoint image;    // on the plane of the assignment (see the matcher's judge_pair)
    double stretch = 0;  // of the scale test (see AssignmentSearch::start_scale_test)
};

// A function object, not a function: the sort inlines it.
constexpr auto nearer_first = [](const StarCandidate& a, const StarCandidate& b) {
    return a.miss < b.miss || (a.miss == b.miss && a.star < b.star);
};

struct LocalStar {
    std::uint32_t star;
    PlanePoint image;
};

// The images on an anchor's plane of the stars a pair of that anchor
// may take (see CandidateLookup::gather_local), in a grid of columns about as many as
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

// What the lookups of one thread keep between pairs: the current anchor's
// grid, and room for a lookup's stars.
struct LookupScratch {
    LocalGrid local;  // of the current anchor
    std::vector<std::uint32_t> nearby;
    // Places in local.stars and misses of a lookup's stars, as many as
    // the grid holds, so that a lookup writes them without a check.
    std::vector<std::uint32_t> hits;
    std::vector<double> hit_misses;
    std::vector<std::optional<PlanePoint>> partner_images;  // of the current anchor's partners, in row order
};

class CandidateLookup {
public:
    // With `indexed`, the fast lookups (a sky index and the anchors'
    // grids); without, the plain twin's scan of every star.
    CandidateLookup(const std::vector<UnitVector>& vectors, bool indexed);

    bool indexed() const { return index_.has_value(); }

    // Every star whose image on the anchor's plane may lie within reach of
    // a prediction of some pair of this anchor, in a grid: the images are
    // made once per anchor instead of once per pair. No prediction of a
    // pair lies further from the anchor than the partner's image scaled by
    // extent_px, so no candidate's image does either.
    // `partner_offset_px` is the normalizer's distance from marker 1 and
    // `extent_px` the pattern's (MatcherPattern::extent_px).
    void gather_local(std::size_t anchor, const GroupProjection& plane, double partner_offset_px, double extent_px,
                      LookupScratch& scratch) const;

    // The stars other than the anchor and the partner whose image lies
    // within `reach` of `prediction`, in no order; keep_nearest then keeps
    // the kMaxCandidatesPerMarker nearest.
    void find_candidates(const GroupProjection& plane, PlanePoint prediction, double reach, std::uint32_t anchor,
                         std::uint32_t partner, LookupScratch& scratch, std::vector<StarCandidate>& out) const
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

private:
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
    static bool look_up_locally(LookupScratch& scratch, PlanePoint prediction, double reach, std::uint32_t anchor,
                                std::uint32_t partner, std::vector<StarCandidate>& out)
    {
        return in_growing_circles(scratch.local.first_look_radius, reach, out, [&](double radius) {
            return scan_locally(scratch, prediction, radius, anchor, partner, out);
        });
    }

    // The stars within `reach` from the anchor's grid; false (and nothing)
    // when the grid is not used (see cells_within).
    static bool scan_locally(LookupScratch& scratch, PlanePoint prediction, double reach, std::uint32_t anchor,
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

    void consider(std::uint32_t star, const GroupProjection& plane, PlanePoint prediction, double reach,
                  std::uint32_t anchor, std::uint32_t partner, std::vector<StarCandidate>& out) const
    {
        if (star == anchor || star == partner) return;
        const std::optional<PlanePoint> image = image_on(plane, vectors_[star]);
        if (!image) return;
        const double miss = std::norm(*image - prediction);
        if (miss <= reach * reach) out.push_back({miss, star, *image});
    }

    const std::vector<UnitVector>& vectors_;
    std::optional<SkyCapIndex> index_;
    double first_look_angle_ = 0;
};

}  // namespace orvane::verified
