#pragma once

#include "search/geometry/pattern_geometry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

// The pattern as the match search compares it: the keys of `normd_markers`
// in order, with the normalised distance and angle of each. Entry 0 is the
// normalizer marker; the entries 1 .. compared() are the markers searched for.
struct SearchPattern {
    std::vector<std::string> ids;
    std::vector<double> distances;
    std::vector<double> angles;

    // Builds it from the two tables of the pattern geometry, which must hold
    // the same keys in the same order.
    static SearchPattern from_tables(const MarkerValues& normd_markers, const MarkerValues& norma_markers);

    std::size_t compared() const { return ids.empty() ? 0 : ids.size() - 1; }
};

}  // namespace orvane
