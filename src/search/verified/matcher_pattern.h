#pragma once

#include "group_acceptance.h"
#include "pattern/marker_table.h"
#include "plane_fit.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace orvane::verified {

// The marker table as the matcher uses it: canvas points as offsets from
// marker 1, the normalizer (marker 1's nearest marker, as the specified
// search takes it), and the other markers in the order they are matched,
// smallest reach first, so that a pair without a star for some marker is
// dropped after as few lookups as possible.
struct MatcherPattern {
    std::vector<PlanePoint> offsets;  // marker - marker 1, table order
    std::size_t normalizer = 0;
    std::vector<std::size_t> order;  // markers other than 1 and the normalizer
    std::vector<double> reach_px;    // per marker (table order): r * (1 + d_m / d_1)
    // Per marker (table order), what a partner's image p on the anchor's
    // plane makes of it: the prediction p * prediction_factor and the reach
    // |p| * reach_factor (the similarity is p / the normalizer's offset).
    std::vector<PlanePoint> prediction_factor;
    std::vector<double> reach_factor;

    PlanePoint prediction(PlanePoint partner_image, std::size_t marker) const
    {
        return partner_image * prediction_factor[marker];
    }
    double reach(double partner_distance, std::size_t marker) const { return partner_distance * reach_factor[marker]; }

    // Per pair of markers (row-major, table order): their distance on the
    // canvas.
    std::vector<double> spacing_px;
    double spacing(std::size_t a, std::size_t b) const { return spacing_px[a * offsets.size() + b]; }

    // Per marker (table order): the most its residual may be, r or less
    // (see GroupAcceptance).
    std::vector<double> residual_limit_px;

    double rms_radius_px = 0;
    double radius_px = 0;  // r
    double extent_px = 0;  // the largest |offset| + reach of a marker matched by lookup
    // The acceptance rule at r (always set by matcher_pattern).
    std::optional<GroupAcceptance> acceptance;
};

// The pattern of `markers` at a match radius of `radius_percent` percent of
// its RMS radius. Throws Error for a marker table the search refuses.
MatcherPattern matcher_pattern(const MarkerTable& markers, double radius_percent);

}  // namespace orvane::verified
